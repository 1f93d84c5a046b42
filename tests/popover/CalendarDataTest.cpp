// The fixed data of the calendar: the door mosaic, the page table, the tips.
#include <gtest/gtest.h>

#include <cmath>

#include "popover/DayTips.h"
#include "popover/DoorLayout.h"
#include "store/AdventStore.h"

using namespace bk;
using namespace bk::popover;

TEST(DoorLayout, TheMosaicCoversEverySevenBySixteenCellExactlyOnce) {
  // Each door adds one to every cell it covers, so a hole in the mosaic stays 0 and an overlap
  // reaches 2.
  int cells[16][7] = {};
  for (int door = 1; door <= 25; ++door) {
    const auto* p = DoorLayout::place(door);
    ASSERT_TRUE(p);
    for (int r = p->row; r < p->row + p->height; ++r)
      for (int c = p->column; c < p->column + p->width; ++c) ++cells[r][c];
  }
  for (auto& row : cells)
    for (int n : row) EXPECT_EQ(n, 1);
}

TEST(DoorLayout, ScaledTo412PointsTheRectanglesMatchTheFigures) {
  struct Case {
    int door;
    ui::Rect want;
  };
  for (const Case& c : {Case{1, {0, 0, 114.143, 170.381}}, Case{10, {178.714, 115.810, 54.571, 83.524}},
                        Case{25, {297.857, 289.524, 114.143, 170.381}}, Case{0, {}}, Case{26, {}}}) {
    // The figures follow from 7 columns with gaps of 5 and 16 rows with gaps of 10/3. A column is
    // (412 - 6 * 5) / 7 = 54.571 wide, so door 1, two columns across, is 2 * 54.571 + 5 = 114.143.
    // Door 10 starts at column 3, at 3 * 59.571 = 178.714. Numbers outside 1 to 25 give an empty
    // rectangle.
    const ui::Rect r = DoorLayout::frame(c.door, 412);
    EXPECT_NEAR(r.x, c.want.x, 1e-3) << c.door;
    EXPECT_NEAR(r.y, c.want.y, 1e-3) << c.door;
    EXPECT_NEAR(r.w, c.want.w, 1e-3) << c.door;
    EXPECT_NEAR(r.h, c.want.h, 1e-3) << c.door;
  }
  EXPECT_NEAR(DoorLayout::height(412), 459.905, 1e-3);
}

TEST(DoorLayout, NeighboursKeepTheirGapsAndNoDoorsOverlap) {
  const double w = 412;
  for (int a = 1; a <= 25; ++a)
    for (int b = a + 1; b <= 25; ++b) {
      const ui::Rect p = DoorLayout::frame(a, w), q = DoorLayout::frame(b, w);
      // Of the two distances, the larger is the real gap, whichever door comes first, and it is
      // negative where the doors overlap on this axis. Doors 1 and 10 give 178.714 - 114.143 =
      // 64.571 across.
      const double gapX = std::max(q.x - (p.x + p.w), p.x - (q.x + q.w));
      const double gapY = std::max(q.y - (p.y + p.h), p.y - (q.y + q.h));
      // Apart along at least one axis; where they touch, by 5 across and 10/3 down.
      ASSERT_TRUE(gapX > -1e-9 || gapY > -1e-9) << a << " overlaps " << b;
      // Gaps wider than 5 are fine, since other doors may lie between the two. The tolerance lets
      // through a gap that rounding has left just under 5.
      if (std::abs(gapX - 5) > 1e-9 && gapX > 0 && gapX < 5) ADD_FAILURE() << a << "," << b;
      if (gapY > 0 && gapY < 10.0 / 3 - 1e-9) ADD_FAILURE() << a << "," << b;
    }
  // The mosaic fills the width exactly.
  EXPECT_NEAR(DoorLayout::frame(6, w).x + DoorLayout::frame(6, w).w, w, 1e-9);
}

TEST(DoorLayout, DoorsCarryTheirDecorations) {
  // Door number -> decoration id behind it.
  for (auto [door, id] : {std::pair{1, 1}, {25, 25}, {9, 5}, {21, 4}, {3, 6}})
    EXPECT_EQ(bk::AdventStore::doorOrder[door - 1], id) << door;
}

TEST(DayTips, EveryDecorationButTheTreeLightsHasOneToFourLines) {
  int withTips = 0;
  for (const Day::Id day : everyDay()) {
    const auto n = DayTips::all(day).size();
    // The comparison adds 1 for a day with any tips and 0 for one without.
    withTips += n > 0;
    if (day != Day::treeLights) {
      EXPECT_TRUE(n >= 1 && n <= 4) << day;
    }
  }
  EXPECT_EQ(withTips, 24);
  EXPECT_TRUE(DayTips::all(Day::treeLights).isEmpty());
  EXPECT_TRUE(DayTips::all(Day::Id(0)).isEmpty());
  // These lists pin both ends of the range from one to four lines.
  for (const Day::Id day : {Day::sleighs, Day::garland, Day::dockGarland})
    EXPECT_EQ(DayTips::all(day).size(), 1) << day;
  for (const Day::Id day : {Day::tree, Day::gifts, Day::santa}) EXPECT_EQ(DayTips::all(day).size(), 4) << day;
  // Typographic apostrophes and ellipsis, and the platform word for the computer.
  EXPECT_EQ(DayTips::all(Day::snowman)[2], QStringLiteral("Keep him away from anything hot… or don’t."));
  EXPECT_EQ(DayTips::all(Day::photoGarland)[2], QStringLiteral("Your photos stay on this computer."));
}
