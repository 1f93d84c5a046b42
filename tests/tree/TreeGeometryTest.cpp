#include "tree/TreeGeometry.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tree/TreeView.h"

namespace bk {
namespace {

TEST(TreeGeometryTest, PanelSizeByTreeSize) {
  struct Case {
    TreeSize size;
    double width;
  };
  for (auto c : {Case{TreeSize::small, 220}, Case{TreeSize::medium, 300}, Case{TreeSize::large, 380}}) {
    EXPECT_EQ(tree::panelSize(c.size), QSizeF(c.width, c.width * 1.4)) << rawValue(c.size);
  }
}

TEST(TreeGeometryTest, ReferenceRectanglesScaleWithTheView) {
  EXPECT_EQ(tree::fromReference(tree::kPotRef, {300, 420}), QRectF(100, 20 * 420.0 / 1260, 100, 190 * 420.0 / 1260));
  EXPECT_EQ(tree::fromReference(tree::kStarRef, {900, 1260}), tree::kStarRef);
}

// Points given in the reference picture as (x, depth below the top).
TEST(TreeGeometryTest, OutlineKeepsTheTriangleWithItsMargins) {
  const QSizeF view(900, 1260);
  struct Case {
    double x, depth;
    bool inside;
  };
  const Case cases[] = {
      {450, 129, false},          // above the tip
      {450, 131, true},           // just below it
      {450 + 105, 200, true},     // beside the tip: floor 60 plus margin 45
      {450 + 106, 200, false},
      {450 - 105, 200, true},
      {450, 1089, true},          // lowest branches
      {450, 1091, false},         // below them
      {450 + 458, 1000, false},   // half-width at 1000: (670 x 0.41 + 75) + 45 = 394.7
      {450 + 394, 1000, true},
      {450 - 395, 1000, false},
  };
  for (const auto& c : cases) {
    const QPointF p(c.x, (1 - c.depth / 1260) * 1260);
    EXPECT_EQ(tree::insideOutline(p, view), c.inside) << c.x << ", " << c.depth;
  }
  EXPECT_FALSE(tree::insideOutline({450, 600}, {0, 0}));
}

TEST(TreeGeometryTest, TablesHoldTheirTellingRows) {
  const auto& s = Sprig::all();
  ASSERT_EQ(s.size(), 60u);
  EXPECT_DOUBLE_EQ(s[0].rest, -2.6232);
  EXPECT_DOUBLE_EQ(s[7].x, 0.7021);
  EXPECT_DOUBLE_EQ(s[59].rest, 1.5708);
  EXPECT_EQ(SnowDab::all().size(), 44u);
  EXPECT_EQ(SnowDab::edges().size(), 30u);
  EXPECT_DOUBLE_EQ(SnowDab::edges()[3].tilt, -0.515);
  EXPECT_DOUBLE_EQ(SnowDab::all().back().y, 0.7667);
}

TEST(TreeGeometryTest, SnowPerchesSkipUprightBranches) {
  const std::vector<int> upright{4, 18, 30, 31, 36, 41, 49, 59};
  const auto& snow = TreeView::snowSprigs();
  EXPECT_EQ(snow.size(), 52u);
  for (int i : upright) EXPECT_EQ(std::count(snow.begin(), snow.end(), i), 0) << i;
  const auto& perches = TreeView::snowPerches();
  ASSERT_EQ(perches.size(), 129u);
  // A branch perch sits halfway along the branch at rest; the length is in widths.
  const auto& first = Sprig::all()[0];
  EXPECT_NEAR(perches[0].x(), first.x + std::cos(first.rest) * first.length / 2, 1e-12);
  EXPECT_NEAR(perches[0].y(), first.y + std::sin(first.rest) * first.length / 2 / 1.4, 1e-12);
  EXPECT_EQ(perches[52], QPointF(0.415, 0.1524));
  EXPECT_EQ(perches[55], QPointF(SnowDab::all()[0].x, SnowDab::all()[0].y));
}

}  // namespace
}  // namespace bk
