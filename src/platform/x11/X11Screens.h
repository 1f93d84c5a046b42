#pragma once
#include "platform/Screens.h"

namespace bk::x11 {

// Screens from Qt's screen list, their visible frames less the struts of dock and panel
// windows (computed here: Qt's available geometry is the whole screen on multi-head).
class X11Screens final : public Screens {
 public:
  X11Screens();
  ~X11Screens() override;
  std::vector<Screen> all() const override;

 private:
  void recompute();
  void watchScreens();
  mutable std::vector<Screen> cache_;
  mutable bool dirty_ = true;
  mutable bool computing_ = false;
  bool pending_ = false;
  std::vector<Subscription> subs_;
  struct Watch;
  std::unique_ptr<Watch> watch_;
};

}  // namespace bk::x11
