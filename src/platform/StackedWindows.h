#pragma once
#include <cstdint>
#include <map>

#include "platform/Signal.h"

namespace bk {

// Windows of this process that are not panels but have a level among them (the popover).
// The stacking manager keeps every panel of a lower level under such a window while it
// shows, and every panel of its level or higher over it.
//
//   StackedWindows::set(popoverWindowNumber, WindowLevel::popUpMenu);
class StackedWindows {
 public:
  static void set(std::uint32_t windowNumber, int level);
  static void remove(std::uint32_t windowNumber);
  static const std::map<std::uint32_t, int>& all();
  static Signal<>& changed();
};

}  // namespace bk
