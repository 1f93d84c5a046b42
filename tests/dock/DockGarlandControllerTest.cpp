/*
 * Runs the Dock's garland on a fake desktop in virtual time and checks where its parts lie, when
 * it shows and how snow gathers on it. A test first places the Dock and sets the store, then calls
 * shown(), which builds a controller and refreshes it once. Later changes to settings are followed
 * by another refresh(), while changes to the Dock and the growth of the snow are awaited by
 * advancing the RunLoop. Positions are compared on the screen, with y growing upwards.
 */
#include "dock/DockGarlandController.h"

#include <algorithm>

#include "DockFixture.h"
#include "platform/Notifications.h"
#include "platform/WindowLevel.h"
#include "platform/layers/Layer.h"
#include "platform/layers/ShapeLayer.h"
#include "runtime/DecorationPanel.h"
#include "runtime/Shadows.h"

namespace bk {
namespace {

// Runs stay in the list without snow, so it is a non-empty path that tells a dusted one.
bool dusted(const DockGarlandController& garland) {
  const auto& runs = garland.dustRuns();
  return std::any_of(runs.begin(), runs.end(), [](const auto& run) { return !run->path().isEmpty(); });
}

class DockGarlandTest : public test::DockTest {
 protected:
  void SetUp() override {
    DockTest::SetUp();
    store->opened.set({Day::dockGarland});
  }
  // The Dock and the settings must be in place before this call, since its refresh() lays the
  // garland out from them.
  std::unique_ptr<DockGarlandController> shown() {
    auto garland = std::make_unique<DockGarlandController>(*store);
    garland->refresh();
    return garland;
  }
};

TEST_F(DockGarlandTest, SlicesClumpsLightsAndBowsFollowTheOutline) {
  struct Case {
    double width;
    std::size_t slices;
    std::vector<double> lights;  // offsets from minX: first and last, and how many
    std::size_t lightCount;
    std::vector<double> bows;
  };
  // A slice starts every 6 points, rounded up: 600 / 6 = 100, 100 / 6 gives 17 and 22 / 6 gives 4.
  // Lights start 14 points in and come every 30, so 20 of them end at 14 + 19 * 30 = 584. Bows
  // stand 200 apart on the wide Dock and at the two ends alone on the others.
  const Case cases[] = {
      {600, 100, {14, 584}, 20, {0, 200, 400, 600}},
      {100, 17, {14, 74}, 3, {0, 100}},
      {22, 4, {}, 0, {0, 22}},
  };
  for (const Case& c : cases) {
    bottomDock(QRectF(400, 0, c.width, 16));  // a thin Dock, so even the narrowest is wider than tall
    auto garland = shown();
    SCOPED_TRACE(c.width);
    ASSERT_EQ(garland->slices().size(), c.slices);
    EXPECT_DOUBLE_EQ(garland->sliceRest().front(), 400);
    EXPECT_LT(garland->sliceRest().back(), 400 + c.width);
    EXPECT_EQ(garland->clumps().size(), 4 * c.slices);
    ASSERT_EQ(garland->lightRest().size(), c.lightCount);
    if (c.lightCount) {
      EXPECT_DOUBLE_EQ(garland->lightRest().front(), 400 + c.lights[0]);
      EXPECT_DOUBLE_EQ(garland->lightRest().back(), 400 + c.lights[1]);
    }
    ASSERT_EQ(garland->bowRest().size(), c.bows.size());
    for (std::size_t i = 0; i < c.bows.size(); ++i) EXPECT_DOUBLE_EQ(garland->bowRest()[i], 400 + c.bows[i]);
    EXPECT_TRUE(garland->panel()->isVisible());
    EXPECT_EQ(garland->panel()->level(), WindowLevel::dock + 1);
  }
}

TEST_F(DockGarlandTest, ClumpsCoverEverySliceFourTimesWithinTheirRanges) {
  bottomDock(QRectF(400, 0, 300, 60));
  auto garland = shown();
  std::vector<int> perSlice(garland->slices().size());
  for (const auto& c : garland->clumps()) {
    // at() throws for a slice number out of range, so a clump belonging to no slice fails the test
    // too.
    ++perSlice.at(c.slice);
    EXPECT_GE(c.across, 0);
    EXPECT_LT(c.across, 1);
    EXPECT_GE(c.up, 0.5);
    EXPECT_LE(c.up, 0.92);
    EXPECT_GE(c.size, 0.08);
    EXPECT_LE(c.size, 0.17);
  }
  for (int n : perSlice) EXPECT_EQ(n, 4);
}

TEST_F(DockGarlandTest, BowsAndEndsFollowTheirSettings) {
  bottomDock(QRectF(400, 0, 600, 60));
  auto garland = shown();
  store->dockGarlandBows.set(DockGarlandBows::ends);
  store->dockGarlandEnds.set(false);
  store->dockGarlandLights.set(false);
  garland->refresh();
  // Bows at the ends sit exactly on the Dock's left and right edges, 400 and 400 + 600.
  EXPECT_EQ(garland->bowRest(), (std::vector<double>{400, 1000}));
  EXPECT_TRUE(garland->leftTail()->isHidden());
  EXPECT_TRUE(garland->lights().empty());
  store->dockGarlandBows.set(DockGarlandBows::off);
  garland->refresh();
  EXPECT_TRUE(garland->bows().empty());
}

TEST_F(DockGarlandTest, AStillDockLaysTheBandStraightAlongItsTopEdge) {
  bottomDock(QRectF(400, 0, 600, 60));
  auto garland = shown();
  const double t = DockGarlandController::thickness(DockGarlandSize::medium);
  const QRectF panel = garland->panel()->frame();
  const QRectF first = garland->slices().front()->frame();
  EXPECT_NEAR(first.x() + panel.x(), 400, 1e-9);
  // Layer frames are relative to the panel, so its origin is added to get screen points. The
  // slice's lower edge lies 0.32 of the thickness below the Dock's top at 60.
  EXPECT_NEAR(first.y() + panel.y(), 60 - 0.32 * t, 1e-9);
  // Slices start 6 points apart but are 6.6 wide, so each laps 0.6 over the next.
  EXPECT_NEAR(first.width(), 6.6, 1e-9);
  EXPECT_FALSE(garland->leftTail()->isHidden());
  EXPECT_FALSE(garland->leftCap()->isHidden());
}

TEST_F(DockGarlandTest, AHidingDockGetsAFlatBandAcrossTheScreenWithoutEnds) {
  hidingDock();
  auto garland = shown();
  const double t = DockGarlandController::thickness(DockGarlandSize::medium);
  // Whole-number division gives 266, and the one added covers the last 4 of the 1600 points.
  EXPECT_EQ(garland->slices().size(), 1600u / 6 + 1);
  EXPECT_TRUE(garland->leftTail()->isHidden());
  EXPECT_TRUE(garland->rightTail()->isHidden());
  const QRectF panel = garland->panel()->frame();
  const QRectF first = garland->slices().front()->frame();
  EXPECT_NEAR(first.y() + panel.y(), 0.25 * t - 0.32 * t, 1e-9);  // 0.07 t below the screen's edge
}

TEST_F(DockGarlandTest, ASideDockGetsTurnedSlicesAndNoCapsEndsOrClumps) {
  for (const bool reserves : {true, false}) {
    SCOPED_TRACE(reserves ? "strut" : "no strut");
    leftDock(400, reserves);
    auto garland = shown();
    ASSERT_FALSE(garland->slices().empty());
    EXPECT_TRUE(garland->clumps().empty());
    for (const auto& layer : {garland->leftCap(), garland->rightCap(), garland->leftTail(), garland->rightTail()})
      EXPECT_TRUE(layer->isHidden());
    // Turned a quarter clockwise on the left; the first one 3 points below the bar's top.
    const auto& first = garland->slices().front();
    // m12 is the sine of the turn, and a quarter clockwise is -90 degrees, whose sine is -1.
    EXPECT_NEAR(first->affineTransform().m12(), -1, 1e-9);
    EXPECT_TRUE(garland->panel()->isVisible());
  }
}

TEST_F(DockGarlandTest, NoDockNoGarlandUntilOneComesBack) {
  bottomDock(QRectF(400, 0, 600, 60));
  auto garland = shown();
  EXPECT_TRUE(garland->panel()->isVisible());
  dock.info.reset();
  screens.set({screen("main", {0, 0, 1600, 1000}, 0)});
  DockGeometry::resetForTesting();
  // No refresh() is called here or below: the garland has to notice the Dock going and coming by
  // itself as time passes.
  RunLoop::advance(1.5);
  EXPECT_FALSE(garland->panel()->isVisible());
  EXPECT_TRUE(garland->isRunning());  // it keeps looking
  bottomDock(QRectF(400, 0, 600, 60));
  screens.set({screen("main", {0, 0, 1600, 1000}, 60)});
  RunLoop::advance(1.5);
  EXPECT_TRUE(garland->panel()->isVisible());
}

TEST_F(DockGarlandTest, HiddenStopsTheTickAndShowingAgainRebuilds) {
  bottomDock(QRectF(400, 0, 600, 60));
  auto garland = shown();
  const auto before = garland->slices().front();
  store->hidden.set({Day::dockGarland});
  garland->refresh();
  EXPECT_FALSE(garland->panel()->isVisible());
  EXPECT_FALSE(garland->isRunning());
  store->hidden.set({});
  garland->refresh();
  EXPECT_TRUE(garland->panel()->isVisible());
  // A slice taken before hiding is not the one in use afterwards, so layers from slices() should
  // be fetched again after a rebuild.
  EXPECT_NE(garland->slices().front(), before);
}

TEST_F(DockGarlandTest, SnowDustsTheGarlandByDepthAndClearingStartsItAgain) {
  bottomDock(QRectF(400, 0, 600, 60));
  // `at30` is the number of clumps 30 seconds after the start or after a clearing, and
  // `specksFullAt` the second at which the fine specks are complete.
  struct Case {
    SnowDepth depth;
    int at30;
    double specksFullAt;
  };
  for (const Case& c : {Case{SnowDepth::deep, 164, 12}, Case{SnowDepth::medium, 15, 30}}) {
    SCOPED_TRACE(int(c.depth));
    snowOnDock(c.depth);
    // The deep case has already used 60 seconds of virtual time when the medium one starts, so
    // dusting must count from each garland's own start.
    auto garland = shown();
    RunLoop::advance(c.specksFullAt - 1);
    EXPECT_LT(garland->specksShown(), 0.99);
    RunLoop::advance(1.5);
    EXPECT_NEAR(garland->specksShown(), 1, 1e-9);
    // Deep snow has reached 12.5 seconds here and waits 17.5 more. Medium is already at 30.5, so
    // the wait is held at zero and not negative.
    RunLoop::advance(std::max(0.0, 30 - (c.specksFullAt + 0.5)));
    EXPECT_NEAR(garland->clumpsShown(), c.at30, 1);  // within a tick of 30 s
    EXPECT_TRUE(dusted(*garland));

    Notifications::post("BrambleknotClearSnow");
    RunLoop::advance(0.5);
    EXPECT_EQ(garland->clumpsShown(), 0);
    EXPECT_LT(garland->specksShown(), 0.1);
    EXPECT_FALSE(dusted(*garland));
    // With the half second above this makes 30 seconds since the clearing, so the same count is
    // due again.
    RunLoop::advance(29.5);
    EXPECT_NEAR(garland->clumpsShown(), c.at30, 1);
  }
}

TEST_F(DockGarlandTest, AClumpLandingRedrawsOnlyItsRunOfTheGarland) {
  bottomDock(QRectF(400, 0, 600, 60));
  snowOnDock(SnowDepth::medium);
  auto garland = shown();
  // Medium specks are full after 30 seconds, so by now only landing clumps are left to change the
  // dust.
  RunLoop::advance(40);
  ASSERT_GT(garland->dustRuns().size(), 3u);
  for (int tick = 0; tick < 50; ++tick) {
    std::vector<QPainterPath> before;
    for (const auto& run : garland->dustRuns()) before.push_back(run->path());
    const int shown = garland->clumpsShown();
    RunLoop::advance(0.2);
    // Ticks with no landing are skipped, and so are those with several, as two clumps may fall in
    // different runs. The first single landing decides the test.
    if (garland->clumpsShown() != shown + 1) continue;
    int changed = 0;
    for (std::size_t i = 0; i < before.size(); ++i) changed += garland->dustRuns()[i]->path() != before[i];
    EXPECT_EQ(changed, 1);
    return;
  }
  FAIL() << "no single clump landed";
}

TEST_F(DockGarlandTest, NoSnowOnTheDockNoDusting) {
  bottomDock(QRectF(400, 0, 600, 60));
  snowOnDock(SnowDepth::deep);
  // This has to follow snowOnDock(), which switches the setting on.
  store->snowOnDock.set(false);
  auto garland = shown();
  // Far longer than the 12 seconds deep specks need, so zero here means no dusting at all and not
  // a slow start.
  RunLoop::advance(70);
  EXPECT_EQ(garland->clumpsShown(), 0);
  EXPECT_EQ(garland->specksShown(), 0);
}

}  // namespace
}  // namespace bk
