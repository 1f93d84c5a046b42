#pragma once
#include <xcb/xcb.h>

#include "platform/Events.h"

namespace bk::x11 {

// Pointer and buttons by asking the server, clicks from XInput 2 raw button events on
// the root (button and time only), idle time from the screen-saver extension, and the
// active window and workspace from the root's EWMH properties.
class X11Events final : public Events {
 public:
  X11Events();
  QPointF pointer() override;
  unsigned pressedButtons() override;
  double idleSeconds() override;
  std::uint32_t activeWindow() override;
  std::int64_t activePid() override;
  int workspace() override;

 private:
  void onEvent(const xcb_generic_event_t* e);
  void readActive();
  std::uint32_t active_ = 0;
  std::int64_t activePid_ = 0;
  int workspace_ = 0;
  Subscription sub_;
};

}  // namespace bk::x11
