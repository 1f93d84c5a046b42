#include <gtest/gtest.h>

#include "SnowFixture.h"
#include "runtime/DecorationPanel.h"

namespace bk::test {
namespace {

using SnowSurfacesTest = SnowTest;

// Windows on the 1440 x 900 display (y down from the top); the Dock band is 60 high.
TEST_F(SnowSurfacesTest, WhichWindowTopsCatchSnow) {
  addWindow(1, {100, 200, 600, 300});  // plain
  addWindow(2, {800, 100, 100, 300});  // 100 wide: too narrow
  addWindow(3, {800, 825, 400, 60});   // too short
  addWindow(4, {900, 440, 400, 200});  // top 460 up: fine
  addWindow(5, {300, 830, 400, 90});   // top 70 up, within 20 of the Dock band
  makeSnow();
  EXPECT_TRUE(surface(1));
  EXPECT_FALSE(surface(2));
  EXPECT_FALSE(surface(3));
  ASSERT_TRUE(surface(4));
  EXPECT_DOUBLE_EQ(surface(4)->top, 460);
  EXPECT_FALSE(surface(5));
  EXPECT_EQ(surface(1)->heights.size(), 150u);
  EXPECT_DOUBLE_EQ(surface(1)->cap, 1.25 * 12);
}

TEST_F(SnowSurfacesTest, WindowsInFrontCoverTheTopsBehindThem) {
  addWindow(20, {400, 150, 500, 300});  // in front, spanning the top edge of 21 from 400 to 900
  addWindow(21, {100, 200, 600, 300});
  addWindow(22, {1000, 600, 300, 200});
  addWindow(23, {1120, 700, 300, 100});  // in front of nothing it covers; 24 behind it
  addWindow(24, {1100, 720, 360, 100});  // only slivers of 20 left of 23 and 20 right
  makeSnow();
  ASSERT_TRUE(surface(21));
  ASSERT_EQ(surface(21)->visible.size(), 1u);
  EXPECT_EQ(surface(21)->visible[0], SnowController::Span(100, 400));
  EXPECT_FALSE(surface(24));
}

// Snow settles only on the stretches of a top that show: not where a window in front
// covers it, nor beyond the display's edge (but for what slumps a little way in from the
// edge of what shows); the window in front catches its own.
TEST_F(SnowSurfacesTest, SnowSettlesOnlyWhereATopShows) {
  addWindow(20, {400, 150, 500, 300});  // in front, over the top of 21 from 400 to 700
  addWindow(21, {100, 200, 600, 300});
  addWindow(25, {-200, 600, 500, 150});  // half beyond the left edge
  store->snowAmount.set(SnowAmount::heavy);
  makeSnow();
  RunLoop::advance(120);
  struct Stretch {
    std::int64_t window;
    double from, to;  // display x
    bool snowy;
  };
  for (const Stretch c : {Stretch{20, 400, 900, true}, Stretch{21, 100, 396, true}, Stretch{21, 440, 700, false},
                          Stretch{25, -200, -40, false}, Stretch{25, 0, 300, true}}) {
    SCOPED_TRACE(testing::Message() << "window " << c.window << " from " << c.from << " to " << c.to);
    const auto top = surface(c.window);
    ASSERT_TRUE(top);
    double most = 0;
    for (std::size_t i = 0; i < top->heights.size(); ++i) {
      const double x = top->left + 4 * (double(i) + 0.5);
      if (x >= c.from && x <= c.to) most = std::max(most, top->heights[i]);
    }
    if (c.snowy)
      EXPECT_GT(most, 0.5 * top->cap);
    else
      EXPECT_EQ(most, 0);
  }
}

TEST_F(SnowSurfacesTest, TheBottomEdgeBesideOrUnderTheDock) {
  makeSnow();
  ASSERT_TRUE(surface(SnowController::dockKey));
  ASSERT_TRUE(surface(SnowController::bottomKey));
  EXPECT_DOUBLE_EQ(surface(SnowController::dockKey)->top, 54);
  EXPECT_EQ(surface(SnowController::bottomKey)->visible.size(), 2u);

  // The Dock garland takes the Dock top; the edge beside it still catches snow.
  store->opened.set({Day::snow, Day::dockGarland});
  snow().readWindowsNow();
  EXPECT_FALSE(surface(SnowController::dockKey));
  EXPECT_TRUE(surface(SnowController::bottomKey));

  // No Dock band: the whole bottom edge, or nothing without snow on the Dock.
  screens.set({screen("main", {0, 0, 1440, 900}, 0)});
  snow().readWindowsNow();
  ASSERT_TRUE(surface(SnowController::dockKey));
  EXPECT_EQ(surface(SnowController::dockKey)->visible, (std::vector<SnowController::Span>{{0, 1440}}));
  EXPECT_FALSE(surface(SnowController::bottomKey));
  store->snowOnDock.set(false);
  snow().readWindowsNow();
  EXPECT_TRUE(snow().surfaces().empty());
}

TEST_F(SnowSurfacesTest, ADockThatReservesNoBandStillCarriesSnowOnItsPlate) {
  screens.set({screen("main", {0, 0, 1440, 900}, 0)});
  dock.info = DockInfo{QRectF(500, 0, 440, 56)};
  makeSnow();
  const auto top = surface(SnowController::dockKey);
  ASSERT_TRUE(top);
  EXPECT_DOUBLE_EQ(top->top, 56);
  EXPECT_LT(top->left, 500);
  EXPECT_GT(top->right, 940);
  ASSERT_TRUE(surface(SnowController::bottomKey));  // the edge beside the plate
  EXPECT_EQ(surface(SnowController::bottomKey)->visible.size(), 2u);
}

TEST_F(SnowSurfacesTest, SnowPilesToItsDepthAndFullColumnsSwallowFlakes) {
  struct Case {
    SnowDepth depth;
    double base;
  };
  for (const Case c : {Case{SnowDepth::dusting, 0.5}, Case{SnowDepth::medium, 1.25}, Case{SnowDepth::deep, 2.4}}) {
    snows.clear();
    windows.windows.clear();
    store->snowDepth.set(c.depth);
    addWindow(1, {100, 200, 600, 300});
    SnowController& s = makeSnow();
    store->snowAmount.set(SnowAmount::heavy);
    RunLoop::advance(120);
    const auto top = surface(1);
    ASSERT_TRUE(top);
    double highest = 0;
    for (std::size_t i = 0; i < top->heights.size(); ++i) {
      EXPECT_LE(top->heights[i], top->capAt(int(i)) + 1e-9);
      highest = std::max(highest, top->heights[i]);
    }
    EXPECT_GT(highest, 0.6 * c.base * 12) << int(c.depth);
    EXPECT_LE(highest, c.base * 12);
    (void)s;
  }
}

TEST_F(SnowSurfacesTest, AfterABlizzardAtBlanketThePilesStayDeeper) {
  addWindow(1, {100, 200, 600, 300});
  SnowController& s = makeSnow();
  store->blizzardStarts.set(1);
  s.refresh();
  EXPECT_DOUBLE_EQ(surface(1)->cap, 1.25 * 2.4 * 12);  // at once
  RunLoop::advance(31);
  ASSERT_FALSE(s.blizzardRunning());
  ASSERT_TRUE(s.deepHold());
  EXPECT_DOUBLE_EQ(surface(1)->cap, 1.25 * 2.4 * 12);
  s.pile(1, 30);  // as deep as the blizzard left it
  RunLoop::advance(2);
  const auto top = surface(1);
  EXPECT_NEAR(top->heights[75], 30, 0.5) << "the deep pile stays";

  // Brushing it all off outside a blizzard brings the normal caps back.
  s.clear();
  EXPECT_FALSE(s.deepHold());
  s.readWindowsNow();
  EXPECT_DOUBLE_EQ(surface(1)->cap, 1.25 * 12);
}

TEST_F(SnowSurfacesTest, PilesSlumpAndMeltByTheFire) {
  SnowController& s = makeSnow();
  store->snowAmount.set(SnowAmount::light);
  s.pile(SnowController::bottomKey, 8);
  s.fire = [] { return std::optional<QRectF>(QRectF(100, 40, 200, 200)); };  // global, y up
  const double before = total(*surface(SnowController::bottomKey));
  RunLoop::advance(1);
  auto h = s.surfaces().at(SnowController::bottomKey).heights;
  // The warm patch reaches 24 points either side; columns 19 to 81 melt at 26 points a second.
  EXPECT_LT(h[50], 1);
  EXPECT_GT(h[0], 7);
  EXPECT_LT(total(*surface(SnowController::bottomKey)), before);
  // No step steeper than 2.5 points survives long between melted and untouched columns.
  RunLoop::advance(3);
  h = s.surfaces().at(SnowController::bottomKey).heights;
  for (std::size_t i = 0; i + 1 < 110; ++i) EXPECT_LT(std::abs(h[i] - h[i + 1]), 4) << i;
}

}  // namespace
}  // namespace bk::test
