/*
 * Finds the arrow's tail by scanning pixel rows upwards from the bottom. The overloads feed each
 * other: the one without arguments reads the desktop's cursors, the next picks a picture and its
 * enlargement, and the first does the measuring.
 */
#include "sky/CookieOutline.h"

#include <cmath>
#include <cstdlib>

namespace bk::CookieOutline {

namespace {
// A pixel counts as solid above this alpha (of 255).
constexpr unsigned kSolid = 140;
}  // namespace

std::optional<QPointF> tailOffset(const CursorImage& arrow, double pixelsPerPoint, double k) {
  if (arrow.width <= 0 || arrow.height <= 0 || !(pixelsPerPoint > 0)) return std::nullopt;
  if (arrow.pixels.size() < std::size_t(arrow.width) * std::size_t(arrow.height)) return std::nullopt;
  if (!(k >= 1)) k = 1;  // below 1 or not a number
  // The first row with a solid pixel decides. If its middle is x 12 in row 22, with hot spot (4,
  // 2), 2 pixels per point and k 1, the offset is (3.68, -9.2).
  for (int r = arrow.height - 1; r >= 0; --r) {
    double sum = 0;
    int count = 0;
    for (int x = 0; x < arrow.width; ++x) {
      if ((arrow.pixels[std::size_t(r) * arrow.width + x] >> 24) > kSolid) {
        sum += x;
        ++count;
      }
    }
    if (count == 0) continue;
    const double mx = sum / count;
    return QPointF(0.92 * k * (mx - arrow.hotSpot.x()) / pixelsPerPoint,
                   -0.92 * k * (r - arrow.hotSpot.y()) / pixelsPerPoint);
  }
  return std::nullopt;
}

std::optional<QPointF> tailOffset(const std::vector<CursorImage>& arrows, double pixelsPerPoint,
                                  std::optional<double> desktopSize) {
  const CursorImage* best = nullptr;
  auto size = [](const CursorImage& a) { return a.nominalSize > 0 ? a.nominalSize : Cursors::baseSize; };
  // A picture without a nominal size counts as base size; on a tie the earlier one stays.
  for (const CursorImage& a : arrows)
    if (!best || std::abs(size(a) - Cursors::baseSize) < std::abs(size(*best) - Cursors::baseSize)) best = &a;
  if (!best) return std::nullopt;
  const double k = desktopSize ? *desktopSize / size(*best) : 1.0;
  return tailOffset(*best, pixelsPerPoint, k);
}

std::optional<QPointF> tailOffset() {
  Cursors& cursors = Cursors::shared();
  return tailOffset(cursors.arrows(), cursors.pixelsPerPoint(), cursors.desktopSize());
}

}  // namespace bk::CookieOutline
