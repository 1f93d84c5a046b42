#pragma once
#include <xcb/xcb.h>

#include "platform/Signal.h"

namespace bk::x11 {

class Connection;

// Whether a compositing manager runs: the owner of the _NET_WM_CM_S<screen> selection,
// followed through XFixes selection events as compositors start, exit or crash. Panels
// reshape and redraw on `changed`, since what shows of their transparent parts depends
// on it (blended by the compositor, or black without one).
class CompositorWatch {
 public:
  static CompositorWatch* shared();  // nullptr without a display
  bool compositing() const { return compositing_; }
  Signal<> changed;

 private:
  explicit CompositorWatch(Connection* c);
  void set(bool compositing);
  bool compositing_ = false;
  Subscription events_;
};

}  // namespace bk::x11
