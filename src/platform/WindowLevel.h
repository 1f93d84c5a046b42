#pragma once

namespace bk {

// Window levels, with the numbers the decorations compute with. Panels are stacked by
// band: below 0 just above the desktop, 0 among normal windows, 1 to 19 above normal
// windows, 20 to 23 above the dock's window and under the top panel's, 24 above both, 25
// and up above everything. Within a band a higher level is in front.
namespace WindowLevel {
constexpr int desktop = -2147483623;
constexpr int desktopIcon = desktop + 20;
constexpr int normal = 0;
constexpr int floating = 3;
constexpr int modalPanel = 8;
constexpr int dock = 20;
constexpr int mainMenu = 24;
constexpr int status = 25;
constexpr int popUpMenu = 101;
constexpr int screenSaver = 1000;
}  // namespace WindowLevel

}  // namespace bk
