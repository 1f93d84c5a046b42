#include "dock/LightsController.h"

#include <cmath>

#include "DockFixture.h"
#include "platform/Notifications.h"
#include "platform/WindowLevel.h"
#include "platform/fake/FakePanel.h"
#include "platform/layers/Layer.h"
#include "runtime/DecorationPanel.h"
#include "runtime/Pacer.h"
#include "runtime/Shadows.h"

namespace bk {
namespace {

class LightsTest : public test::DockTest {
 protected:
  void SetUp() override {
    DockTest::SetUp();
    store->opened.set({Day::lights});
    bottomDock(QRectF(500, 0, 600, 60));
  }
  std::unique_ptr<LightsController> shown() {
    auto lights = std::make_unique<LightsController>(*store);
    lights->refresh();
    return lights;
  }
  // Moves the pointer along a line in steps of one tick.
  void sweep(QPointF from, QPointF to, double seconds) {
    const int steps = std::max(1, int(seconds / 0.025));
    for (int i = 0; i <= steps; ++i) {
      events.pointerAt = from + (to - from) * (double(i) / steps);
      RunLoop::advance(seconds / steps);
    }
  }
  // What a bulb's glass shows now: its holder plays the shine.
  static double glassShown(const LightsController::Bulb& b) { return b.holder->presentation()->opacity(); }
  static std::vector<int> lit(const LightsController::TopString& top) {
    std::vector<int> out;
    for (const auto& b : top.bulbs)
      if (glassShown(*b) > 0.99) out.push_back(b->order);
    return out;
  }
};

TEST_F(LightsTest, OneStringPerDecoratedScreenAndUnpluggingDropsTheLast) {
  defaults->set("decorationDisplay", std::string("every"));
  screens.set(
      {screen("a", {0, 0, 1600, 1000}, 60), screen("b", {1600, 0, 1280, 800}), screen("c", {2880, 0, 500, 800})});
  auto lights = shown();
  ASSERT_EQ(lights->tops().size(), 3u);
  const auto last = lights->tops()[2]->panel;
  EXPECT_TRUE(last->isVisible());
  // Each hangs under its screen's top panel across the screen's width.
  const QRectF second = lights->tops()[1]->panel->frame();
  EXPECT_DOUBLE_EQ(second.x(), 1600);
  EXPECT_DOUBLE_EQ(second.width(), 1280);
  EXPECT_DOUBLE_EQ(second.y() + second.height(), 800 - 24);
  // A narrow screen still gets three swags of three bulbs.
  EXPECT_EQ(lights->tops()[2]->swags.size(), 3u);
  EXPECT_EQ(lights->tops()[2]->bulbs.size(), 9u);
  screens.set({screen("a", {0, 0, 1600, 1000}, 60), screen("b", {1600, 0, 1280, 800})});
  ASSERT_EQ(lights->tops().size(), 2u);
  EXPECT_FALSE(last->isVisible());
}

TEST_F(LightsTest, PalettesColourTheBulbsInTurnAcrossSwags) {
  auto lights = shown();
  const auto& top = *lights->tops().front();
  // 1600 points: 9 swags of 3 bulbs.
  ASSERT_EQ(top.swags.size(), 9u);
  ASSERT_EQ(top.bulbs.size(), 27u);
  const QStringList colourful{"red", "green", "blue", "gold", "orange"};
  for (const auto& b : top.bulbs) EXPECT_EQ(b->colour, colourful[b->order % 5]);
  store->lightsColours.set(LightColours::gold);
  lights->refresh();
  for (const auto& b : lights->tops().front()->bulbs) EXPECT_EQ(b->colour, "gold");
}

TEST_F(LightsTest, ChaseLightsEveryThirdBulbAndStepsTowardsLowerOrder) {
  struct Case {
    bool party;
    double step;
  };
  for (const Case c : {Case{false, 0.45}, Case{true, 0.12}}) {
    SCOPED_TRACE(c.party);
    store->lightsMode.set(LightMode::chase);
    store->morningParty.set(c.party);
    auto lights = shown();
    RunLoop::advance(6);  // past the grace time: slow, so steps glide unless in the party
    const auto& top = *lights->tops().front();
    // Just past a step, once any glide is over.
    const double t = top.root->localTime();
    RunLoop::advance(c.step * (std::floor(t / c.step) + 1) + 0.11 - t);
    const auto before = lit(top);
    ASSERT_EQ(before.size(), 9u);
    for (const auto& b : top.bulbs) EXPECT_NEAR(glassShown(*b), b->order % 3 == before[0] % 3 ? 1 : 0.685, 1e-9);
    // The next step: every lit bulb hands the light to its lower neighbour.
    RunLoop::advance(c.step);
    for (int order : lit(top)) EXPECT_EQ((order + 1) % 3, before[0] % 3);
    for (const auto& b : top.bulbs)
      EXPECT_NEAR(b->glow->presentation()->opacity(), 0.85 * (glassShown(*b) - 0.55) / 0.45, 1e-9);
    // In the second half of the slow pace's glide a bulb going out is between its two strengths.
    RunLoop::advance(c.step - 0.04);
    const double mid = glassShown(*top.bulbs[(before[0] + 2) % 3]);
    if (c.party)
      EXPECT_NEAR(mid, 0.685, 1e-9);
    else
      EXPECT_TRUE(mid > 0.7 && mid < 0.99) << mid;
  }
}

// Twinkling and steady shine play by themselves: between pace changes the tick touches no
// bulb, and what shows keeps to the modes' ranges.
TEST_F(LightsTest, TwinkleAndSteadyShineStayInTheirRangesWithoutTheTickTouchingBulbs) {
  struct Case {
    LightMode mode;
    double low, high;
  };
  for (const Case c : {Case{LightMode::twinkle, 0.25, 1}, Case{LightMode::steady, 0.84, 1}}) {
    store->lightsMode.set(c.mode);
    auto lights = shown();
    RunLoop::advance(6);
    const auto& bulb = *lights->tops().front()->bulbs.front();
    const auto version = bulb.glow->animationForKey("shine");
    double low = 2, high = -1;
    for (int i = 0; i < 200; ++i) {
      RunLoop::advance(0.05);
      const double e = (glassShown(bulb) - 0.55) / 0.45;
      low = std::min(low, e), high = std::max(high, e);
      EXPECT_NEAR(bulb.glow->presentation()->opacity(), 0.85 * e, 0.85 * 0.75 / 7 + 1e-9);
    }
    EXPECT_EQ(bulb.glow->animationForKey("shine"), version);
    EXPECT_GE(low, c.low - 1e-9);
    EXPECT_LE(high, c.high + 1e-9);
    EXPECT_GT(high - low, (c.high - c.low) / 2);
  }
}

// With the pointer on the string its steps jump on tenths of a second, all bulbs' on the
// same tenths: the panel draws each tenth's steps in one frame, ten a second.
TEST_F(LightsTest, AtTheFastPaceStepsShareTenthsAndTheirFrames) {
  events.pointerAt = {800, 990};
  auto lights = shown();
  RunLoop::advance(3.0131);
  const auto& top = *lights->tops().front();
  auto& window = fake::FakePanel::of(top.panel->window());
  std::vector<double> shown;  // each bulb's glass, at the tick before
  for (const auto& b : top.bulbs) shown.push_back(glassShown(*b));
  int steps = 0, drawn = 0;
  for (int i = 0; i < 160; ++i) {
    const int displays = window.displays;
    const double before = top.root->localTime();
    RunLoop::advance(0.025);
    // The loops count from a thousandth past the layers' time origin.
    const bool newTenth = std::floor((top.root->localTime() - 1e-3) / 0.1) != std::floor((before - 1e-3) / 0.1);
    for (std::size_t k = 0; k < top.bulbs.size(); ++k) {
      const double now = glassShown(*top.bulbs[k]);
      if (now == shown[k]) continue;
      ++steps;
      EXPECT_TRUE(newTenth) << "bulb " << k << " stepped within a tenth at " << top.root->localTime();
      shown[k] = now;
    }
    drawn += window.displays != displays;
  }
  EXPECT_GT(steps, 40);
  EXPECT_LE(drawn, 41);  // four seconds
}

// A pointer resting on strings that hang still moves nothing: after the grace the ticks come
// ten a second, with the frames, while the steps still jump; a sweep brings back forty.
TEST_F(LightsTest, APointerRestingOnStillStringsLetsTheTicksRestWhileStepsStillJump) {
  events.pointerAt = {800, 990};
  auto lights = shown();
  const auto& top = *lights->tops().front();
  RunLoop::advance(5.5);
  EXPECT_DOUBLE_EQ(FrameClock::shared().every(), 0.1);
  for (int i = 0; i < 100; ++i) {
    RunLoop::advance(0.05);
    for (const auto& b : top.bulbs) {
      const double sevenths = ((glassShown(*b) - 0.55) / 0.45 - 0.25) / (0.75 / 7);
      EXPECT_NEAR(sevenths, std::round(sevenths), 1e-6);  // no glide's half-way
    }
  }
  sweep({0, 960}, {1600, 940}, 0.5);
  EXPECT_DOUBLE_EQ(FrameClock::shared().every(), 0.025);
  EXPECT_TRUE(std::any_of(top.bulbs.begin(), top.bulbs.end(), [](const auto& b) { return b->swing != 0; }));
}

// Frames fall anywhere between the slow pace's steps; a glide seen by any of them is only
// ever half-way, so each step is drawn twice and not at every point along the way.
TEST_F(LightsTest, AtTheSlowPaceGlidingStepsShowOnlyTheirHalfWay) {
  auto lights = shown();
  RunLoop::advance(6.023);
  const auto& bulb = *lights->tops().front()->bulbs.front();
  int halfWay = 0;
  for (int i = 0; i < 200; ++i) {
    RunLoop::advance(0.05);
    const double halves = ((glassShown(bulb) - 0.55) / 0.45 - 0.25) / (0.75 / 14);
    EXPECT_NEAR(halves, std::round(halves), 1e-6);
    halfWay += std::lround(halves) % 2;
  }
  EXPECT_GT(halfWay, 0);
}

TEST_F(LightsTest, AFastPointerBouncesTheWireAndSwingsBulbsWithinTheirLimits) {
  auto lights = shown();
  const auto& top = *lights->tops().front();
  const QRectF frame = top.panel->frame();
  const auto& bulb = *top.bulbs[4];
  const double wireY = frame.y() + bulb.anchor.y();
  double most = 0, deepest = 0;
  for (int pass = 0; pass < 4; ++pass) {
    sweep({0, wireY - 10}, {1600, wireY - 30}, 0.5);
    for (const auto& b : top.bulbs) {
      EXPECT_LE(std::abs(b->swing), 1.1);
      most = std::max(most, std::abs(b->swing));
    }
    for (const auto& s : top.swags) deepest = std::max(deepest, std::abs(s.bounce));
  }
  EXPECT_GT(most, 0.05);
  EXPECT_GT(deepest, 0.5);
  events.pointerAt = {800, 300};
  RunLoop::advance(20);
  for (const auto& s : top.swags) EXPECT_EQ(s.bounce, 0);
  for (const auto& b : top.bulbs) EXPECT_EQ(b->swing, 0);
}

TEST_F(LightsTest, LevelsFollowTheSettingsThePageAndTheMorningShow) {
  store->lightsOnDock.set(true);
  auto lights = shown();
  struct Case {
    bool above;
    std::optional<Day::Id> editing;
    bool playing;
    int level;
  };
  const Case cases[] = {{false, std::nullopt, false, WindowLevel::desktopIcon + 1},
                        {true, std::nullopt, false, WindowLevel::floating},
                        {false, Day::lights, false, WindowLevel::floating},
                        {false, Day::dockGarland, false, WindowLevel::desktopIcon + 1},
                        {false, std::nullopt, true, WindowLevel::status}};
  for (const Case& c : cases) {
    store->lightsAboveWindows.set(c.above);
    store->editingDay.set(c.editing);
    store->morningPlaying.set(c.playing);
    lights->refresh();
    EXPECT_EQ(lights->tops().front()->panel->level(), c.level);
    EXPECT_EQ(lights->dockPanel()->level(), WindowLevel::dock + 2);
  }
}

TEST_F(LightsTest, PlacementSwitchesShowTheirPanelsAndHidingStopsEverything) {
  auto lights = shown();
  EXPECT_TRUE(lights->tops().front()->panel->isVisible());
  EXPECT_FALSE(lights->dockPanel()->isVisible());
  store->lightsOnTop.set(false);
  store->lightsOnDock.set(true);
  lights->refresh();
  EXPECT_FALSE(lights->tops().front()->panel->isVisible());
  EXPECT_TRUE(lights->dockPanel()->isVisible());
  EXPECT_TRUE(lights->isRunning());
  store->hidden.set({Day::lights});
  lights->refresh();
  EXPECT_FALSE(lights->dockPanel()->isVisible());
  EXPECT_FALSE(lights->isRunning());
}

TEST_F(LightsTest, DockBulbsSpreadEvenlyOrSitBetweenIcons) {
  store->lightsOnDock.set(true);
  const QRectF plate(506, 5, 588, 50);
  const auto gapsOf = [&] { return DockGeometry::iconGaps(plate).size(); };
  struct Case {
    const char* name;
    std::function<void()> dock;
    std::function<std::size_t()> bulbs;
  };
  const Case cases[] = {
      // Too narrow for 3 gaps: at least 6, evenly spread.
      {"narrow", [this] { bottomDock(QRectF(700, 0, 60, 40)); }, [] { return std::size_t(6); }},
      // Icons well apart: a bulb at every gap.
      {"roomy", [this] { bottomDock(QRectF(500, 0, 600, 60)); }, gapsOf},
      // Icons 20 points apart, closer than 1.35 bulbs: every second gap.
      {"tight",
       [this] {
         dock.prefs.tileSize = 16;
         bottomDock(QRectF(500, 0, 600, 60));
       },
       [&] { return (gapsOf() + 1) / 2; }},
      // A hiding Dock: the strip across the screen, 1600 / 54 bulbs.
      {"strip", [this] { hidingDock(); }, [] { return std::size_t(30); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.dock();
    auto lights = shown();
    const auto& bulbs = lights->dockBulbs();
    EXPECT_EQ(bulbs.size(), c.bulbs());
    EXPECT_GE(bulbs.size(), 6u);
    for (const auto& b : bulbs) EXPECT_DOUBLE_EQ(b->glowScale, 0.45);
    for (std::size_t i = 1; i < bulbs.size(); ++i) EXPECT_GT(bulbs[i]->anchor.x(), bulbs[i - 1]->anchor.x());
  }
}

TEST_F(LightsTest, ASideDockOf68PointsOrLessGetsNoBulbs) {
  store->lightsOnDock.set(true);
  for (double length : {56.0, 300.0}) {
    leftDock(length);
    auto lights = shown();
    SCOPED_TRACE(length);
    EXPECT_EQ(lights->dockBulbs().empty(), length < 60);
  }
}

TEST_F(LightsTest, NoDockNoDockString) {
  store->lightsOnDock.set(true);
  dock.info.reset();
  screens.set({screen("main", {0, 0, 1600, 1000}, 0)});
  auto lights = shown();
  EXPECT_TRUE(lights->dockBulbs().empty());
  EXPECT_TRUE(lights->dockWire()->path().isEmpty());
}

TEST_F(LightsTest, SnowCoversTheDockStringAndOnlyAQuickPointerBrushesItOff) {
  store->lightsOnDock.set(true);
  store->lightsOnTop.set(false);
  snowOnDock(SnowDepth::deep);
  auto lights = shown();
  const std::size_t clumps = 2 * lights->dockBulbs().size() - 1;
  RunLoop::advance(0.1);
  const QPointF spot = lights->clumpSpots()[4] + lights->dockPanel()->frame().topLeft();
  events.pointerAt = spot - QPointF(15, 0);  // parked before the snow comes
  // A quarter of the way: the clumps whose seed is below 0.45 show.
  RunLoop::advance(15);
  EXPECT_GT(lights->clumpsDrawn(), 0);
  EXPECT_LT(std::size_t(lights->clumpsDrawn()), clumps);
  RunLoop::advance(46);
  EXPECT_EQ(std::size_t(lights->clumpsDrawn()), clumps);

  // At 10 points a second across a clump nothing falls.
  sweep(spot - QPointF(15, 0), spot + QPointF(15, 0), 3.0);
  EXPECT_EQ(std::size_t(lights->clumpsDrawn()), clumps);
  // Quicker, it does, and grows back.
  sweep(spot + QPointF(15, 0), spot - QPointF(15, 0), 0.1);
  EXPECT_LT(std::size_t(lights->clumpsDrawn()), clumps);
  events.pointerAt = {0, 900};
  RunLoop::advance(61);
  EXPECT_EQ(std::size_t(lights->clumpsDrawn()), clumps);

  Notifications::post("BrambleknotClearSnow");
  RunLoop::advance(0.2);
  EXPECT_EQ(lights->clumpsDrawn(), 0);
  RunLoop::advance(61);
  EXPECT_EQ(std::size_t(lights->clumpsDrawn()), clumps);
}

}  // namespace
}  // namespace bk
