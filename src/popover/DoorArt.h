#pragma once
// The calendar's drawn doors: a closed face with its number, knob and window (a
// wreath on door 1, a gold star on door 25) and an open face with the decoration's
// picture in the doorway and the leaf swung back. Each piece fills the space offered.
#include <QPainterPath>
#include <functional>
#include <vector>

#include "platform/ui/View.h"

namespace bk::popover {

// Places each child at a rectangle computed from the size offered (a rectangle
// without width or height takes the child's ideal size at its origin).
ui::View Placed(std::function<std::vector<ui::Rect>(ui::Size)> where, ui::Children children);

// The closed face of door number `day`.
ui::View ClosedDoor(int day, ui::Color paint, ui::Color number, bool lit, bool dark);
ui::View DoorWindow(bool lit, ui::Color frame, ui::Color unlitFill, bool dark);
ui::View Wreath();
ui::View GoldStar();
// "Start here" at the bottom of door 1 while it is ready.
ui::View StartHereTag();
// The open face of decoration `day`; saturation and opacity dim only the picture.
ui::View AjarDoor(int day, ui::Color paint, bool dark, bool finished, double saturation, double opacity);

// The leaf's width on an open door of width w: 15 % of it, 7 to 11 points.
double leafWidth(double w);
// Paths in the rectangle given (y down).
QPainterPath doorwayPath(ui::Rect r);
QPainterPath doorwayRimPath(ui::Rect r);
QPainterPath ajarLeafPath(ui::Rect r, double lean);
QPainterPath starFacetPath(ui::Rect r, int index, bool leftHalf);
QPainterPath starOutlinePath(ui::Rect r);

}  // namespace bk::popover
