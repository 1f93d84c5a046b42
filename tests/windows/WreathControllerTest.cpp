/*
 * Checks hanging wreaths from their first placement through being dropped on windows, following
 * them, swinging, gathering snow and hosting the robin. Most tests build controllers with
 * makeWreaths(), change the store or the faked window list, and let refreshAll() or run() carry
 * the change into the panels. A wreath either stands on the desktop at a saved hook point or hangs
 * on a window, saved as an owner name and an offset. Window bounds run y down on a 1000-point
 * screen while hooks and panels run y up, so a window edge at 300 means a hook at 700.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "WreathFixture.h"
#include "platform/Clock.h"
#include "platform/Notifications.h"
#include "platform/RunLoop.h"
#include "platform/WindowLevel.h"
#include "platform/layers/Layer.h"
#include "platform/layers/LayerHost.h"
#include "runtime/DecorationPanel.h"
#include "runtime/MovablePiece.h"

namespace bk {
namespace {

using test::WreathTest;

fake::FakePanel& fakeOf(WreathController& w) { return fake::FakePanel::of(w.panel()->window()); }

// The hook's rect of hanging wreath and ribbon, as the clear-spot scan sees it.
QRectF hangingRect(const WreathController& w) {
  // For d = 170 and a hook at (170, 964) this is x 85 to 255 and y 746.4 to 964: half a diameter
  // to each side, and all of it below the hook because y runs up.
  const double d = w.d();
  return {w.hook().x() - d / 2, w.hook().y() - 1.28 * d, d, 1.28 * d};
}

TEST_F(WreathTest, CountShowsWreathsAtTheFirstFreeSpotsWithoutOverlap) {
  makeWreaths();
  store->wreathCount.set(2);
  refreshAll();
  EXPECT_TRUE(wreaths[1]->isRunning());
  EXPECT_FALSE(wreaths[2]->isRunning());
  EXPECT_FALSE(wreaths[2]->panel()->isVisible());
  // One diameter in from the left, 12 below the visible top; the next 1.5 D further right.
  EXPECT_EQ(wreaths[0]->hook(), QPointF(170, 964));
  EXPECT_EQ(wreaths[1]->hook(), QPointF(425, 964));
  store->wreathCount.set(3);
  refreshAll();
  ASSERT_TRUE(wreaths[2]->isRunning());
  EXPECT_TRUE(wreaths[2]->panel()->isVisible());
  for (int a = 0; a < 3; ++a)
    for (int b = a + 1; b < 3; ++b)
      EXPECT_FALSE(hangingRect(*wreaths[a]).intersects(hangingRect(*wreaths[b]))) << a << b;
  // Each new place is saved, and the panel's pivot sits on the hook.
  EXPECT_EQ(QPointF(store->slot(2).hookX, store->slot(2).hookY), wreaths[2]->hook());
  const QRectF f = wreaths[2]->panel()->frame();
  EXPECT_EQ(QPointF(f.x() + f.width() / 2, f.y() + f.height() - 8), wreaths[2]->hook());
  // Lowering the count hides the wreath again.
  store->wreathCount.set(2);
  refreshAll();
  EXPECT_FALSE(wreaths[2]->panel()->isVisible());
}

TEST_F(WreathTest, FirstSpotsLeaveTheDesktopPiecesFree) {
  // A calendar standing at the top-left, where the first wreath would go.
  const auto calendar = DecorationPanel::make(QRectF(0, 700, 300, 300), false, WindowLevel::normal);
  // The calendar fills x 0 to 300 and y 700 to 1000, across the 85 to 255 of the usual first spot,
  // so the wreath has to start further along. The piece is a named local so that it lives until
  // the test ends.
  const MovablePiece standing(*calendar, 0, [](const QRectF&) {});
  calendar->orderFront();
  makeWreaths();
  refreshAll();
  EXPECT_FALSE(hangingRect(*wreaths[0]).intersects(calendar->frame()));
  EXPECT_GT(wreaths[0]->hook().y(), 900);  // still along the top
}

TEST_F(WreathTest, SavedPlacesComeBackAndOutOfReachPointsAreIgnored) {
  struct Case {
    QPointF saved;
    QPointF expected;
  } cases[] = {
      {{800, 500}, {800, 500}},
      {{5000, 500}, {170, 964}},  // on no screen
      {{0, 0}, {170, 964}},       // none saved
  };
  for (const auto& c : cases) {
    store->wreathHookX.set(c.saved.x());
    store->wreathHookY.set(c.saved.y());
    // Each case makes a new controller because the saved point is read when one is built. A saved
    // (0, 0) counts as no place at all, so it leads to the first free spot just as a point off
    // every screen does.
    WreathController w(*store, 0, 0);
    EXPECT_EQ(w.hook(), c.expected) << c.saved.x();
  }
}

TEST_F(WreathTest, CopiesShowOnlyDesktopWreathsAndTakeNoClicks) {
  defaults->set("decorationDisplay", std::string("every"));
  screens.set({screen("main", {0, 0, 1600, 1000}, 60), screen("side", {1600, 0, 1200, 800}, 0)});
  makeWreaths(0);
  makeWreaths(1);
  refreshAll();
  WreathController& copy = *wreaths[4];
  EXPECT_TRUE(copy.isRunning());
  EXPECT_TRUE(copy.panel()->ignoresMouseEvents());
  EXPECT_FALSE(wreaths[0]->panel()->ignoresMouseEvents());
  addWindow(50, "xterm", {400, 300, 600, 400});
  dropAt(*wreaths[0], {700, 1000 - 300});
  ASSERT_EQ(store->wreathOwner(), "xterm");
  refreshAll();
  EXPECT_FALSE(copy.isRunning());
  EXPECT_FALSE(copy.panel()->isVisible());
  EXPECT_TRUE(copy.panel()->ignoresMouseEvents());
}

// Drops around a window whose top edge is at y 300 (window list), 400 to 1000 wide.
TEST_F(WreathTest, DropHangsInsideTheMarginsAndTolerance) {
  // The window spans x 400 to 1000. A hook must be more than 16 points in from either side (416
  // fails, 417 hangs) and less than 30 points from the top edge (330 fails, 329.5 hangs). A
  // garland's rise shifts that edge up: with 20 it is at y 280, so 251 and 309 hang while 250 and
  // 310 do not.
  struct Case {
    double x, y;  // the hook, in window-list coordinates
    double raise;
    bool hangs;
  } cases[] = {
      {416, 300, 0, false},  {417, 300, 0, true},  {984, 300, 0, false},  {983, 300, 0, true}, {700, 330, 0, false},
      {700, 329.5, 0, true}, {700, 270, 0, false}, {700, 270.5, 0, true}, {700, 300, 0, true}, {700, 250, 20, false},
      {700, 251, 20, true},  {700, 309, 20, true}, {700, 310, 20, false},
  };
  makeWreaths();
  addWindow(50, "xterm", {400, 300, 600, 400});
  WreathController& w = *wreaths[0];
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " raise " << c.raise);
    WindowDressing::setGarlandRise(50, c.raise);
    dropAt(w, {c.x, 1000 - c.y});
    EXPECT_EQ(w.hostWindow().has_value(), c.hangs);
    if (c.hangs) {
      EXPECT_EQ(store->wreathOwner(), "xterm");
      // Drops are accepted a little outside the resting range: one at x 417 is 17 points in and is
      // moved to offset 20.
      EXPECT_GE(store->wreathOffset(), 20);
      EXPECT_LE(store->wreathOffset(), 580);
      EXPECT_EQ(w.hook(), QPointF(400 + store->wreathOffset(), 1000 - 300 + c.raise));
    } else {
      EXPECT_EQ(store->wreathOwner(), "");
      EXPECT_EQ(QPointF(store->wreathHookX(), store->wreathHookY()), w.hook());
    }
  }
}

TEST_F(WreathTest, AWindowBehindTakesWhatTheFrontOneRefuses) {
  makeWreaths();
  addWindow(51, "gedit", {300, 300, 900, 500});  // behind
  addWindow(50, "xterm", {400, 300, 600, 400});  // in front
  // This is 10 points inside the front window, short of its margin, but 110 inside the back one.
  // Both top edges are at y 300, so the height does not decide.
  dropAt(*wreaths[0], {410, 700});               // inside the back window's margins only
  EXPECT_EQ(wreaths[0]->hostWindow(), 51u);
  EXPECT_EQ(store->wreathOwner(), "gedit");
  // Windows that cannot take a wreath: too small, another layer, not main.
  for (auto [number, bounds, layer, owner] : {std::tuple{60u, QRectF(100, 600, 120, 200), 0, QString("a")},
                                              std::tuple{61u, QRectF(100, 600, 400, 200), 3, QString("b")}}) {
    bk::WindowInfo info;
    info.number = number;
    info.pid = 7;
    info.bounds = bounds;
    info.layer = layer;
    info.owner = owner;
    windows.windows.insert(windows.windows.begin(), info);
  }
  windows.hintsByNumber[63] = MainWindowHints{MainWindowHints::Type::dialog};
  addWindow(63, "dialog", {100, 600, 400, 200});
  for (const auto& w : wreaths[0]->windowsOnScreen()) EXPECT_LT(w.id, 60u);
  // A window whose application says no name takes one all the same, with an empty owner.
  addWindow(64, "", {100, 100, 400, 300});
  const auto kept = wreaths[0]->windowsOnScreen();
  const auto unnamed = std::find_if(kept.begin(), kept.end(), [](const auto& w) { return w.id == 64; });
  ASSERT_NE(unnamed, kept.end());
  EXPECT_TRUE(unnamed->owner.isEmpty());
}

TEST_F(WreathTest, AttachKeepsTheHookTwentyPointsInside) {
  makeWreaths();
  // The offset is x minus the window's left edge, held between 20 and the width less 20: 595
  // becomes 580 and 5 becomes 20. In a window 30 wide the upper bound falls to 10, under the lower
  // one, and the lower one wins.
  struct Case {
    QRectF bounds;
    double x;
    double offset;
  } cases[] = {{{400, 300, 600, 400}, 995, 580}, {{400, 300, 600, 400}, 405, 20}, {{400, 300, 30, 400}, 420, 20}};
  for (const auto& c : cases) {
    wreaths[0]->attach({50, "xterm", c.bounds}, c.x, std::nullopt);
    EXPECT_EQ(wreaths[0]->hostOffset(), c.offset);
  }
}

TEST_F(WreathTest, HungWreathFollowsHidesAndIsFreedWhereItHung) {
  makeWreaths();
  refreshAll();
  addWindow(50, "xterm", {400, 300, 600, 400});
  dropAt(*wreaths[0], {700, 700});
  WreathController& w = *wreaths[0];
  ASSERT_EQ(w.hostWindow(), 50u);
  EXPECT_EQ(w.panel()->level(), WindowLevel::normal);
  // The window moves: the hook rides along at the same offset.
  windows.windows[0].bounds.moveTo(200, 100);
  // The fake list was changed in place; the reset makes the next reading take up the new bounds.
  WindowList::resetForTesting();
  run(1);
  EXPECT_EQ(w.hook(), QPointF(200 + 300, 1000 - 100));
  // Minimised (described but not listed): hidden, still attached.
  const bk::WindowInfo kept = windows.windows[0];
  windows.windows.clear();
  // Windows in offScreen still exist though they are not listed, which is what tells a minimised
  // window from a closed one. Here the wreath hides and keeps its host; after removeWindow() below
  // it is freed instead.
  source.offScreen = {kept};
  WindowList::resetForTesting();
  run(0.5);
  EXPECT_FALSE(w.panel()->isVisible());
  EXPECT_EQ(w.hostWindow(), 50u);
  source.offScreen.clear();
  windows.windows = {kept};
  WindowList::resetForTesting();
  run(0.5);
  EXPECT_TRUE(w.panel()->isVisible());
  // Closed: the wreath stays where it hung, on the desktop, and that point is saved.
  const QPointF hung = w.hook();
  removeWindow(50);
  run(0.5);
  EXPECT_FALSE(w.hostWindow());
  EXPECT_EQ(w.hook(), hung);
  EXPECT_TRUE(w.panel()->isVisible());
  EXPECT_EQ(store->wreathOwner(), "");
  EXPECT_EQ(QPointF(store->wreathHookX(), store->wreathHookY()), hung);
  EXPECT_EQ(w.panel()->level(), WreathController::desktopLevel());
}

TEST_F(WreathTest, RelaunchFindsTheFrontWindowOfItsApplication) {
  store->wreathOwner.set("xterm");
  store->wreathOffset.set(120);
  addWindow(50, "xterm", {100, 100, 500, 400});
  addWindow(51, "xterm", {600, 200, 500, 400});  // in front
  // The store keeps an application name and an offset but no window number, so the constructor
  // takes the frontmost match: x is 600 + 120 = 720 and the top is 1000 - 200 = 800.
  WreathController w(*store, 0, 0);
  EXPECT_EQ(w.hostWindow(), 51u);
  EXPECT_EQ(w.hook(), QPointF(720, 800));
  // Without the application the wreath stands at its saved point, keeping the owner.
  windows.windows.clear();
  WindowList::resetForTesting();
  store->wreathHookX.set(300);
  store->wreathHookY.set(500);
  WreathController later(*store, 0, 0);
  EXPECT_FALSE(later.hostWindow());
  EXPECT_EQ(later.hook(), QPointF(300, 500));
  EXPECT_EQ(store->wreathOwner(), "xterm");
}

TEST_F(WreathTest, WreathsStackOnTheirWindowInIndexOrder) {
  store->wreathCount.set(3);
  makeWreaths();
  refreshAll();
  addWindow(50, "xterm", {400, 300, 800, 400});
  WindowDressing::put(WindowDressing::Dress::garland, 50, 777);  // a garland's topmost panel on that window
  dropAt(*wreaths[0], {600, 700});
  dropAt(*wreaths[2], {900, 700});
  ASSERT_EQ(wreaths[2]->hostWindow(), 50u);
  refreshAll();
  EXPECT_EQ(fakeOf(*wreaths[0]).orderedAgainst, 777u);
  EXPECT_EQ(fakeOf(*wreaths[2]).orderedAgainst, wreaths[0]->panel()->windowNumber());
  // The registry names one wreath panel for the window, the topmost, so the entry has to be handed
  // down when that wreath leaves.
  EXPECT_EQ(WindowDressing::on(WindowDressing::Dress::wreath).at(50), wreaths[2]->panel()->windowNumber());
  // Taken off its window, wreath 2 leaves the registry to wreath 0.
  WreathController::postTakeDown(2);
  EXPECT_FALSE(wreaths[2]->hostWindow());
  EXPECT_EQ(WindowDressing::on(WindowDressing::Dress::wreath).at(50), wreaths[0]->panel()->windowNumber());
  dropAt(*wreaths[2], {900, 700});
  // Wreath 0 gone: wreath 2 goes straight above the garland.
  wreaths[0].reset();
  // No refresh is called here: wreath 2 restacks itself as time runs, once the controller of
  // wreath 0 is gone.
  run(1);
  EXPECT_EQ(fakeOf(*wreaths[2]).orderedAgainst, 777u);
  EXPECT_EQ(WindowDressing::on(WindowDressing::Dress::wreath).at(50), wreaths[2]->panel()->windowNumber());
}

TEST_F(WreathTest, TakeDownFreesOnlyTheNamedHungWreath) {
  store->wreathCount.set(2);
  makeWreaths();
  refreshAll();
  addWindow(50, "xterm", {400, 300, 800, 400});
  dropAt(*wreaths[0], {600, 700});
  dropAt(*wreaths[1], {900, 700});
  const QPointF hung = wreaths[1]->hook();
  WreathController::postTakeDown(1);
  EXPECT_EQ(wreaths[0]->hostWindow(), 50u);
  EXPECT_FALSE(wreaths[1]->hostWindow());
  EXPECT_EQ(wreaths[1]->hook(), hung);
  EXPECT_EQ(store->slot(1).owner, "");
  EXPECT_EQ(QPointF(store->slot(1).hookX, store->slot(1).hookY), hung);
  EXPECT_EQ(wreaths[1]->panel()->level(), WreathController::desktopLevel());
}

TEST_F(WreathTest, EvenlyShrunkWindowsPutTheWreathInTheStrip) {
  makeWreaths();
  refreshAll();
  WreathController& w = *wreaths[0];
  w.attach({50, "xterm", {400, 300, 600, 400}}, 700, std::nullopt);
  ASSERT_TRUE(w.panel()->window().inputRegion());
  EXPECT_FALSE(w.panel()->window().inputRegion()->empty());
  // The rows depend on their order, since each size is judged against the full size known so far.
  // 300 by 400 changes one side and so becomes the new full size, of which 255 by 340 is 85 % both
  // ways. The shrink is 0.4 * width / 170: a width of 255 gives 0.6, while 60 would give about
  // 0.14 but stops at 0.3.
  struct Case {
    QSizeF size;
    bool strip;
    double shrink;
  } cases[] = {
      {{360, 240}, true, 0.4 * 360 / 170},  // 60 % both ways
      {{600, 400}, false, 1},
      {{300, 400}, false, 1},   // narrower only: the new full size
      {{255, 340}, true, 0.6},  // 85 % of that, evenly
      {{300, 400}, false, 1},
      {{60, 40}, true, 0.3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size.width());
    w.followSize(QRectF(QPointF(400, 300), c.size));
    EXPECT_EQ(w.inStrip(), c.strip);
    EXPECT_NEAR(w.shrink(), c.shrink, 0.006);
    EXPECT_EQ(w.panel()->window().inputRegion()->empty(), c.strip);
  }
  // In the strip it cannot be grabbed.
  w.followSize(QRectF(400, 300, 180, 120));
  w.beginDrag(w.hook());
  EXPECT_FALSE(w.dragging());
}

TEST_F(WreathTest, ClicksLandOnTheRingOnly) {
  makeWreaths();
  refreshAll();
  WreathController& w = *wreaths[0];
  const QRectF frame = w.panel()->frame();
  const double d = w.d();
  // Ring centre in panel coordinates, y down, and y up.
  const QPointF down(frame.width() / 2, 8 + 0.61 * d);
  const QPointF up(frame.width() / 2, frame.height() - down.y());
  std::vector<QRect> rects = *w.panel()->window().inputRegion();
  const auto takes = [&](QPointF p) {
    return std::any_of(rects.begin(), rects.end(), [&](const QRect& r) { return r.contains(p.toPoint()); });
  };
  // Offsets from the ring's centre, y down. The centre is the open middle, 0.3 d and 0.45 d fall
  // on the ring, and 0.55 d is past it. At d = 170 the centre is 111.7 points under the panel's
  // top edge, so 0.7 d upwards, 119 points, even leaves the panel.
  struct Case {
    double dx, dy;
    bool ring;
  } cases[] = {{0, 0, false}, {0.3 * d, 0, true}, {0, -0.45 * d, true}, {0.55 * d, 0, false}, {0, -0.7 * d, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
    EXPECT_EQ(takes(down + QPointF(c.dx, c.dy)), c.ring);
    // isOnWreath() takes y up and the input region y down, so dy changes sign. The two must agree,
    // or the panel would take clicks at places the controller does not count as wreath.
    EXPECT_EQ(w.isOnWreath(up + QPointF(c.dx, -c.dy)), c.ring);
  }
  // A press off the ring starts no drag; one on it does, lifting the panel.
  auto& panel = w.panel()->window();
  // The ring's centre is inside the panel but in the open middle. The event is sent straight to
  // the panel, past the input region, so the controller has to refuse it by its own check.
  panel.mouse.send({Panel::MouseEvent::Type::down, 1, up, frame.topLeft() + up});
  EXPECT_FALSE(w.dragging());
  const QPointF onRing = up + QPointF(0.35 * d, 0);
  panel.mouse.send({Panel::MouseEvent::Type::down, 1, onRing, frame.topLeft() + onRing});
  EXPECT_TRUE(w.dragging());
  EXPECT_EQ(w.panel()->level(), WindowLevel::floating);
  panel.mouse.send({Panel::MouseEvent::Type::up, 1, onRing, frame.topLeft() + onRing});
  EXPECT_FALSE(w.dragging());
  EXPECT_EQ(w.panel()->level(), WreathController::desktopLevel());
}

// A swing steps at every tick of a 60-a-second clock: at 30 its rim moves in visible steps.
TEST_F(WreathTest, ASwingStepsSixtyTimesASecond) {
  makeWreaths();
  refreshAll();
  WreathController& w = *wreaths[0];
  w.push(3);
  int steps = 0;
  double angle = w.angle();
  for (int i = 0; i < 30; ++i) {
    RunLoop::advance(1.0 / 60);
    steps += w.angle() != angle;
    angle = w.angle();
  }
  // Stepping 30 times a second would change the angle in about 15 of these 30 ticks. One tick is
  // allowed to bring no change.
  EXPECT_GE(steps, 29);
}

// A swinging wreath takes clicks on its ring as drawn, not on the ring at rest.
TEST_F(WreathTest, ClicksFollowTheRingAsItSwings) {
  makeWreaths();
  refreshAll();
  WreathController& w = *wreaths[0];
  w.push(3);  // a shove, as from the window it hangs on
  // Waits at most two seconds for the swing to reach 0.3. The frame and the region are then read
  // with no step between, so both belong to the same angle.
  for (int i = 0; i < 60 && std::abs(w.angle()) < 0.3; ++i) run(1.0 / 30);
  ASSERT_GE(std::abs(w.angle()), 0.3);
  const QRectF frame = w.panel()->frame();
  const std::vector<QRect> rects = *w.panel()->window().inputRegion();
  const auto takes = [&](QPointF down) {
    return std::any_of(rects.begin(), rects.end(), [&](const QRect& r) { return r.contains(down.toPoint()); });
  };
  // Over the whole panel, where the ring is drawn and where clicks land agree but for its rim.
  int ring = 0, apart = 0;
  for (double y = 0.5; y < frame.height(); y += 2)
    for (double x = 0.5; x < frame.width(); x += 2) {
      const bool drawn = w.isOnWreath({x, frame.height() - y});
      ring += drawn;
      // The region is made of whole-point rectangles, so it can differ from the curved rim; the
      // check below allows that for less than a twentieth of the ring's samples.
      apart += drawn != takes({x, y});
    }
  ASSERT_GT(ring, 100);
  EXPECT_LT(apart, ring / 20) << "of " << ring;
}

TEST_F(WreathTest, DraggedWreathSwingsAgainstTheMotionAndSettlesExactly) {
  makeWreaths();
  refreshAll();
  WreathController& w = *wreaths[0];
  w.beginDrag(w.hook());
  double least = 0;
  QPointF at = w.hook();
  for (int i = 0; i < 15; ++i) {
    at += QPointF(12, 0);
    w.drag(at);
    run(1.0 / 30);
    least = std::min(least, w.angle());
  }
  EXPECT_LT(least, -0.05);  // the wreath trails to the left while pulled right
  w.endDrag();
  double most = 0;
  for (int i = 0; i < 30 * 8; ++i) {
    run(1.0 / 30);
    most = std::max(most, std::abs(w.angle()));
    ASSERT_LE(std::abs(w.angle()), 0.6);
  }
  // These are exact zeros: damping alone would only come near rest, so the swing has to be stopped
  // outright once it is small.
  EXPECT_EQ(w.angle(), 0.0);
  EXPECT_EQ(w.spin(), 0.0);
  EXPECT_GT(most, 0.0);
}

TEST_F(WreathTest, SwingStaysWithinItsClampOnAViolentWindow) {
  makeWreaths();
  refreshAll();
  addWindow(50, "xterm", {400, 300, 600, 400});
  dropAt(*wreaths[0], {700, 700});
  for (int i = 0; i < 90; ++i) {
    windows.windows[0].bounds.moveTo(i % 2 ? 100 : 900, i % 3 ? 100 : 500);
    WindowList::resetForTesting();
    wreaths[0]->push(4);
    run(1.0 / 30);
    ASSERT_LE(std::abs(wreaths[0]->angle()), 0.6);
    ASSERT_LE(std::abs(wreaths[0]->spin()), 4.0);
  }
}

TEST_F(WreathTest, SnowGathersToItsCapAndGoesAtOnce) {
  makeWreaths();
  refreshAll();
  WreathController& w = *wreaths[0];
  run(10);
  EXPECT_EQ(w.snowLevel(), 0);  // no snow decoration
  store->opened.set({Day::snow, Day::wreath});
  store->snowAmount.set(SnowAmount::heavy);
  store->snowDepth.set(SnowDepth::deep);
  run(60);
  // This comes to about 0.062 after one minute. At that rate a full load takes about 16 minutes,
  // so the 20 minutes further down run past it and show that the level stops at 1.
  EXPECT_NEAR(w.snowLevel(), 60.0 * 26 / 14 / 1800, 0.002);
  EXPECT_GT(w.snowDustLayer()->opacity(), 0.5);
  store->snowOnWreath.set(false);
  run(0.5);
  EXPECT_EQ(w.snowLevel(), 0);
  EXPECT_EQ(w.snowDustLayer()->opacity(), 0);
  store->snowOnWreath.set(true);
  run(20 * 60);
  EXPECT_EQ(w.snowLevel(), 1.0);
  EXPECT_EQ(w.snowClumpsLayer()->opacity(), 1.0);
  store->snowDepth.set(SnowDepth::dusting);
  run(0.5);
  // A lower depth cuts the snow already there, from 1 to 0.3125, and does not merely stop it
  // growing.
  EXPECT_EQ(w.snowLevel(), 0.3125);
  Notifications::post("BrambleknotClearSnow");
  // The notification empties the level without a step of the clock. The layers are checked after a
  // further run, which gives them a step to catch up.
  EXPECT_EQ(w.snowLevel(), 0);
  run(0.5);
  EXPECT_EQ(w.snowClumpsLayer()->opacity(), 0);
}

TEST_F(WreathTest, HardSwingSheds) {
  makeWreaths();
  refreshAll();
  store->opened.set({Day::snow, Day::wreath});
  run(300);
  const double before = wreaths[0]->snowLevel();
  ASSERT_GT(before, 0.1);
  // Falling clumps are added as sublayers of the wreath layer, so the count before the shove is
  // the baseline for both their coming and their going.
  const size_t layers = wreaths[0]->wreathLayer()->sublayers().size();
  wreaths[0]->push(4);
  run(0.25);
  EXPECT_LT(wreaths[0]->snowLevel(), before);
  EXPECT_GT(wreaths[0]->wreathLayer()->sublayers().size(), layers);  // falling clumps
  run(2);
  EXPECT_EQ(wreaths[0]->wreathLayer()->sublayers().size(), layers);  // gone when they land
}

TEST_F(WreathTest, OneRobinVisitsOneWreathAndLeavesWhenDisturbed) {
  store->wreathCount.set(2);
  makeWreaths();
  refreshAll();
  // Both visits fall due within 35 s; only one wreath gets the robin.
  bool seen = false;
  for (int i = 0; i < 30 * 40; ++i) {
    run(1.0 / 30);
    int visited = 0;
    // Any state but away counts as a visit, leaving included, so a second wreath may not receive
    // the robin while the first is still losing it.
    for (int k = 0; k < 2; ++k) visited += wreaths[k]->robinState() != WreathController::RobinState::away;
    ASSERT_LE(visited, 1);
    if (visited) seen = true;
    if (wreaths[0]->robinState() == WreathController::RobinState::perched ||
        wreaths[1]->robinState() == WreathController::RobinState::perched)
      break;
  }
  ASSERT_TRUE(seen);
  WreathController& host = *wreaths[wreaths[0]->robinState() == WreathController::RobinState::perched ? 0 : 1];
  ASSERT_EQ(host.robinState(), WreathController::RobinState::perched);
  EXPECT_EQ(WreathController::robinAt, host.index());
  // The pointer over the robin sends it off.
  const double d = host.d();
  // The robin's place is given in the wreath layer's own coordinates. Converting it through the
  // layers takes in any turn of the wreath before the panel's origin is added.
  const QPointF robin = host.wreathLayer()->convertPointTo(QPointF(0.34 * d, 0.86 * d), host.root().get());
  // The position is set without sending pointerMoved, so the wreath's own step has to read it.
  events.pointerAt = host.panel()->frame().topLeft() + robin;
  run(1.0 / 30);
  EXPECT_EQ(host.robinState(), WreathController::RobinState::leaving);
  run(2);
  EXPECT_EQ(host.robinState(), WreathController::RobinState::away);
  EXPECT_NE(WreathController::robinAt, host.index());
  EXPECT_GE(host.robinUntil() - Clock::media(), 115);
}

// The robin perched, hopping, pecking and turning, repaints about itself only, and the wreath
// shows exactly what a fresh drawing makes: the bird is drawn over the wreath's kept bitmap,
// not through it.
TEST_F(WreathTest, APerchedRobinRepaintsAboutItselfAndLooksAsDrawnAfresh) {
  ASSERT_TRUE(robinPerchedOnFirst());
  WreathController& w = *wreaths[0];
  const double scale = 2;
  // The wreath's kept bitmap gets the same two pixels a point as the host and the fresh drawing;
  // at another scale the comparison at the end would measure resampling.
  w.wreathLayer()->setRasterizationScale(scale);
  const QSizeF size = w.panel()->frame().size();
  LayerHost host(size, scale);
  host.setRootLayer(w.root());
  host.update();
  const QRectF bird = w.root()->convertRect(w.robinLayer()->bounds(), w.robinLayer().get());
  // Layers run y up and pixels y down. The bird's bottom() is y plus height, its upper edge on
  // screen, so the height less bottom() gives the first pixel row.
  const QRect birdPixels =
      QRectF(bird.x() * scale, (size.height() - bird.bottom()) * scale, bird.width() * scale, bird.height() * scale)
          .toAlignedRect();
  int painted = 0;
  for (int i = 0; i < 150 && w.robinState() == WreathController::RobinState::perched; ++i) {
    RunLoop::advance(1.0 / 30);
    const QRegion r = host.update();
    if (r.isEmpty()) continue;
    ++painted;
    // About the bird as it turns and pecks: nowhere near the whole wreath.
    const QRect about = r.boundingRect();
    EXPECT_TRUE(about.intersects(birdPixels)) << i;
    EXPECT_LE(about.width(), 1.5 * birdPixels.width()) << i;
    EXPECT_LE(about.height(), 1.5 * birdPixels.height()) << i;
  }
  // Frames without a repaint are skipped above, so a robin that stood still would pass the loop
  // with nothing checked.
  EXPECT_GT(painted, 0);  // it moved
  // Drawn with its animations at the current media time, so the bird has the same pose as in the
  // host's last update.
  const QImage fresh = renderImage(*w.root(), scale, {.modelOnly = false, .mediaTime = Clock::media()});
  int worst = 0;
  for (int y = 0; y < fresh.height(); ++y)
    for (int x = 0; x < fresh.width(); ++x) {
      const QRgb a = fresh.pixel(x, y), b = host.image().pixel(x, y);
      worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                        std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
    }
  EXPECT_LE(worst, 2);
}

TEST_F(WreathTest, GrabbingOrHidingSendsTheRobinAway) {
  ASSERT_TRUE(robinPerchedOnFirst());
  WreathController& w = *wreaths[0];
  w.beginDrag(w.hook());
  run(1.0 / 30);
  EXPECT_EQ(w.robinState(), WreathController::RobinState::leaving);
  w.endDrag();
  for (int i = 0; i < 400 && w.robinState() == WreathController::RobinState::away; ++i) run(1);
  ASSERT_NE(w.robinState(), WreathController::RobinState::away);
  store->hidden.set({Day::wreath});
  w.refresh();
  // Hiding works within refresh() itself, with no step of the clock: the robin is away at once
  // instead of leaving, and robinAt is emptied so that it no longer names this wreath.
  EXPECT_EQ(w.robinState(), WreathController::RobinState::away);
  EXPECT_FALSE(WreathController::robinAt);
  EXPECT_EQ(w.robinLayer()->opacity(), 0);
}

TEST_F(WreathTest, PageAndMorningLiftAndRestoreLevels) {
  makeWreaths();
  refreshAll();
  addWindow(50, "xterm", {400, 300, 600, 400});
  store->wreathCount.set(2);
  refreshAll();
  dropAt(*wreaths[1], {700, 700});
  store->editingDay.set(Day::wreath);
  refreshAll();
  EXPECT_EQ(wreaths[0]->panel()->level(), WindowLevel::floating);
  EXPECT_EQ(wreaths[1]->panel()->level(), WindowLevel::floating);
  store->editingDay.set(std::nullopt);
  store->morningPlaying.set(true);
  // The page closes and the morning begins between two refreshes, so the cause of the lift changes
  // while it lasts. Afterwards each wreath must still find its own level: the desktop's for wreath
  // 0, normal for wreath 1 on its window.
  refreshAll();
  store->morningPlaying.set(false);
  refreshAll();
  EXPECT_EQ(wreaths[0]->panel()->level(), WreathController::desktopLevel());
  EXPECT_EQ(wreaths[1]->panel()->level(), WindowLevel::normal);
}

TEST_F(WreathTest, LookFollowsTheStore) {
  makeWreaths();
  store->wreathCount.set(2);
  refreshAll();
  // Wreath 1 is dressed instead of wreath 0, so a controller that read the first slot's look would
  // fail here.
  store->wear(WreathLook::midnight, 1);
  store->setWreathSize(WreathSize::large, 1);
  refreshAll();
  WreathController& w = *wreaths[1];
  EXPECT_FALSE(w.trimLayer(WreathTrim::goldLeaf)->isHidden());
  EXPECT_FALSE(w.trimLayer(WreathTrim::ribbon)->isHidden());
  EXPECT_TRUE(w.trimLayer(WreathTrim::berries)->isHidden());
  EXPECT_EQ(w.panel()->frame().size(), WreathController::panelSize(WreathSize::large));
  EXPECT_EQ(w.wreathLayer()->bounds().width(), 220);
  store->setWreathBow(std::nullopt, 1);
  refreshAll();
  EXPECT_TRUE(w.bowLayer()->isHidden());
}

}  // namespace
}  // namespace bk
