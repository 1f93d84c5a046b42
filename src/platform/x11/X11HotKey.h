#pragma once
#include <xcb/xcb.h>

#include <memory>
#include <optional>
#include <vector>

#include "platform/HotKey.h"
#include "platform/Signal.h"

namespace bk::x11 {

// A passive grab of Ctrl+Alt+<letter> on the root window, with every NumLock and
// CapsLock variant so the key works whatever those locks say. The key grabbed is the one
// that types the letter in the keyboard layout of the moment, grabbed again when the
// layout changes. A held key counts once: the presses that auto-repeat sends (with or
// without a release between, the release carrying the same time) are not presses.
class X11HotKey : public HotKey {
 public:
  static std::unique_ptr<HotKey> grab(char letter, std::function<void()> pressed);
  static void install();  // makes this the HotKey factory
  ~X11HotKey() override;

 private:
  X11HotKey(xcb_keysym_t sym, std::function<void()> pressed);
  // Grabs the key typing the letter now, letting go of the one grabbed before; false when
  // no key types it or another client holds the grab.
  bool regrab();
  void release();
  xcb_keysym_t sym_;
  xcb_keycode_t code_ = 0;
  int xkb_ = 0;  // the keyboard extension's event number, 0 without it
  std::vector<std::uint16_t> grabbed_;
  std::function<void()> pressed_;
  bool held_ = false;
  std::optional<xcb_timestamp_t> releasedAt_;
  bool regrabDue_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // for a regrab queued when it is gone
  Subscription events_;
};

}  // namespace bk::x11
