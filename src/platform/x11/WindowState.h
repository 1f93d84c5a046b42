#pragma once
#include <cstdint>

namespace bk::x11 {

// Keeps a window of ours off the taskbar and the pager (Qt offers no way to say it). Call
// it before each show: on a window not yet mapped the state is written on the window, so
// no taskbar ever lists it; on a mapped one it is asked of the window manager the EWMH
// way, which a taskbar may see late. Nothing off an X display.
void keepOffTaskbar(std::uint32_t window);

}  // namespace bk::x11
