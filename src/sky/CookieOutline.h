#pragma once
#include <QPointF>
#include <optional>
#include <vector>

#include "platform/Cursors.h"

namespace bk {

// Where the charm hangs from the arrow pointer: the offset from the arrow's hot spot to
// its tail, in points, y up. The tail lies 92 % of the way from the tip to the middle of
// the arrow's lowest solid row, enlarged with the pointer size the desktop sets.
namespace CookieOutline {

// On one picture of the arrow at `pixelsPerPoint`, with pointer-size factor `k` (taken
// as 1 when below 1 or not a number); none when no row of the picture is solid.
std::optional<QPointF> tailOffset(const CursorImage& arrow, double pixelsPerPoint, double k);

// On the theme's arrows: the one filed nearest the base size, with k the desktop's cursor
// size over that picture's size; none without an arrow.
std::optional<QPointF> tailOffset(const std::vector<CursorImage>& arrows, double pixelsPerPoint,
                                  std::optional<double> desktopSize);

// The same on the desktop's cursor theme.
std::optional<QPointF> tailOffset();

}  // namespace CookieOutline

}  // namespace bk
