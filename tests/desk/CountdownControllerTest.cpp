/*
 * Drives the desk calendar's controller from outside, with mouse events on its panel, pointer
 * motion, a list of windows, reports of sleep and session, and virtual time, then reads back its
 * frame, layers and saved values. make() builds the controller and comes before press() and
 * body(), which work on its panel. Tests that call padHoldsToday() first start with no new page
 * waiting; the others start on an old page and follow its tear. After changing a setting in the
 * store, the tests call refresh() before they look.
 */
#include "CountdownFixture.h"
#include "platform/Notifications.h"
#include "platform/Workspace.h"
#include "platform/layers/GradientLayer.h"
#include "platform/layers/Layer.h"
#include "platform/layers/ShapeLayer.h"
#include "platform/layers/TextLayer.h"
#include "runtime/DecorationPanel.h"
#include "runtime/Pacer.h"

namespace bk {
namespace {

class CountdownControllerTest : public test::CountdownTest {
 protected:
  // A left-button press at `at` (panel points), moved by `by` in `steps`, then released.
  void press(QPointF at, QPointF by, int steps = 2) {
    using T = Panel::MouseEvent::Type;
    // The panel may move between events, so its frame is read again each time: the global point
    // follows the planned path and the local one is measured from where the panel stands now.
    auto send = [&](T type, QPointF global) {
      calendar->panel->window().mouse.send(
          Panel::MouseEvent{type, 1, global - calendar->panel->frame().topLeft(), global});
    };
    const QPointF start = calendar->panel->frame().topLeft() + at;
    send(T::down, start);
    for (int i = 1; i <= steps; ++i) send(T::dragged, start + by * i / steps);
    send(T::up, start + by);
  }
  // The middle of a 400-point square scaled to the panel's width: a 340-point panel gives (170,
  // 170).
  QPointF body() const { return QPointF(200, 200) * calendar->panel->frame().width() / 400; }
  static WindowInfo window(std::uint32_t number, QRectF topLeftBounds) {
    return WindowInfo{number, 42, 0, topLeftBounds, 1, false, false};
  }
};

TEST_F(CountdownControllerTest, StandsAtTheTopLeftOfTheVisibleFrameUntilPlaced) {
  padHoldsToday();
  auto& c = make();
  c.refresh();
  // Visible frame: y 60 to 876; medium is 340 points.
  EXPECT_EQ(c.panel->frame(), QRectF(40, 876 - 340 - 10, 340, 340));
  EXPECT_EQ(c.panel->level(), CountdownController::desktopLevel);
  EXPECT_EQ(c.panel->mirrorKey, "countdown");
  EXPECT_TRUE(c.isTicking());
  EXPECT_DOUBLE_EQ(c.tickInterval(), 1);
  // Only the body takes clicks; the panel's corners let them through to the desktop.
  const auto& region = c.panel->window().inputRegion();
  // Stops the test here if there is no region, since the lines below read its first entry.
  ASSERT_TRUE(region && region->size() == 1);
  EXPECT_TRUE(region->front().contains(QPoint(170, 170)));
  EXPECT_FALSE(region->front().contains(QPoint(30, 30)));
  EXPECT_FALSE(region->front().contains(QPoint(170, 330)));
  store->countdownSize.set(CountdownSize::small);
  c.refresh();
  EXPECT_EQ(c.panel->frame().size(), QSizeF(280, 280));
  store->editingDay.set(Day::countdown);
  c.refresh();
  EXPECT_TRUE(c.panel->isLifted());
  // The test has not cleared editingDay, so hiding must win over the lifted state, and the ticking
  // must stop as well.
  store->hidden.set({Day::countdown});
  c.refresh();
  EXPECT_FALSE(c.panel->isVisible());
  EXPECT_FALSE(c.isTicking());
}

// Each axis is held on its own, so that at least four fifths of the panel stay on the 1440 by 900
// screen: x from -68 to 1168, y from -68 to 628. A place inside those limits is used unchanged, as
// the last case shows.
TEST_F(CountdownControllerTest, ASavedPlaceOffEveryScreenIsPulledBackByAFifth) {
  padHoldsToday();
  struct Case {
    QPointF saved, shown;
  };
  // Medium: 340 points, a fifth is 68.
  for (const Case& c : {Case{{5000, 5000}, {1440 - 340 + 68, 900 - 340 + 68}}, Case{{-900, 300}, {-68, 300}},
                        Case{{700, -400}, {700, -68}}, Case{{300, 200}, {300, 200}}}) {
    store->countdownX.set(c.saved.x());
    store->countdownY.set(c.saved.y());
    make().refresh();
    EXPECT_EQ(calendar->panel->frame().topLeft(), c.shown) << c.saved.x() << "," << c.saved.y();
  }
}

TEST_F(CountdownControllerTest, AClickFluttersAndSavesNothingADragSavesOnceAtRelease) {
  padHoldsToday();
  auto& c = make();
  c.refresh();
  const QPointF start = c.panel->frame().topLeft();
  // A slip of about two points still counts as a click: the panel must not move and no place may
  // be saved.
  press(body(), {2, 1});
  EXPECT_EQ(c.panel->frame().topLeft(), start);
  EXPECT_TRUE(c.pageLayer()->animationForKey("flutter"));
  EXPECT_FALSE(defaults->has("countdownX"));

  int saves = 0;
  auto watch = store->objectWillChange.connect([&] { ++saves; });
  using T = Panel::MouseEvent::Type;
  // The events are sent one by one here, not through press(), so that the tick rate and the saved
  // values can be read while the button is still down.
  const QPointF grab = start + body();
  c.panel->window().mouse.send({T::down, 1, body(), grab});
  EXPECT_DOUBLE_EQ(c.tickInterval(), 1.0 / 30);
  // The local point stays the same throughout, so the move must come from the global one. Ten
  // steps of (10, -5) end at (100, -50), and the panel must follow the whole way with nothing lost
  // to the click's allowance.
  for (int i = 1; i <= 10; ++i) c.panel->window().mouse.send({T::dragged, 1, body(), grab + QPointF(10 * i, -5 * i)});
  EXPECT_FALSE(defaults->has("countdownX"));
  c.panel->window().mouse.send({T::up, 1, body(), grab + QPointF(100, -50)});
  EXPECT_EQ(c.panel->frame().topLeft(), start + QPointF(100, -50));
  EXPECT_DOUBLE_EQ(defaults->number("countdownX"), start.x() + 100);
  EXPECT_DOUBLE_EQ(defaults->number("countdownY"), start.y() - 50);
  EXPECT_DOUBLE_EQ(c.tickInterval(), 1);
  EXPECT_EQ(saves, 0);  // the place is not a published setting

  // A press beside the drawn calendar is not the calendar's.
  press({10, 10}, {50, 50});
  EXPECT_EQ(c.panel->frame().topLeft(), start + QPointF(100, -50));
}

TEST_F(CountdownControllerTest, CopiesNeverTakeClicksOrShowANote) {
  padHoldsToday();
  screens.set({screen("main", {0, 0, 1440, 900}, 60), screen("side", {1440, 0, 1280, 800})});
  defaults->set("decorationDisplay", std::string("every"));
  CountdownController copy(*store, 1);
  copy.refresh();
  EXPECT_TRUE(copy.panel->isVisible());
  EXPECT_TRUE(copy.panel->ignoresMouseEvents());
  // Even when told outright that the pointer is over it, a copy keeps its note closed.
  copy.hover(true);
  EXPECT_FALSE(copy.isPeeking());
  EXPECT_EQ(copy.peekLayer()->opacity(), 0);
}

// Motion is asked for over the calendar's body alone, wherever it is dragged: a pointer
// moving elsewhere wakes nothing.
TEST_F(CountdownControllerTest, OnlyMotionOverTheBodyIsAskedForWhereverItStands) {
  padHoldsToday();
  auto& c = make();
  c.refresh();
  EXPECT_FALSE(events.isWatchingPointer());
  // With a distance of 0, a point counts only if it lies in one of the zones the controller has
  // registered.
  const auto within = [&](QPointF p) { return Pacer::pointerNear(p, events.reachZones(), 0); };
  const QPointF far = c.panel->frame().topLeft() + QPointF(800, 200);
  EXPECT_TRUE(within(c.panel->frame().topLeft() + body()));
  EXPECT_FALSE(within(far));
  EXPECT_FALSE(within(c.panel->frame().topLeft() + QPointF(5, 5)));  // a corner beside the body
  // The zones have to travel with the panel. After 300 points to the right, the old body point
  // lies 130 points left of the panel's edge and must no longer count.
  press(body(), {300, 0}, 10);
  EXPECT_TRUE(within(c.panel->frame().topLeft() + body()));
  EXPECT_FALSE(within(c.panel->frame().topLeft() + body() - QPointF(300, 0)));
  // Told of motion over it, the note shows; of the first motion out, it goes.
  events.pointerMoved.send(c.panel->frame().topLeft() + body());
  EXPECT_TRUE(c.isPeeking());
  events.pointerMoved.send(far);
  EXPECT_FALSE(c.isPeeking());
  store->hidden.set({Day::countdown});
  c.refresh();
  // A hidden calendar must take its zones away, or motion over the empty spot would still be
  // reported.
  EXPECT_TRUE(events.reachZones().empty());
}

TEST_F(CountdownControllerTest, TheNoteGoesWhenThePointerLeavesWithoutMoving) {
  padHoldsToday();
  auto& c = make();
  c.refresh();
  c.hover(true);
  ASSERT_TRUE(c.isPeeking());
  // No motion event comes in this case, so the window's own leave signal has to close the note.
  c.panel->window().pointerLeft.send();  // a window came over the calendar
  EXPECT_FALSE(c.isPeeking());
}

TEST_F(CountdownControllerTest, YesterdaysPageTearsOnceSeenForASecondAndAHalf) {
  auto& c = make();  // nothing saved: yesterday is on the pad
  c.refresh();
  EXPECT_TRUE(c.newDayWaiting());
  EXPECT_TRUE(c.headerLayer()->string().contains("30"));  // 30 November
  EXPECT_TRUE(c.revealPending());
  // The two steps stand on either side of the 1.5 second wait: 1.4 is too early, 1.6 in all is
  // past it.
  RunLoop::advance(1.4);
  EXPECT_FALSE(c.tear());
  RunLoop::advance(0.2);
  ASSERT_TRUE(c.tear());
  EXPECT_FALSE(c.newDayWaiting());
  EXPECT_TRUE(c.headerLayer()->string().contains("1"));
  EXPECT_EQ(c.shownPage()->number, "24");
  // The page's day is saved as the start of today, so the same day is not torn off again.
  EXPECT_DOUBLE_EQ(defaults->number("countdownPageDay"), todayStart().seconds);
  // The falling page is a panel of its own, one level above the calendar so that it passes in
  // front, and it lets clicks through while it falls.
  EXPECT_EQ(c.tear()->panel->level(), c.panel->level() + 1);
  EXPECT_TRUE(c.tear()->panel->ignoresMouseEvents());
  // The fall ends by 2.3 s and leaves nothing behind.
  RunLoop::advance(2.4);
  EXPECT_FALSE(c.tear());
  // A further minute shows that one new day gives one tear.
  RunLoop::advance(60);
  EXPECT_FALSE(c.tear());
}

TEST_F(CountdownControllerTest, CoveringTheCalendarHoldsTheOldPage) {
  auto& c = make();
  // An xterm over the whole calendar (top-left bounds: y down from 900).
  windows.windows = {window(7, QRectF(0, 0, 600, 600))};
  // The panel's frame counts y upward, 526 to 866 on a screen 900 high, which is 34 to 374 down
  // from the top. With x from 40 to 380 it lies wholly within the 600 by 600 window.
  c.refresh();
  EXPECT_TRUE(c.newDayWaiting());
  EXPECT_FALSE(c.revealPending());
  RunLoop::advance(10);
  EXPECT_FALSE(c.tear());
  EXPECT_TRUE(c.newDayWaiting());

  // Uncovered: a new wait, begun within a quarter second; covered again within it: cancelled.
  windows.windows = {window(7, QRectF(700, 0, 600, 600))};
  RunLoop::advance(0.3);
  EXPECT_TRUE(c.revealPending());
  windows.windows = {window(7, QRectF(0, 0, 600, 600))};
  // The wait began at most 0.3 seconds earlier, so after this step it is still short of 1.5: it
  // must have been cancelled by the cover, not run out.
  RunLoop::advance(1);
  EXPECT_FALSE(c.revealPending());
  RunLoop::advance(5);
  EXPECT_FALSE(c.tear());

  // Half covered is seen: torn about 1.5 s later.
  windows.windows = {window(7, QRectF(0, 0, 150, 900))};
  // Noticing the change takes up to 0.25 seconds and the wait 1.5, so the tear comes by 1.75: not
  // yet at 1.3, done at 1.8.
  RunLoop::advance(1.3);
  EXPECT_FALSE(c.tear());
  RunLoop::advance(0.5);
  EXPECT_TRUE(c.tear());
  EXPECT_FALSE(c.newDayWaiting());
}

TEST_F(CountdownControllerTest, AsleepOrAwayNothingTearsAndTwoUnseenDaysTearOnce) {
  // The saved page is two days old, so 30 November was never shown. The pad must go from 29
  // straight to 1 in a single tear.
  defaults->set("countdownPageDay", dayStart(2025, 11, 29).seconds);
  // Reported before the controller exists, so it has to ask for the present state when it starts
  // and cannot rely on hearing of a change.
  Workspace::shared().reportServerSaver(true);  // launched while the screen is blanked
  auto& c = make();
  c.refresh();
  EXPECT_FALSE(c.isSeen());
  EXPECT_TRUE(c.newDayWaiting());
  EXPECT_TRUE(c.headerLayer()->string().contains("29"));
  RunLoop::advance(5);
  EXPECT_FALSE(c.tear());
  Workspace::shared().reportServerSaver(false);
  // No time passes between the screen waking and the session going away, so the page has no chance
  // to be seen. Either state alone is enough to hold it.
  Workspace::shared().reportSessionActive(false);
  RunLoop::advance(5);
  EXPECT_FALSE(c.tear());
  Workspace::shared().reportSessionActive(true);
  RunLoop::advance(1.6);
  ASSERT_TRUE(c.tear());
  EXPECT_TRUE(c.headerLayer()->string().contains("1"));
  EXPECT_DOUBLE_EQ(defaults->number("countdownPageDay"), todayStart().seconds);
  RunLoop::advance(3);
  EXPECT_FALSE(c.tear());
  EXPECT_FALSE(c.newDayWaiting());
}

TEST_F(CountdownControllerTest, MidnightTearsAndTheLastDayFadesHourToHour) {
  // The clock is set first, because padHoldsToday() has to save 23 December as the page's day.
  startAt("2025-12-23T23:59:00", "Europe/London");
  padHoldsToday();
  auto& c = make();
  c.refresh();
  EXPECT_EQ(c.shownPage()->number, "2");
  // Midnight: the old page waits to be seen, then tears.
  RunLoop::advance(60.5);
  EXPECT_TRUE(c.newDayWaiting());
  // Now 2.5 seconds past midnight: long enough for the 1.5 second wait to end, and early enough
  // that the page is still falling.
  RunLoop::advance(2);
  EXPECT_TRUE(c.tear());
  EXPECT_EQ(c.shownPage()->number, "24");
  EXPECT_EQ(c.shownPage()->words, "hours till Santa");
  RunLoop::advance(5);
  EXPECT_FALSE(c.tear());
  // Each hour after: a fade, no tear.
  RunLoop::advance(3592);
  // The steps so far add up to 00:59:59.5. Going on by twentieths of a second, for two seconds at
  // most, stops just after the number changes, while the fade is still on the layer.
  for (int i = 0; i < 40 && c.shownPage()->number == "24"; ++i) RunLoop::advance(0.05);
  EXPECT_EQ(c.shownPage()->number, "23");
  EXPECT_FALSE(c.tear());
  EXPECT_TRUE(c.pageLayer()->animationForKey("rewrite"));
}

TEST_F(CountdownControllerTest, SnowGrowsToItsCapShakesOffAndClears) {
  padHoldsToday();
  store->opened.set({Day::countdown, Day::snow});
  auto& c = make();
  c.refresh();
  // Held by reference, so each check below reads the levels as they are at that moment.
  auto& beds = c.snowBeds();
  ASSERT_EQ(beds.size(), 2u);
  EXPECT_TRUE(beds[0].layer->isHidden());
  RunLoop::advance(1800);
  EXPECT_NEAR(beds[1].level, 1.0, 0.01);
  EXPECT_NEAR(beds[0].level, 1.15, 0.01);
  EXPECT_FALSE(beds[1].layer->isHidden());
  // By 2300 seconds the binding would reach about 1.28 and the ledge, which gathers 15 % faster,
  // about 1.47. Both must stop at 1.25.
  RunLoop::advance(500);
  EXPECT_DOUBLE_EQ(beds[1].level, 1.25);
  EXPECT_DOUBLE_EQ(beds[0].level, 1.25);

  struct Case {
    SnowAmount amount;
    SnowDepth depth;
    double cap, seconds;
  };
  for (const Case& k : {Case{SnowAmount::heavy, SnowDepth::deep, 2.4, 2.4 * 1800 * 14 / 26},
                        Case{SnowAmount::light, SnowDepth::dusting, 0.5, 0}}) {
    // Heavy snow shortens the 1800 seconds per level by 14/26, so 2.4 levels take about 2326
    // seconds from bare, and the beds already hold 1.25. In the light case no time is given to
    // settle: the beds stand above the new cap and must be cut down to 0.5.
    store->snowAmount.set(k.amount);
    store->snowDepth.set(k.depth);
    c.refresh();
    RunLoop::advance(k.seconds + 2);
    EXPECT_DOUBLE_EQ(beds[1].level, k.cap);
    EXPECT_DOUBLE_EQ(beds[0].level, k.cap);
  }

  // A click keeps 60 % of the binding's snow, throws flakes, leaves the ledge.
  const size_t before = c.flakeLayer()->sublayers().size();
  press(body(), {1, 0});
  EXPECT_NEAR(beds[1].level, 0.3, 1e-9);
  EXPECT_DOUBLE_EQ(beds[0].level, 0.5);
  const size_t flakes = c.flakeLayer()->sublayers().size() - before;
  EXPECT_GE(flakes, 3u);
  EXPECT_LE(flakes, 14u);
  RunLoop::advance(1.2);
  EXPECT_EQ(c.flakeLayer()->sublayers().size(), before);

  // A fast drag throws snow from both heaps; a slow one none.
  using T = Panel::MouseEvent::Type;
  // Time moves on between the events because speed decides what falls: 0.2 points per thirtieth of
  // a second is 6 points a second, 40 is 1200. The second run starts from the 6 points already
  // covered, so there is no jump between them.
  const QPointF grab = c.panel->frame().topLeft() + body();
  c.panel->window().mouse.send({T::down, 1, body(), grab});
  for (int i = 1; i <= 30; ++i) {
    c.panel->window().mouse.send({T::dragged, 1, body(), grab + QPointF(i * 0.2, 0)});
    RunLoop::advance(1.0 / 30);
  }
  // The ledge is at its cap, so its level stays exact while time passes. The binding is growing
  // back from 0.3 and could not be compared this way.
  EXPECT_DOUBLE_EQ(beds[0].level, 0.5);
  for (int i = 1; i <= 10; ++i) {
    c.panel->window().mouse.send({T::dragged, 1, body(), grab + QPointF(6 + i * 40, 0)});
    RunLoop::advance(1.0 / 30);
  }
  c.panel->window().mouse.send({T::up, 1, body(), grab + QPointF(406, 0)});
  EXPECT_LT(beds[0].level, 0.3);

  // Clearing acts as soon as the notice is posted, with no refresh and no time passing before the
  // check.
  Notifications::post("BrambleknotClearSnow");
  EXPECT_EQ(beds[0].level, 0);
  EXPECT_EQ(beds[1].level, 0);
  EXPECT_TRUE(beds[0].layer->isHidden());

  // Snow switched off on the calendar: none settles.
  store->snowOnCountdown.set(false);
  c.refresh();
  RunLoop::advance(600);
  EXPECT_EQ(beds[1].level, 0);
}

TEST_F(CountdownControllerTest, YoungSnowIsADustingBeforeTheBodyFadesIn) {
  padHoldsToday();
  auto& c = make();
  c.refresh();
  auto& bed = c.snowBeds()[1];
  struct Case {
    double level, dust, body;
  };
  // Dust reaches full strength at level 0.08, so 0.04 gives a half. The body starts at 0.12 and
  // takes 0.30 more: 0.27 gives 0.15 / 0.30 = 0.5 and 0.42 gives 1. Above that both stay at 1.
  // Levels are set by hand and drawn at once, so no snowfall time is needed.
  for (const Case& k : {Case{0.04, 0.5, 0}, Case{0.12, 1, 0}, Case{0.27, 1, 0.5}, Case{0.42, 1, 1}, Case{1.5, 1, 1}}) {
    bed.level = k.level;
    c.drawSnow();
    EXPECT_NEAR(bed.dust->opacity(), k.dust, 1e-9) << k.level;
    EXPECT_NEAR(bed.gradient->opacity(), k.body, 1e-9) << k.level;
    EXPECT_NEAR(bed.shade->opacity(), k.body, 1e-9) << k.level;
  }
  // The heap rests on the binding's top and grows upward with its level.
  bed.level = 0.5;
  // With y counted upward, bottom() of the rectangle is its largest y and so the top of the heap.
  const double low = c.snowShape(bed).first.boundingRect().bottom();
  bed.level = 2;
  const QRectF deep = c.snowShape(bed).first.boundingRect();
  EXPECT_GT(deep.bottom(), low);
  // Scales the drawing's 400 points to the medium panel: 107 and 293 become about 91 and 249.
  const double k = 340.0 / 400;
  EXPECT_NEAR(deep.left(), 107 * k, 2);
  EXPECT_NEAR(deep.right(), 293 * k, 2);
}

}  // namespace
}  // namespace bk
