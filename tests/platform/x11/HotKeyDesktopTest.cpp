#include <gtest/gtest.h>

#include <string>

#include "Desktop.h"
#include "platform/x11/X11HotKey.h"

namespace bk {
namespace {

using test::Desktop;

// Ctrl+Alt+H stays the key that types "h" when the keyboard layout changes under it, and
// a key grabbed under another layout is that layout's "h".
TEST(HotKeyDesktop, TheHotKeyFollowsTheKeyboardLayout) {
  BK_NEED_DESKTOP();
  struct Back {
    ~Back() { Desktop::sh("setxkbmap us"); }
  } back;
  int presses = 0;
  auto key = x11::X11HotKey::grab('h', [&] { ++presses; });
  ASSERT_TRUE(key);
  // xdotool types a letter on the key that types it in the layout of the moment.
  const auto press = [&](const char* letter, int expected) {
    Desktop::sh(std::string("xdotool key ctrl+alt+") + letter);
    Desktop::waitFor([&] { return presses >= expected; }, 1);
    Desktop::spin(0.3);
    EXPECT_EQ(presses, expected) << letter;
  };
  press("h", 1);
  Desktop::sh("setxkbmap us dvorak");
  Desktop::spin(0.5);
  press("d", 1);  // under Dvorak, on the key that typed "h" before
  press("h", 2);
  int laterPresses = 0;
  auto later = x11::X11HotKey::grab('k', [&] { ++laterPresses; });
  ASSERT_TRUE(later);
  Desktop::sh("xdotool key ctrl+alt+k");
  EXPECT_TRUE(Desktop::waitFor([&] { return laterPresses == 1; }, 1));
  Desktop::sh("setxkbmap us");
  Desktop::spin(0.5);
  press("h", 3);
}

}  // namespace
}  // namespace bk
