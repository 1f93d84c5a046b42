#pragma once
#include <cstdint>

namespace bk::x11 {

// Tells the window manager a mapped window of ours belongs on neither the taskbar nor the
// pager (Qt offers no way to say it); sent the EWMH way. Nothing off an X display.
void keepOffTaskbar(std::uint32_t window);

}  // namespace bk::x11
