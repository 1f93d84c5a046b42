/*
 * Pins down the tree's fixed geometry by number: panel sizes, the scaling from a 900 by 1260
 * reference picture, the outline of the foliage, the tables of branches and snow dabs, and the
 * snow perches worked out from those tables. No view or store is made; the tests read static
 * functions and tables only. Positions in the tables are fractions of the view with y rising from
 * the bottom, and angles are radians. The tests address rows by index, so reordering a table
 * breaks them even when the drawing stays the same.
 */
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
  // This view is a third of the reference size, so the expected x of 100 stands for 300 there.
  // QRectF compares with a small tolerance, which absorbs the rounding of the thirds.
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
      {450, 129, false},                                                      // above the tip
      {450, 131, true},                                                       // just below it
      {450 + 105, 200, true},                                                 // beside the tip: floor 60 plus margin 45
      {450 + 106, 200, false},  {450 - 105, 200, true},   {450, 1089, true},  // lowest branches
      {450, 1091, false},                                                     // below them
      {450 + 458, 1000, false},  // half-width at 1000: (670 x 0.41 + 75) + 45 = 394.7
      {450 + 394, 1000, true},  {450 - 395, 1000, false},
  };
  for (const auto& c : cases) {
    // Turns a depth below the top into a height above the bottom: depth 200 becomes y 1060.
    const QPointF p(c.x, (1 - c.depth / 1260) * 1260);
    EXPECT_EQ(tree::insideOutline(p, view), c.inside) << c.x << ", " << c.depth;
  }
  // A view without a size must answer false.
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

// Each tier of branches keeps its length, height and span, and turns from down-left
// to down-right; the body dabs keep to their rows' heights, span, sizes and tilts.
TEST(TreeGeometryTest, BranchesAndDabsStayInsideTheirRanges) {
  // The tiers cover rows 0 to 52 without a gap; the seven rows after them are the crown, checked
  // separately below.
  struct Tier {
    int first, last;
    double length, yLo, yHi, xLo, xHi;
  } tiers[] = {
      {0, 7, 0.16, 0.260, 0.318, 0.313, 0.702},    {8, 14, 0.136, 0.312, 0.354, 0.357, 0.638},
      {15, 21, 0.152, 0.362, 0.434, 0.354, 0.649}, {22, 27, 0.1292, 0.425, 0.470, 0.392, 0.607},
      {28, 33, 0.144, 0.495, 0.536, 0.392, 0.591}, {34, 38, 0.1224, 0.540, 0.582, 0.436, 0.581},
      {39, 43, 0.128, 0.623, 0.647, 0.442, 0.568}, {44, 47, 0.1088, 0.649, 0.686, 0.463, 0.537},
      {48, 50, 0.112, 0.693, 0.736, 0.478, 0.516}, {51, 52, 0.0952, 0.749, 0.753, 0.497, 0.504},
  };
  constexpr double e = 0.0005;  // the ranges are given to three places
  const auto& s = Sprig::all();
  const auto degrees = [](double r) { return r * 180 / M_PI; };
  for (const Tier& t : tiers) {
    for (int i = t.first; i <= t.last; ++i) {
      EXPECT_DOUBLE_EQ(s[i].length, t.length) << i;
      EXPECT_GE(s[i].y, t.yLo - e) << i;
      EXPECT_LE(s[i].y, t.yHi + e) << i;
      EXPECT_GE(s[i].x, t.xLo - e) << i;
      EXPECT_LE(s[i].x, t.xHi + e) << i;
      // The first branch of a tier has no left neighbour: the row before it ends the previous
      // tier, far to the right.
      if (i > t.first) {
        EXPECT_GT(s[i].x, s[i - 1].x) << i;        // left to right
        EXPECT_GT(s[i].rest, s[i - 1].rest) << i;  // turning from down-left to down-right
      }
    }
    EXPECT_GE(degrees(s[t.first].rest), -159) << t.first;
    EXPECT_LE(degrees(s[t.first].rest), -143) << t.first;
    EXPECT_GE(degrees(s[t.last].rest), -37) << t.last;
    EXPECT_LE(degrees(s[t.last].rest), -17) << t.last;
  }
  // Three mirrored pairs, each adding up to 180 degrees, then one branch straight up. They are not
  // in left-to-right order, so the tier checks would not fit them.
  const double crown[] = {20, 160, 42, 138, 68, 112, 90};
  // The tolerance covers angles stored to four places: 1.5708 comes out as 90.0002 degrees.
  for (int k = 0; k < 7; ++k) EXPECT_NEAR(degrees(s[53 + k].rest), crown[k], 0.01) << 53 + k;

  // The rows add up to the table's 44 dabs. The index below runs on from row to row, so a change
  // in the table needs the same change here.
  const int rows[] = {7, 6, 6, 5, 5, 4, 4, 3, 2, 1, 1};
  size_t at = 0;
  double lastRowY = 0;
  for (int n : rows) {
    double rowY = 0;
    for (int k = 0; k < n; ++k, ++at) {
      const SnowDab& d = SnowDab::all()[at];
      EXPECT_GE(d.y, 0.242 - e) << at;
      EXPECT_LE(d.y, 0.767 + e) << at;
      EXPECT_GE(d.x, 0.273 - e) << at;
      EXPECT_LE(d.x, 0.715 + e) << at;
      EXPECT_GE(d.size, 0.07) << at;
      EXPECT_LE(d.size, 0.1048) << at;
      EXPECT_GE(d.tilt, -0.424) << at;
      EXPECT_LE(d.tilt, 0.417) << at;
      if (k > 0) {
        EXPECT_GT(d.x, SnowDab::all()[at - 1].x) << at;
      }
      // Sums to the row's mean height, since dabs within a row need not be level.
      rowY += d.y / n;
    }
    EXPECT_GT(rowY, lastRowY) << at;  // rows from the bottom up
    lastRowY = rowY;
  }
}

TEST(TreeGeometryTest, SnowPerchesSkipUprightBranches) {
  const std::vector<int> upright{4, 18, 30, 31, 36, 41, 49, 59};
  const auto& snow = TreeView::snowSprigs();
  EXPECT_EQ(snow.size(), 52u);
  for (int i : upright) EXPECT_EQ(std::count(snow.begin(), snow.end(), i), 0) << i;
  const auto& perches = TreeView::snowPerches();
  // 52 branches (60 less the 8 upright ones), 3 fixed spots, then 44 dabs and 30 more, as many as
  // there are edge dabs.
  ASSERT_EQ(perches.size(), 129u);
  // A branch perch sits halfway along the branch at rest; the length is in widths.
  const auto& first = Sprig::all()[0];
  EXPECT_NEAR(perches[0].x(), first.x + std::cos(first.rest) * first.length / 2, 1e-12);
  // Heights are fractions of a view 1.4 widths tall, hence the division. Branch 0, 0.16 long,
  // moves its perch 0.0695 left but only 0.0283 down.
  EXPECT_NEAR(perches[0].y(), first.y + std::sin(first.rest) * first.length / 2 / 1.4, 1e-12);
  EXPECT_EQ(perches[52], QPointF(0.415, 0.1524));
  EXPECT_EQ(perches[55], QPointF(SnowDab::all()[0].x, SnowDab::all()[0].y));
}

}  // namespace
}  // namespace bk
