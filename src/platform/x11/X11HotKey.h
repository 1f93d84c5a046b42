#pragma once
#include <xcb/xcb.h>

#include <optional>
#include <vector>

#include "platform/HotKey.h"
#include "platform/Signal.h"

namespace bk::x11 {

// A passive grab of Ctrl+Alt+<letter> on the root window, with every NumLock and
// CapsLock variant so the key works whatever those locks say. A held key counts once:
// the presses that auto-repeat sends (with or without a release between, the release
// carrying the same time) are not presses.
class X11HotKey : public HotKey {
 public:
  static std::unique_ptr<HotKey> grab(char letter, std::function<void()> pressed);
  static void install();  // makes this the HotKey factory
  ~X11HotKey() override;

 private:
  X11HotKey(xcb_keycode_t code, std::function<void()> pressed);
  xcb_keycode_t code_;
  std::vector<std::uint16_t> grabbed_;
  std::function<void()> pressed_;
  bool held_ = false;
  std::optional<xcb_timestamp_t> releasedAt_;
  Subscription events_;
};

}  // namespace bk::x11
