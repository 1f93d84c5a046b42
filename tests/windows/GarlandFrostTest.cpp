// The window garland and the frost on a desktop of fakes: which windows they dress, the
// swag's geometry and swing, the frost's corners, bands and melt hole, and the fog.
#include <unistd.h>

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/RunLoop.h"
#include "platform/fake/FakePanel.h"
#include "platform/layers/Layer.h"
#include "platform/layers/LayerHost.h"
#include "platform/layers/ReplicatorLayer.h"
#include "runtime/DecorationPanel.h"
#include "runtime/Displays.h"
#include "runtime/Pacer.h"
#include "runtime/RuntimeFixture.h"
#include "runtime/WindowDressing.h"
#include "runtime/WindowList.h"
#include "store/AdventStore.h"
#include "windows/FrostPane.h"
#include "windows/GarlandSwag.h"

namespace bk::test {

class GarlandFrostTest : public RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    defaults = Defaults::inMemory();
    Displays::useDefaults(defaults.get());
    screens.set({screen("main", {0, 0, 1600, 1000}, 60)});
    store = std::make_unique<AdventStore>(*defaults);
    store->opened.set({Day::garland, Day::frost});
    forgetWindows();
    garland = std::make_unique<GarlandController>(*store);
    frost = std::make_unique<FrostController>(*store);
  }
  void TearDown() override {
    garland.reset();
    frost.reset();
    store.reset();
    Displays::useDefaults(nullptr);
    RuntimeTest::TearDown();
  }
  // Another application's window in front of those added before; bounds y down.
  bk::WindowInfo& addWindow(std::uint32_t number, QRectF bounds) {
    bk::WindowInfo w;
    w.number = number;
    w.pid = getpid() + 1000 + number;  // never this process: its own windows are skipped
    w.bounds = bounds;
    w.owner = "xterm";
    windows.windows.insert(windows.windows.begin(), w);
    WindowList::resetForTesting();
    return windows.windows.front();
  }
  void readBoth() {
    WindowList::resetForTesting();
    garland->readWindows();
    frost->readWindows();
  }
  // The pointer moves there, as the desktop reports it.
  void moveTo(QPointF p) {
    events.pointerAt = p;
    events.pointerMoved.send(p);
  }
  static void run(double seconds) {
    for (double t = 0; t < seconds; t += 1.0 / 60) RunLoop::advance(1.0 / 60);
  }
  std::unique_ptr<Defaults> defaults;
  std::unique_ptr<AdventStore> store;
  std::unique_ptr<GarlandController> garland;
  std::unique_ptr<FrostController> frost;
};

TEST_F(GarlandFrostTest, DressesOnlyLargeEnoughVisibleMainWindowsOfOthers) {
  struct Case {
    const char* what;
    QSizeF size;
    double alpha;
    int layer;
    bool ours;
    bool dialog;
    bool dressed;
  };
  const Case cases[] = {
      {"at the size bound", {280, 400}, 1, 0, false, false, false},
      {"at the height bound", {400, 160}, 1, 0, false, false, false},
      {"just past both", {281, 161}, 1, 0, false, false, true},
      {"at the alpha bound", {600, 400}, 0.05, 0, false, false, false},
      {"just past it", {600, 400}, 0.06, 0, false, false, true},
      {"another layer", {600, 400}, 1, 3, false, false, false},
      {"our own", {600, 400}, 1, 0, true, false, false},
      {"a dialog", {600, 400}, 1, 0, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    windows.windows.clear();
    windows.hintsByNumber.clear();
    MainWindows::resetForTesting();
    auto& w = addWindow(7, QRectF(QPointF(100, 200), c.size));
    w.alpha = c.alpha;
    w.layer = c.layer;
    w.ours = c.ours;
    if (c.dialog) windows.hintsByNumber[7] = MainWindowHints{MainWindowHints::Type::dialog};
    readBoth();
    EXPECT_EQ(garland->swags().count(7), c.dressed ? 1u : 0u);
    EXPECT_EQ(frost->panes().count(7), c.dressed ? 1u : 0u);
    EXPECT_EQ(WindowDressing::on(WindowDressing::Dress::frost).count(7), c.dressed ? 1u : 0u);
    EXPECT_EQ(WindowDressing::on(WindowDressing::Dress::garland).count(7), c.dressed ? 1u : 0u);
  }
}

TEST_F(GarlandFrostTest, FrontWindowOrAllUpToTheLimit) {
  for (std::uint32_t n = 1; n <= 8; ++n) addWindow(n, QRectF(40 * n, 100 + 10 * n, 600, 400));
  readBoth();
  ASSERT_EQ(garland->swags().size(), 1u);
  EXPECT_EQ(garland->swags().begin()->first, 8u);
  EXPECT_EQ(frost->panes().begin()->first, 8u);
  store->garlandWindows.set(BowWindows::all);
  store->frostWindows.set(BowWindows::all);
  readBoth();
  EXPECT_EQ(garland->swags().size(), 6u);
  EXPECT_EQ(frost->panes().size(), 6u);
  EXPECT_EQ(garland->swags().count(2), 0u);
  // A window that closes loses its decorations and registry entries at the next reading.
  std::erase_if(windows.windows, [](const bk::WindowInfo& w) { return w.number == 8; });
  readBoth();
  EXPECT_EQ(garland->swags().count(8), 0u);
  EXPECT_EQ(frost->panes().count(8), 0u);
  EXPECT_EQ(WindowDressing::on(WindowDressing::Dress::frost).count(8), 0u);
  EXPECT_EQ(WindowDressing::on(WindowDressing::Dress::garland).count(8), 0u);
  garland->stop();
  frost->stop();
  EXPECT_TRUE(WindowDressing::on(WindowDressing::Dress::garland).empty());
  EXPECT_TRUE(WindowDressing::on(WindowDressing::Dress::frost).empty());
}

TEST_F(GarlandFrostTest, SwagOfASmallGarlandOnANarrowWindow) {
  store->garlandSize.set(GarlandSize::small);
  addWindow(3, QRectF(200, 300, 281, 300));
  readBoth();
  const auto& swag = *garland->swags().at(3);
  EXPECT_DOUBLE_EQ(swag.along.panel->frame().width(), 297);
  EXPECT_EQ(swag.lightsA->sublayers().size(), 5u);
  EXPECT_EQ(swag.lightsB->sublayers().size(), 4u);
  EXPECT_EQ(swag.rope->instanceCount(), 4);
  EXPECT_NEAR(swag.snowRaise, 0.62 * 34, 1e-9);
  EXPECT_NEAR(WindowDressing::raise(3), 0.62 * 34, 1e-9);
}

TEST_F(GarlandFrostTest, NearTheScreenTopTheGarlandMovesDown) {
  // The visible top is y 976 (a 24-point bar): a window whose top is 10 points under it.
  addWindow(3, QRectF(200, 34, 600, 400));
  readBoth();
  const auto& swag = *garland->swags().at(3);
  const double u = 44, Y = 966;
  const double top = Y - (Y + 0.94 * u - 976);
  EXPECT_NEAR(swag.along.panel->frame().y(), top - 0.16 * u, 1e-9);
  EXPECT_NEAR(swag.along.panel->frame().bottom(), 976 - 0.1 * u, 1e-9);
  EXPECT_NEAR(swag.snowRaise, std::max(0.0, top + 0.62 * u - Y), 1e-9);
  EXPECT_LT(swag.snowRaise, 0.62 * u);
}

TEST_F(GarlandFrostTest, BowsOffHidesOnlyTheBows) {
  addWindow(3, QRectF(200, 300, 600, 400));
  store->garlandEnds.set(false);
  readBoth();
  const auto& swag = *garland->swags().at(3);
  EXPECT_TRUE(swag.leftBow->isHidden());
  EXPECT_TRUE(swag.rightBow->isHidden());
  EXPECT_FALSE(swag.leftEnd->isHidden());
  EXPECT_FALSE(swag.rightEnd->isHidden());
}

TEST_F(GarlandFrostTest, EndsSwingAgainstASidewaysPushAndSettleToZero) {
  auto& w = addWindow(3, QRectF(200, 300, 600, 400));
  moveTo({1500, 50});
  garland->start();
  run(0.2);
  // A quick push to the right without a button: the ends lag to the left.
  for (int i = 0; i < 10; ++i) {
    windows.windows.front().bounds.translate(20, 0);
    WindowList::resetForTesting();
    run(1.0 / 60);
  }
  (void)w;
  const auto& swag = *garland->swags().at(3);
  EXPECT_LT(swag.angle, 0);
  EXPECT_GE(swag.angle, -0.45);
  // Gliding, the corners have stepped out whole: the swing goes on without being drawn,
  // and is drawn as it stands once they fade back in.
  ASSERT_EQ(swag.left.panel->alpha(), 0);
  const double drawn = swag.drawnAngle;
  run(1.0 / 15);
  EXPECT_NE(swag.angle, drawn);
  EXPECT_EQ(swag.drawnAngle, drawn);
  run(0.25);
  ASSERT_GT(swag.left.panel->alpha(), 0);
  EXPECT_LT(std::abs(swag.angle - swag.drawnAngle) * garland->endSize().height(), 0.3);
  run(15);
  EXPECT_EQ(swag.angle, 0);
  EXPECT_EQ(swag.spin, 0);
  // The pointer brushing the left end to the right nudges it that way; not with a button held.
  const double endX = swag.window.left() - 0.5 * garland->endSize().width();
  const double y = swag.window.bottom() - 40;
  events.buttons = Events::leftButton;
  for (double dx : {-10, 10}) {
    moveTo({endX + dx, y});
    run(0.25);
  }
  EXPECT_EQ(swag.angle, 0);
  events.buttons = 0;
  moveTo({endX - 40, y});
  run(0.25);
  moveTo({endX + 10, y});
  run(0.02);
  EXPECT_GT(swag.angle, 0);
}

TEST_F(GarlandFrostTest, OnlyAMovingPointerNearTheSwagOrPaneKeepsItsStepsFast) {
  addWindow(3, QRectF(200, 300, 600, 400));
  const QPointF beside(150, 680);  // by the garland's left end and the pane's top left, y up
  struct Case {
    std::function<void()> start;
    double fast;  // the garland's swing and the melt hole are drawn 60 times a second
  };
  const Case cases[] = {{[&] { garland->start(); }, 1.0 / 60}, {[&] { frost->start(); }, 1.0 / 60}};
  for (const Case& c : cases) {
    garland->stop();
    frost->stop();
    moveTo(beside);
    c.start();
    run(6);
    const FrameClock& clock = FrameClock::shared();
    EXPECT_GT(clock.every(), c.fast) << "resting beside it";
    moveTo(beside + QPointF(0, 4));
    run(1.0 / 60);
    EXPECT_DOUBLE_EQ(clock.every(), c.fast) << "moving beside it";
    run(6);
    moveTo({1500, 50});
    run(1.0 / 60);
    EXPECT_GT(clock.every(), c.fast) << "moving far away";
  }
}

// The bulbs of every swag step together, out of step with their neighbours, through a
// 2.2 s twinkle from full to a quarter and back; a band draws once a step, in the very
// tick that takes the step, and not between steps.
TEST_F(GarlandFrostTest, LightsOfEverySwagTwinkleInStepsTogether) {
  store->garlandWindows.set(BowWindows::all);
  addWindow(3, QRectF(100, 500, 500, 300));
  moveTo({1500, 990});
  garland->start();
  run(0.1);
  addWindow(4, QRectF(700, 100, 600, 300));  // dressed a little later, in step all the same
  run(5);                                    // past the fast steps' grace: at rest
  const auto& a = *garland->swags().at(3);
  const auto& b = *garland->swags().at(4);
  auto& band = fake::FakePanel::of(a.along.panel->window());
  const auto shine = [](const Layer& row, int k) { return row.sublayers().at(static_cast<std::size_t>(k))->opacity(); };
  std::vector<double> first;  // row A's first bulb, step by step
  int draws = 0, steps = 0, neighbours = 0;
  for (int ms = 0; ms < 4400; ++ms) {  // two whole twinkles, in millisecond moves
    const int displays = band.displays;
    const double before = shine(*a.lightsA, 0), second = shine(*a.lightsA, 1);
    RunLoop::advance(0.001);
    const bool drawn = band.displays > displays;
    const bool stepped = shine(*a.lightsA, 0) != before || shine(*a.lightsA, 1) != second;
    draws += drawn;
    steps += stepped;
    ASSERT_EQ(drawn, stepped) << "at " << ms << " ms";
    for (int k : {0, 1, 3}) {
      ASSERT_EQ(shine(*a.lightsA, k), shine(*b.lightsA, k)) << k;
      ASSERT_EQ(shine(*a.lightsB, k), shine(*b.lightsB, k)) << k;
    }
    if (stepped) {
      first.push_back(shine(*a.lightsA, 0));
      neighbours += shine(*a.lightsA, 0) != shine(*a.lightsA, 1);
      EXPECT_GE(shine(*a.lightsA, 0), 0.25);
      EXPECT_LE(shine(*a.lightsA, 0), 1.0);
    }
  }
  EXPECT_GE(steps, 21);
  EXPECT_LE(steps, 22);
  EXPECT_EQ(draws, steps);
  EXPECT_GT(neighbours, steps / 2);
  const int period = static_cast<int>(std::lround(2.2 / GarlandController::kTwinkleStep));
  for (std::size_t i = 0; i + static_cast<std::size_t>(period) < first.size(); ++i)
    EXPECT_DOUBLE_EQ(first[i], first[i + static_cast<std::size_t>(period)]) << i;
  EXPECT_DOUBLE_EQ(*std::max_element(first.begin(), first.end()), 1.0);
  EXPECT_LT(*std::min_element(first.begin(), first.end()), 0.3);
}

// Snow settles on the band, and melts from it, by the clock: as fast at rest, when the
// steps are five a second, as in the quick steps after the garland starts.
TEST_F(GarlandFrostTest, DustSettlesAndMeltsByTheClock) {
  store->opened.set({Day::snow, Day::garland});
  addWindow(3, QRectF(200, 300, 600, 400));
  moveTo({1500, 990});
  garland->start();
  const auto& swag = *garland->swags().at(3);
  run(14);  // four seconds of quick steps, then at rest
  ASSERT_GT(FrameClock::shared().every(), 0.1);
  EXPECT_NEAR(swag.dust, 14.0 / 70, 0.01);  // full in 70 s at the medium depth
  store->opened.set({Day::garland});
  run(1.2);
  EXPECT_NEAR(swag.dust, 14.0 / 70 - 1.2 / 12, 0.01);  // gone in 12 s without snow
}

// A gliding window's frost steps out and fades back once the glide ends, while the window
// list, read again, stays the same.
TEST_F(GarlandFrostTest, FrostFadesBackAfterAGlideWithoutTheListChanging) {
  addWindow(3, QRectF(200, 300, 600, 400));
  moveTo({1500, 990});
  frost->start();
  run(0.5);
  const auto& pane = *frost->panes().at(3);
  ASSERT_GT(pane.panel->alpha(), 0);
  for (int i = 0; i < 30; ++i) {
    windows.windows.front().bounds.translate(10, 0);
    WindowList::resetForTesting();
    run(1.0 / 60);
  }
  EXPECT_TRUE(pane.panel->steppedOut);
  // Its pane stepped out, the glide needs no more steps than the window list has readings.
  EXPECT_DOUBLE_EQ(FrameClock::shared().every(), 1.0 / 30);
  run(0.5);
  EXPECT_FALSE(pane.panel->steppedOut);
  EXPECT_GT(pane.panel->alpha(), 0);
}

TEST_F(GarlandFrostTest, FrostCornersAndBandsByAmount) {
  addWindow(3, QRectF(200, 300, 300, 200));
  readBoth();
  const auto& pane = *frost->panes().at(3);
  EXPECT_NEAR(pane.corners[1]->bounds().width(), 84, 1e-9);
  EXPECT_NEAR(pane.corners[0]->bounds().width(), 50.4, 1e-9);
  EXPECT_FALSE(pane.strips[0]->isHidden());
  EXPECT_DOUBLE_EQ(pane.strips[0]->bounds().height(), 30);
  EXPECT_EQ(pane.runs[0]->instanceCount(), 4);
  store->frostAmount.set(FrostAmount::light);
  readBoth();
  for (const auto& strip : pane.strips) EXPECT_TRUE(strip->isHidden());
  windows.windows.front().bounds = QRectF(0, 0, 2000, 1200);
  store->frostAmount.set(FrostAmount::heavy);
  readBoth();
  EXPECT_DOUBLE_EQ(pane.corners[3]->bounds().width(), 220);
  EXPECT_DOUBLE_EQ(pane.corners[0]->bounds().width(), 132);
  EXPECT_DOUBLE_EQ(pane.strips[2]->bounds().height(), 48);
}

TEST_F(GarlandFrostTest, MeltHoleFollowsThePointerWithinItsReach) {
  addWindow(3, QRectF(200, 300, 600, 400));  // screen frame x 200..800, y 300..700
  frost->start();
  const auto& pane = *frost->panes().at(3);
  struct Case {
    QPointF pointer;
    bool melts;
    bool open;
  };
  const Case cases[] = {
      {{500, 500}, true, true}, {{110, 500}, true, true}, {{104, 500}, true, false}, {{500, 500}, false, false}};
  for (const Case& c : cases) {
    store->frostMelts.set(c.melts);
    moveTo(c.pointer);
    frost->meltUnderPointer();
    EXPECT_EQ(pane.meltedAt.has_value(), c.open) << c.pointer.x();
    if (c.open) {
      EXPECT_EQ(*pane.meltedAt, c.pointer - QPointF(200, 300));
    }
  }
}

TEST_F(GarlandFrostTest, FogComesWhenIdleIsWipedAndClearsOnInput) {
  addWindow(3, QRectF(200, 300, 300, 200));
  store->frostFog.set(FrostFog::halfMinute);
  moveTo({1500, 50});
  frost->start();
  events.idle = 29;
  run(0.5);
  EXPECT_FALSE(frost->fogged());
  EXPECT_FALSE(events.isWatchingKeys());  // keys are no business of the frost until the fog is up
  events.idle = 30;
  run(0.5);
  ASSERT_TRUE(frost->fogged());
  const auto& pane = *frost->panes().at(3);
  EXPECT_EQ(pane.seeds.size(), 10u);
  ASSERT_TRUE(pane.wiped);
  EXPECT_EQ(pane.wiped->size(), QSize(150, 100));
  // The pointer wipes a cleared trail; motion alone does not clear the fog.
  moveTo({300, 600});
  run(0.1);
  moveTo({340, 600});
  events.idle = 0;
  run(1.0 / 60);
  events.idle = 5;
  run(0.1);
  ASSERT_TRUE(frost->fogged());
  EXPECT_TRUE(pane.drawnOn);
  EXPECT_EQ(qAlpha(pane.wiped->pixel(60, 50)), 0);
  EXPECT_EQ(qAlpha(pane.wiped->pixel(5, 5)), 255);
  // A second trail near the top; grown in full, the fog shows everywhere but along the trails.
  moveTo({300, 675});
  run(0.1);
  moveTo({340, 675});
  run(0.1);
  events.idle = 5;
  run(21);
  ASSERT_TRUE(frost->fogged());
  const QImage shown = renderImage(*pane.root, 1);
  for (const QPoint trail : {QPoint(120, 100), QPoint(120, 25)}) EXPECT_EQ(qAlpha(shown.pixel(trail)), 0) << trail.y();
  for (const QPoint fog : {QPoint(150, 150), QPoint(120, 80), QPoint(200, 130)})
    EXPECT_GT(qAlpha(shown.pixel(fog)), 0) << fog.y();
  // Shift alone is input but no key press: the fog stays. A key pressed while the
  // pointer moves clears it.
  EXPECT_TRUE(events.isWatchingKeys());
  run(0.6);
  events.idle = 0.2;
  run(0.3);
  ASSERT_TRUE(frost->fogged());
  moveTo({345, 640});
  events.idle = 0;
  events.pressKey();
  run(1.0 / 60);
  EXPECT_FALSE(frost->fogged());
  EXPECT_FALSE(events.isWatchingKeys());
  // Faded away, the fog keeps no bitmaps.
  EXPECT_FALSE(pane.fogCells.empty());
  events.idle = 1;
  run(3);
  EXPECT_TRUE(pane.fogCells.empty());
  EXPECT_TRUE(pane.fogTexture.isNull());
}

TEST_F(GarlandFrostTest, FogClearsOnAButtonAndWhenSetToNever) {
  addWindow(3, QRectF(200, 300, 300, 200));
  store->frostFog.set(FrostFog::minute);
  events.idle = 61;
  frost->start();
  run(0.3);
  ASSERT_TRUE(frost->fogged());
  events.buttons = Events::leftButton;
  run(0.1);
  EXPECT_FALSE(frost->fogged());
  events.buttons = 0;
  run(0.3);
  ASSERT_TRUE(frost->fogged());
  store->frostFog.set(FrostFog::off);
  run(0.1);
  EXPECT_FALSE(frost->fogged());
  EXPECT_EQ(frost->panes().at(3)->fogHolder->opacity(), 0);
}

}  // namespace bk::test

namespace bk::test {

TEST_F(GarlandFrostTest, MeltHoleClearsTheRenderedFrost) {
  addWindow(3, QRectF(200, 300, 600, 400));  // screen frame x 200..800, y 300..700
  frost->start();
  const auto& pane = *frost->panes().at(3);
  // A point on the top band, 5 points under the window's top edge.
  const QPoint probe(300, 5);
  const int whole = qAlpha(renderImage(*pane.root, 1).pixel(probe));
  ASSERT_GT(whole, 40);
  moveTo({500, 695});
  frost->meltUnderPointer();
  EXPECT_LT(qAlpha(renderImage(*pane.root, 1).pixel(probe)), whole / 4);
  store->frostMelts.set(false);
  frost->meltUnderPointer();
  EXPECT_EQ(qAlpha(renderImage(*pane.root, 1).pixel(probe)), whole);
}

TEST_F(GarlandFrostTest, PaneRepaintsOnlyAroundTheHoleAndNotWhenItsWindowMoves) {
  addWindow(3, QRectF(200, 200, 1200, 800));  // screen frame x 200..1400, y 0..800
  frost->start();
  const auto& pane = *frost->panes().at(3);
  LayerHost host(pane.panel->frame().size(), 1);
  host.setRootLayer(pane.root);
  host.update();
  const double whole = 1200.0 * 800;
  // The hole opens, then moves along the top band: each time only cells near it change.
  for (const QPointF at : {QPointF(500, 790), QPointF(530, 780), QPointF(1300, 700)}) {
    moveTo(at);
    frost->meltUnderPointer();
    host.update();
    EXPECT_GT(host.lastPaintedArea(), 0) << at.x();
    EXPECT_LT(host.lastPaintedArea(), 0.15 * whole) << at.x();
  }
  // Its window moves: the pane moves with it and shows the same cells.
  moveTo({1500, 990});
  frost->meltUnderPointer();
  host.update();
  const auto first = pane.cells.front().layer->contents().cacheKey();
  windows.windows.front().bounds.translate(-150, 40);
  WindowList::resetForTesting();
  frost->readWindows();
  EXPECT_EQ(pane.panel->frame(), QRectF(50, -40, 1200, 800));
  EXPECT_EQ(pane.cells.front().layer->contents().cacheKey(), first);
  EXPECT_EQ(host.update().isEmpty(), true);
  // A new size draws the frost again.
  windows.windows.front().bounds.setWidth(900);
  WindowList::resetForTesting();
  frost->readWindows();
  EXPECT_NE(pane.cells.front().layer->contents().cacheKey(), first);
}

}  // namespace bk::test
