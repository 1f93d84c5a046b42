#include "sky/CursorController.h"

#include <array>
#include <cmath>
#include <functional>
#include <map>

#include "CharmFixture.h"
#include "platform/WindowLevel.h"
#include "platform/fake/FakePanel.h"
#include "platform/layers/Layer.h"
#include "platform/layers/LayerHost.h"
#include "runtime/DecorationPanel.h"
#include "runtime/Pacer.h"
#include "runtime/Shadows.h"
#include "sky/CookieOutline.h"

namespace bk {
namespace {

using test::CharmTest;

TEST_F(CharmTest, SwingLengthForEveryCharmAndSize) {
  const std::map<CursorStyle, std::array<double, 3>> lengths{
      {CursorStyle::man, {35.2, 43.2, 52.8}},     {CursorStyle::cane, {32.12, 39.42, 48.18}},
      {CursorStyle::snowman, {37.4, 45.9, 56.1}}, {CursorStyle::stocking, {37.4, 45.9, 56.1}},
      {CursorStyle::bell, {36.52, 44.82, 54.78}}, {CursorStyle::wreath, {34.32, 42.12, 51.48}}};
  CursorController& c = shown();
  for (const auto& [style, bySize] : lengths) {
    for (int i = 0; i < 3; ++i) {
      store->cursorStyle.set(style);
      store->cursorSize.set(allCases<CursorSize>()[i]);
      EXPECT_NEAR(c.swingLength(), bySize[i], 1e-9) << rawText(style).toStdString() << " " << i;
    }
  }
}

// Along every path the bob ends exactly one swing length from the hanging point, never
// beyond 0.96 radians from the vertical, and once the hanging point stops the bob moves
// no faster than 700 points a second (plus what gravity adds within a sub-step).
TEST_F(CharmTest, PendulumStaysOnItsCircleWithinItsClampAndSpeedLimit) {
  struct Path {
    const char* name;
    std::function<QPointF(int)> at;  // hanging point at frame i
  };
  const std::vector<Path> paths{
      {"still", [](int) { return QPointF(400, 400); }},
      {"slow line", [](int i) { return QPointF(400 + 0.4 * i, 400 + 0.1 * i); }},
      {"fast zigzag", [](int i) { return QPointF(400 + ((i / 5) % 2 ? -30.0 : 30.0) * (i % 5), 400 + 7.0 * (i % 3)); }},
      {"jump of 2000 points", [](int i) { return i < 30 ? QPointF(100, 100) : QPointF(2100, 100); }},
  };
  const double dt = 1.0 / 60, s = dt / 4;
  CursorController& c = shown();
  for (auto style : {CursorStyle::man, CursorStyle::cane, CursorStyle::snowman}) {
    for (auto size : allCases<CursorSize>()) {
      store->cursorStyle.set(style);
      store->cursorSize.set(size);
      const double L = c.swingLength();
      for (const Path& path : paths) {
        SCOPED_TRACE(std::string(path.name) + " " + rawText(style).toStdString() + " " + rawText(size).toStdString());
        // A fresh hanging at the path's start: the pendulum starts straight down.
        events.pointerAt = path.at(0) - c.tail();
        store->hidden.set({Day::cursor});
        c.refresh();
        store->hidden.set({});
        c.refresh();
        ASSERT_EQ(*c.bob(), path.at(0) - QPointF(0, L));
        QPointF before = path.at(0);
        for (int i = 1; i < 90; ++i) {
          const QPointF to = path.at(i);
          c.swing(before, to, dt);
          ASSERT_TRUE(c.bob());
          const QPointF d = *c.bob() - to;
          EXPECT_NEAR(std::hypot(d.x(), d.y()), L, 1e-9);
          EXPECT_LE(std::abs(std::atan2(d.x(), -d.y())), 0.96 + 1e-12);
          if (to == before) {
            EXPECT_LE(std::hypot(c.bobVelocity().x(), c.bobVelocity().y()), 700 + 2200 * s + 1e-6);
          }
          before = to;
        }
      }
    }
  }
}

TEST_F(CharmTest, HangsStraightDownFromTheTailAndSwingsTheWayTheBobGoes) {
  CursorController& c = shown();
  const QPointF hang = QPointF(500, 500) + c.tail();
  ASSERT_TRUE(c.bob());
  EXPECT_EQ(*c.bob(), hang - QPointF(0, c.swingLength()));
  EXPECT_EQ(c.charm()->position(), hang - QPointF(0, CursorController::threadLength(CursorSize::medium)));
  EXPECT_EQ(c.charm()->bounds().size(), QSizeF(54, 54));
  EXPECT_EQ(c.charm()->anchorPoint(), QPointF(0.5, 0.835));
  // Pulled left, the bob trails to the right of the hanging point: the charm turns
  // anticlockwise.
  for (int i = 0; i < 6; ++i) moveBy({-12, 0});
  const QPointF local = events.pointerAt + c.tail();
  EXPECT_GT(c.bob()->x(), local.x());
  EXPECT_GT(c.charm()->transform().toQTransform().m12(), 0);
  // The thread runs from the hanging point to the charm, along the line to the bob.
  const QPointF d = *c.bob() - local;
  const QPointF end = local + CursorController::threadLength(CursorSize::medium) / std::hypot(d.x(), d.y()) * d;
  EXPECT_NEAR(c.charm()->position().x(), end.x(), 1e-9);
  EXPECT_NEAR(c.charm()->position().y(), end.y(), 1e-9);
  const Layer& holder = *c.thread()->superlayer();
  EXPECT_EQ(holder.position(), local);
  const QPointF tip = holder.affineTransform().map(c.thread()->path().currentPosition());
  EXPECT_NEAR(tip.x(), end.x() - local.x(), 1e-9);
  EXPECT_NEAR(tip.y(), end.y() - local.y(), 1e-9);
}

TEST_F(CharmTest, WithNoScreenThePanelShowsWhereItIsAndTheCharmHides) {
  screens.set({});
  CursorController& c = shown();
  EXPECT_TRUE(c.panel()->isVisible());
  EXPECT_EQ(c.panel()->frame(), QRectF(0, 0, 1440, 900));
  EXPECT_TRUE(c.isHidden());
}

TEST_F(CharmTest, PanelCoversThePointersScreenAtLevelThousandAndNeverTakesClicks) {
  CursorController& c = shown();
  EXPECT_EQ(c.panel()->frame(), QRectF(0, 0, 1600, 1000));
  EXPECT_EQ(c.panel()->level(), 1000);
  EXPECT_TRUE(c.panel()->ignoresMouseEvents());
  EXPECT_TRUE(c.panel()->isVisible());
  store->editingDay.set(Day::cursor);
  c.refresh();
  EXPECT_EQ(c.panel()->level(), 1000);  // never lifted below the popover
  EXPECT_FALSE(c.panel()->isLifted());
  // Moving within the screen leaves the panel where it is.
  const int framesSet = fake::FakePanel::of(c.panel()->window()).frameCalls;
  zigzag(20);
  EXPECT_EQ(fake::FakePanel::of(c.panel()->window()).frameCalls, framesSet);
  // To the other screen: the panel follows and the charm hangs straight down again.
  events.pointerAt = {2000, 300};
  events.pointerMoved.send(events.pointerAt);
  RunLoop::advance(1.0 / 60);
  EXPECT_EQ(c.panel()->frame(), QRectF(1600, 0, 1280, 800));
  EXPECT_EQ(c.screenFrame(), QRectF(1600, 0, 1280, 800));
  EXPECT_EQ(c.root()->bounds().size(), QSizeF(1280, 800));
  const QPointF hang = QPointF(400, 300) + c.tail();
  EXPECT_EQ(*c.bob(), hang - QPointF(0, c.swingLength()));
  EXPECT_FALSE(c.isHidden());
}

TEST_F(CharmTest, RestFadesOutAfterFourSecondsAndTheFirstMoveBringsItBackHangingStraight) {
  CursorController& c = shown();
  zigzag(30);
  EXPECT_FALSE(c.isHidden());
  EXPECT_EQ(c.group()->opacity(), 1);
  RunLoop::advance(3.9);
  EXPECT_FALSE(c.isHidden());
  RunLoop::advance(0.2);
  EXPECT_TRUE(c.isHidden());
  EXPECT_EQ(c.group()->opacity(), 0);
  RunLoop::advance(0.15);
  const double midFade = c.group()->presentation()->opacity();
  EXPECT_GT(midFade, 0);
  EXPECT_LT(midFade, 1);
  RunLoop::advance(0.2);
  EXPECT_EQ(c.group()->presentation()->opacity(), 0);
  // Faded with the trail gone, nothing ticks until the pointer moves.
  RunLoop::advance(3);
  EXPECT_TRUE(c.crumbs().empty());
  EXPECT_FALSE(c.isTicking());
  EXPECT_TRUE(c.isRunning());
  RunLoop::advance(60);
  EXPECT_FALSE(c.isTicking());
  moveBy({40, 0});
  RunLoop::advance(1.0 / 60);
  EXPECT_TRUE(c.isTicking());
  EXPECT_FALSE(c.isHidden());
  const QPointF hang = events.pointerAt - c.screenFrame().topLeft() + c.tail();
  EXPECT_DOUBLE_EQ(c.bob()->x(), hang.x());
  RunLoop::advance(0.08);
  const double midShow = c.group()->presentation()->opacity();
  EXPECT_GT(midShow, 0);
  EXPECT_LT(midShow, 1);
  RunLoop::advance(0.1);
  EXPECT_EQ(c.group()->presentation()->opacity(), 1);
}

// Shown and hanging still, the charm needs no frames but the one that starts its fade; the
// next move is followed from the very next frame, swinging from where it hung.
TEST_F(CharmTest, HangingStillStepsSlowlyAndTheNextMoveIsFollowedAtOnce) {
  CursorController& c = shown();
  zigzag(30);
  EXPECT_TRUE(c.ticker().isFast());
  RunLoop::advance(2.5);
  ASSERT_FALSE(c.isHidden());
  EXPECT_TRUE(c.isTicking());
  EXPECT_FALSE(c.ticker().isFast());
  const QPointF hung = *c.bob();
  const QPointF hang = events.pointerAt - c.screenFrame().topLeft() + c.tail();
  EXPECT_NEAR(hung.x(), hang.x(), 0.05);
  EXPECT_NEAR(hung.y(), hang.y() - c.swingLength(), 0.05);

  moveBy({40, 0});
  EXPECT_TRUE(c.ticker().isFast());
  const QPointF now = events.pointerAt - c.screenFrame().topLeft() + c.tail();
  EXPECT_EQ(c.thread()->superlayer()->position(), now);  // the thread hangs from the moved arrow
  EXPECT_LT(c.bob()->x(), now.x());                      // the bob lags, swinging from where it hung
  EXPECT_GT(c.bob()->x(), hung.x());
  // The rest starts again from the move: no fade for four more seconds.
  RunLoop::advance(3.8);
  EXPECT_FALSE(c.isHidden());
  RunLoop::advance(0.4);
  EXPECT_TRUE(c.isHidden());
}

// The charm's group spans nothing of its own: fading it repaints about the charm and its
// thread, not the screen-sized panel.
TEST_F(CharmTest, FadesRepaintOnlyAboutTheCharm) {
  CursorController& c = shown();
  LayerHost host(c.panel()->frame().size(), 1);
  host.setRootLayer(c.root());
  zigzag(30);
  host.update();
  long long most = 0, painted = 0;
  auto frames = [&](int n) {
    for (int i = 0; i < n; ++i) {
      RunLoop::advance(1.0 / 60);
      host.update();
      most = std::max(most, host.lastPaintedArea());
      painted += host.lastPaintedArea();
    }
  };
  RunLoop::advance(4.1);  // at rest: it fades out
  host.update();
  ASSERT_TRUE(c.isHidden());
  frames(20);
  moveBy({40, 0});  // back: it fades in
  ASSERT_FALSE(c.isHidden());
  frames(12);
  EXPECT_GT(painted, 0);
  EXPECT_LT(most, 40000);  // the screen is 1.6 million pixels
}

TEST_F(CharmTest, PointerShapeHidesTheCharmAndIsReadOnlyWhileThePointerMoves) {
  const CursorImage ibeam = [] {
    CursorImage i = test::CharmTest::arrow(1);
    i.width = 8;
    i.hotSpot = QPoint(4, 12);
    return i;
  }();
  struct Case {
    const char* name;
    std::optional<CursorImage> shown;
    bool arrow;
  };
  for (const Case& k : {Case{"arrow", arrow(1), true}, Case{"arrow at 2x", arrow(2), true},
                        Case{"text cursor", ibeam, false}, Case{"unreadable", std::nullopt, false}}) {
    SCOPED_TRACE(k.name);
    cursors.shown = k.shown;
    CursorController& c = shown();
    zigzag(10);
    EXPECT_EQ(cursors.reads, 0);  // not before the 12th step
    zigzag(1);
    EXPECT_EQ(cursors.reads, 1);
    EXPECT_EQ(c.pointerIsArrow(), k.arrow);
    EXPECT_EQ(c.isHidden(), !k.arrow);
    // A still pointer is not examined again.
    RunLoop::advance(1);
    EXPECT_EQ(cursors.reads, 1);
    cursors.reads = 0;
  }
}

TEST_F(CharmTest, WhereTheDesktopTellsOfCursorChangesTheShapeIsReadOnlyAfterOne) {
  cursors.tells = true;
  CursorController& c = shown();
  EXPECT_EQ(cursors.reads, 1);  // as it shows
  zigzag(40);
  EXPECT_EQ(cursors.reads, 1) << "moving over one shape";
  EXPECT_TRUE(c.pointerIsArrow());
  CursorImage ibeam = arrow(1);
  ibeam.width = 8;
  cursors.shown = ibeam;
  cursors.changed.send();
  zigzag(1);
  EXPECT_EQ(cursors.reads, 2);
  EXPECT_FALSE(c.pointerIsArrow());
  EXPECT_TRUE(c.isHidden());
  // Hidden, it watches no more.
  store->opened.set({});
  c.refresh();
  cursors.changed.send();
  zigzag(1);
  EXPECT_EQ(cursors.reads, 2);
}

TEST_F(CharmTest, WithoutATheme_TheArrowIsKnownByItsName) {
  cursors.themeArrows.clear();
  for (const auto& [name, isArrow] : std::vector<std::pair<std::string, bool>>{{"left_ptr", true}, {"xterm", false}}) {
    cursors.shown->name = name;
    CursorController& c = shown();
    EXPECT_EQ(c.checkPointer(), isArrow) << name;
  }
}

TEST_F(CharmTest, RightAndTopEdgesAreOffTheScreen) {
  screens.set({screen("main", {0, 0, 1600, 1000})});
  for (QPointF edge : {QPointF(1600, 500), QPointF(500, 1000)}) {
    events.pointerAt = {1500, 900};
    CursorController& c = shown();
    EXPECT_FALSE(c.isHidden());
    events.pointerAt = edge;
    events.pointerMoved.send(edge);
    RunLoop::advance(1.0 / 60);
    EXPECT_TRUE(c.isHidden()) << edge.x() << "," << edge.y();
    EXPECT_EQ(c.panel()->frame(), QRectF(0, 0, 1600, 1000));
  }
}

TEST_F(CharmTest, RefreshKeepsTheSwingAndSwapsPictureAndSizeAtOnce) {
  CursorController& c = shown();
  zigzag(10);
  const QPointF bob = *c.bob();
  const int steps = fake::FakePanel::of(c.panel()->window()).orderCalls;
  store->cursorStyle.set(CursorStyle::bell);
  store->cursorSize.set(CursorSize::large);
  c.refresh();
  EXPECT_EQ(*c.bob(), bob);
  EXPECT_EQ(fake::FakePanel::of(c.panel()->window()).orderCalls, steps);
  EXPECT_EQ(c.charm()->bounds().size(), QSizeF(66, 66));
  EXPECT_TRUE(c.charm()->animationKeys().empty());
  EXPECT_NEAR(c.swingLength(), 54.78, 1e-9);
}

TEST_F(CharmTest, HidingStopsEverythingAtOnceAndShowingStartsAfresh) {
  CursorController& c = shown();
  zigzag(40, 160);
  ASSERT_FALSE(c.crumbs().empty());
  store->hidden.set({Day::cursor});
  c.refresh();
  EXPECT_TRUE(c.crumbs().empty());
  EXPECT_EQ(c.root()->sublayers().size(), 1u);  // the group alone
  EXPECT_FALSE(c.panel()->isVisible());
  EXPECT_FALSE(c.isTicking());
  EXPECT_FALSE(c.isRunning());
  EXPECT_FALSE(c.bob());
  c.refresh();  // stopping twice does nothing
  store->hidden.set({});
  c.refresh();
  EXPECT_TRUE(c.panel()->isVisible());
  EXPECT_EQ(*c.bob(), events.pointerAt + c.tail() - QPointF(0, c.swingLength()));
}

TEST_F(CharmTest, TailOffsetFollowsTheThemesArrowAndTheDesktopsPointerSize) {
  // The 1x fixture: tail row 21, its middle at x 7.5, hot spot (1, 1).
  const auto one = CookieOutline::tailOffset(arrow(1), 1, 1);
  ASSERT_TRUE(one);
  EXPECT_NEAR(one->x(), 0.92 * 6.5, 1e-9);
  EXPECT_NEAR(one->y(), -0.92 * 20, 1e-9);
  // The same arrow drawn at 2x lands within half a point.
  const auto two = CookieOutline::tailOffset(arrow(2), 2, 1);
  ASSERT_TRUE(two);
  EXPECT_NEAR(two->x(), one->x(), 0.5);
  EXPECT_NEAR(two->y(), one->y(), 0.5);
  // A pointer twice the size doubles it; a factor below 1 or not a number counts as 1.
  EXPECT_EQ(*CookieOutline::tailOffset(arrow(1), 1, 2), *one * 2);
  EXPECT_EQ(*CookieOutline::tailOffset(arrow(1), 1, 0.5), *one);
  EXPECT_EQ(*CookieOutline::tailOffset(arrow(1), 1, std::nan("")), *one);
  // From the theme: the picture filed at the base size, k from the desktop's size.
  EXPECT_EQ(*CookieOutline::tailOffset({arrow(2), arrow(1)}, 1, 48.0), *one * 2);
  EXPECT_EQ(*CookieOutline::tailOffset({arrow(1)}, 1, std::nullopt), *one);
  EXPECT_FALSE(CookieOutline::tailOffset(std::vector<CursorImage>{}, 1, 24.0));
  // No solid row at all.
  CursorImage faint = arrow(1);
  for (auto& p : faint.pixels) p = (p >> 24) > 140 ? 0x8c000000u : p;
  EXPECT_FALSE(CookieOutline::tailOffset(faint, 1, 1));
}

TEST_F(CharmTest, TailIsReadAtRefreshAndKeptWhenTheThemeHasNoArrow) {
  cursors.size = 48;
  CursorController& c = shown();
  EXPECT_EQ(c.tail(), *CookieOutline::tailOffset(arrow(1), 1, 2));
  cursors.themeArrows.clear();
  cursors.size.reset();
  c.refresh();
  EXPECT_EQ(c.tail(), *CookieOutline::tailOffset(arrow(1), 1, 2));
  // Without any arrow from the start, the tail stays at its first value.
  auto fresh = std::make_unique<CursorController>(*store);
  fresh->refresh();
  EXPECT_EQ(fresh->tail(), QPointF(7, -15));
}

}  // namespace
}  // namespace bk
