/*
 * Turns a door number into a rectangle by scaling a fixed table of cells to the width asked for;
 * frame and height use the same half-row, so the lowest tiles end exactly at the grid's height.
 */
#include "popover/DoorLayout.h"

#include <array>

namespace bk::popover {
namespace {
constexpr std::array<DoorLayout::Place, 25> kPlaces{{
    {0, 0, 2, 6},  {2, 0, 1, 5},  {3, 0, 1, 4},  {4, 0, 1, 3},  {5, 0, 1, 4}, {6, 0, 1, 3},  {0, 6, 1, 5},
    {1, 6, 1, 4},  {2, 5, 1, 4},  {3, 4, 1, 3},  {4, 3, 1, 5},  {5, 4, 1, 3}, {6, 3, 1, 4},  {1, 10, 1, 3},
    {2, 9, 1, 4},  {3, 7, 1, 5},  {4, 8, 1, 4},  {5, 7, 1, 3},  {6, 7, 1, 3}, {0, 11, 1, 5}, {1, 13, 1, 3},
    {2, 13, 1, 3}, {3, 12, 1, 4}, {4, 12, 1, 4}, {5, 10, 2, 6},
}};
constexpr double kGap = 5;  // between columns; rows are 2/3 of it apart

double column(double width) { return (width - 6 * kGap) / 7; }
// Two half-rows make one column width plus one vertical gap: at width 324 a column is 42 and a
// half-row 22.67.
double halfRow(double width) { return column(width) / 2 + kGap / 3; }
}  // namespace

const DoorLayout::Place* DoorLayout::place(int door) { return door >= 1 && door <= 25 ? &kPlaces[door - 1] : nullptr; }

ui::Rect DoorLayout::frame(int door, double width) {
  const Place* p = place(door);
  if (!p) return {};
  const double u = column(width), r = halfRow(width);
  // A span takes in the gaps it crosses: at width 324, door 25 starts at 5 * 47 = 235, is 2 * 42 +
  // 5 = 89 wide and ends at 324.
  return {p->column * (u + kGap), p->row * r, p->width * u + (p->width - 1) * kGap, p->height * r - 2 * kGap / 3};
}

double DoorLayout::height(double width) { return 16 * halfRow(width) - 2 * kGap / 3; }

}  // namespace bk::popover
