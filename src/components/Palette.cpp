/*
 * Picks a door's paint and number colours by its number modulo 3, from light and night tables that
 * share one index, so the two colours belong together.
 */
#include "components/Palette.h"

namespace bk {

namespace {

// Door number modulo 3, never negative.
int third(int door) { return ((door % 3) + 3) % 3; }

}  // namespace

ui::Color Brand::closed(int door, bool dark) {
  static constexpr ui::Color light[3] = {{0.949, 0.871, 0.847}, {0.863, 0.91, 0.875}, {0.953, 0.91, 0.808}};
  static constexpr ui::Color night[3] = {{0.235, 0.165, 0.18}, {0.133, 0.212, 0.2}, {0.231, 0.204, 0.149}};
  // Doors 1, 4 and 7 all take index 1.
  return (dark ? night : light)[third(door)];
}

ui::Color Brand::number(int door, bool dark) {
  static constexpr ui::Color light[3] = {{0.557, 0.227, 0.2}, {0.18, 0.369, 0.282}, {0.541, 0.416, 0.165}};
  static constexpr ui::Color night[3] = {{0.902, 0.663, 0.627}, {0.6, 0.784, 0.682}, {0.886, 0.769, 0.494}};
  return (dark ? night : light)[third(door)];
}

}  // namespace bk
