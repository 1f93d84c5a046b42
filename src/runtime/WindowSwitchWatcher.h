#pragma once
#include <memory>
#include <optional>

#include "platform/Date.h"
#include "platform/Signal.h"
#include "runtime/Timer.h"

namespace bk {

// Hides every window-following decoration panel at once during a workspace switch and
// fades them back once the switching has settled (about a second after the last one).
class WindowSwitchWatcher {
 public:
  static WindowSwitchWatcher& shared();
  // Starts following workspace changes; once, at launch.
  void start();
  bool busy() const { return busy_; }

  void spaceChanged();

 private:
  WindowSwitchWatcher() = default;
  void check();
  void stopTimer();

  std::shared_ptr<Timer> timer_;
  Date spaceChangedAt_{-1e18};
  bool busy_ = false;
  std::optional<Date> calmSince_;
  bool watching_ = false;
  Subscription observer_;
};

}  // namespace bk
