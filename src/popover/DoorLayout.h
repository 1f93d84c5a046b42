#pragma once
#include "platform/ui/Geometry.h"

namespace bk::popover {

// The calendar's mosaic: 25 doors fitted without gaps into 7 columns and 16 half-rows,
// by door number (the number painted on the door, not the decoration id).
namespace DoorLayout {
struct Place {
  int column, row, width, height;
};
// The place of a door number 1..25; none for any other number.
const Place* place(int door);
// The door's rectangle in the grid at a width, origin top left; zero for an unknown door.
ui::Rect frame(int door, double width);
// The grid's height at a width: 16 half-rows less one vertical gap.
double height(double width);
}  // namespace DoorLayout

}  // namespace bk::popover
