#pragma once
#include "platform/Signal.h"

namespace bk {
class Workspace;
}

namespace bk::x11 {

// The X server's own screen saver: blanking after the idle time, `xset s activate`, and
// DPMS putting the monitors to sleep (the server blanks through its saver then). Told by
// the screen-saver extension's notify events on the root, no polling; what it sees goes
// to the Workspace as the server's saver.
class ScreenSaverWatch {
 public:
  explicit ScreenSaverWatch(Workspace& workspace);
  bool active() const { return active_; }

 private:
  void set(bool active);
  Workspace& ws_;
  bool active_ = false;
  Subscription events_;
};

}  // namespace bk::x11
