#include <gtest/gtest.h>

#include <cmath>

#include "TestSupport.h"
#include "snow/PileImage.h"

namespace bk::test {
namespace {

using Surface = SnowController::Surface;

Surface ground(double left, double right, double top, double height, bool rough = false) {
  Surface s;
  s.left = left;
  s.right = right;
  s.top = top;
  s.cap = 30;
  s.rough = rough;
  s.heights.assign(std::size_t((right - left) / 4), height);
  return s;
}

// Redrawing only what changed leaves the same picture as drawing the new piles afresh:
// piles that grow, shrink to nothing or rise into the top of the area, on a plain
// surface and on a garlanded one with its underside, at one and two pixels a point.
TEST(PileImageTest, ChangedColumnsRedrawToTheSamePictureAsAFreshDrawing) {
  struct Case {
    bool rough;
    double scale;
  };
  for (const Case c : {Case{false, 1}, Case{true, 1}, Case{false, 2}, Case{true, 2}}) {
    SCOPED_TRACE(testing::Message() << "rough " << c.rough << " scale " << c.scale);
    const QRectF area(0, 0, 400, 100);
    Surface low = ground(20, 380, 34, 4, c.rough), high = ground(60, 200, 60, 0);
    PileImage partial;
    partial.setArea(area, c.scale);
    partial.draw({&low, &high}, partial.changes({&low, &high}));

    for (std::size_t k = 30; k < 34; ++k) low.heights[k] = 11;  // a landing flake's bump
    for (std::size_t k = 60; k < 90; ++k) low.heights[k] = 0;   // brushed off
    for (std::size_t k = 5; k < 8; ++k) high.heights[k] = 20;   // near the top of the area
    const auto changed = partial.changes({&low, &high});
    partial.draw({&low, &high}, changed);
    ASSERT_FALSE(changed.empty());
    for (const QRect& r : changed) EXPECT_LT(r.height(), partial.image().height()) << "only the rows the piles reach";

    PileImage fresh;
    fresh.setArea(area, c.scale);
    fresh.draw({&low, &high}, fresh.changes({&low, &high}));
    EXPECT_LE(largestDifference(partial.image(), fresh.image()), 2);
  }
}

// A flake landing on a deep pile moves its surface by a fraction of a point: what is drawn
// again is a band round that surface and one round the coat's underside, which rises with
// it, not the solid white between them; the picture still comes out as a fresh drawing.
TEST(PileImageTest, ALandingOnADeepPileRedrawsBandsAtItsSurfaceNotItsDepth) {
  for (const double scale : {1.0, 2.0}) {
    SCOPED_TRACE(testing::Message() << "scale " << scale);
    const double top = 6, depth = 80;
    const QRectF area(0, 0, 400, 120);
    Surface deep = ground(20, 380, top, depth);
    PileImage partial;
    partial.setArea(area, scale);
    partial.draw({&deep}, partial.changes({&deep}));

    for (std::size_t k = 40; k < 43; ++k) deep.heights[k] += 0.6;
    const auto changed = partial.changes({&deep});
    partial.draw({&deep}, changed);
    ASSERT_FALSE(changed.empty());
    // The middle of the pile, well inside the white coat, is not redrawn.
    const QRect middle = partial.toDevice(QRectF(20, top + 0.6 * depth, 360, 1));
    for (const QRect& r : changed) {
      EXPECT_FALSE(r.intersects(middle)) << "the pile's depth redrawn";
      EXPECT_LT(r.height(), 30 * scale) << "a band, not the pile";
    }

    PileImage fresh;
    fresh.setArea(area, scale);
    fresh.draw({&deep}, fresh.changes({&deep}));
    EXPECT_LE(largestDifference(partial.image(), fresh.image()), 2);
  }
}

}  // namespace
}  // namespace bk::test
