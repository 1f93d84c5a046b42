/*
 * Tests the blanket that drops over the front window when the user has been idle: its cloth
 * simulation, its timing and its panel. The cloth tests hang a cloth directly and step it by hand,
 * with no window list or timer involved. The others put a window in the fake list, set the idle
 * time and advance the run loop, so the controller's own timer drives the drop, the unrolling, the
 * rest and the fall. Both kinds read and write the controller's state directly, and the order
 * matters: a window has to be in place before the refresh, and the idle time before the tick that
 * reads it.
 */
#include <unistd.h>

#include "focus/BlanketController.h"

#include <gtest/gtest.h>

#include <cmath>

#include "focus/BlanketView.h"
#include "platform/Notifications.h"
#include "platform/RunLoop.h"
#include "platform/fake/FakePanel.h"
#include "runtime/DecorationPanel.h"
#include "runtime/RuntimeFixture.h"
#include "runtime/WindowDressing.h"
#include "runtime/WindowList.h"

namespace bk {
namespace {

using Pace = BlanketController::Pace;

class BlanketTest : public test::StoreTest {
 protected:
  // The base class comes first because the controller is built on its store. The blanket's day is
  // opened before that too, so the controller starts with it available.
  void SetUp() override {
    StoreTest::SetUp();
    store->opened.set({Day::blanket});
    blanket = std::make_unique<BlanketController>(*store);
  }
  // The controller goes before the base class tears down, since it was built on that fixture's
  // store.
  void TearDown() override {
    blanket.reset();
    StoreTest::TearDown();
  }
  // A window of another process; bounds y down from the top of the 1440 x 900 screen.
  void front(QRectF bounds, std::uint32_t number = 77) {
    WindowInfo w;
    w.number = number;
    w.pid = getpid() + 4242;  // never this process: its own windows are skipped
    w.bounds = bounds;
    w.owner = "xterm";
    windows.windows = {w};
  }
  // A cloth hanging over a 1000 x 600 window 100 points below the screen's top.
  void hangCloth() {
    // The geometry has to be set first, as the size and position of the cloth derive from the
    // window and the screen. Slipping and grabbing are cleared so that a test can call this again
    // for a fresh cloth in each case.
    blanket->window = QRectF(200, 100, 1000, 600);
    blanket->screenTop = QRectF(0, 0, 1440, 900);
    blanket->slipping = false;
    blanket->grabbed.reset();
    blanket->build();
    blanket->hang();
  }
  // Points lie row by row, 26 to a row, so at(3, 22) is index 3 * 26 + 22 = 100. Row 0 lies on the
  // window's edge and row 16 is the bottom hem.
  BlanketController::Point& at(int row, int column) { return blanket->points[size_t(row * 26 + column)]; }
  int onEdge() const {
    int n = 0;
    for (int c = 0; c < 26; ++c) n += blanket->points[size_t(c)].onEdge;
    return n;
  }
  void steps(int n) {
    for (int i = 0; i < n; ++i) blanket->step(1.0 / 120);
  }
  // Idle long enough and let the waiting tick drop the blanket, then let it unroll.
  void drop() {
    // The idle time has to be set before the tick that compares it with the wait. It goes back to
    // 0 once the blanket shows, as if the user had just returned.
    events.idle = 30;
    blanket->refresh();
    RunLoop::advance(1);
    ASSERT_TRUE(blanket->showing);
    events.idle = 0;
  }
  std::unique_ptr<BlanketController> blanket;
};

TEST_F(BlanketTest, ClothHangsAtRestFromTheWindowEdge) {
  hangCloth();
  // 17 rows of 26 points.
  ASSERT_EQ(blanket->points.size(), 442u);
  EXPECT_EQ(blanket->sticks.size(), 1639u);
  for (const auto& p : blanket->points) {
    EXPECT_EQ(p.onEdge, p.row == 0);
    // A point's speed is the difference between its position and its previous one, so equal pairs
    // mean the cloth starts at rest.
    EXPECT_EQ(p.px, p.x);
    EXPECT_EQ(p.py, p.y);
  }
  EXPECT_DOUBLE_EQ(at(0, 0).y, 99);
  EXPECT_DOUBLE_EQ(at(0, 0).x, 700 - 520);  // the blanket is 1040 wide, centred on the window
  // The 614 of height are split into 16 gaps of 38.375, which puts the bottom row at 99 + 614 =
  // 713.
  EXPECT_DOUBLE_EQ(at(16, 25).y, 99 + 16 * 614 * 0.0625);
  // Left hanging for two seconds, the top row still lies on the edge with no speed, but
  // for the corners, which reach past the window's sides and hang down.
  steps(240);
  // Columns are 1040 / 25 = 41.6 apart from x = 180. Column 0 is 20 left of the window and column
  // 25, at 1220, is 20 right of it, while column 1 at 221.6 and column 24 at 1178.4 have the edge
  // under them.
  EXPECT_FALSE(at(0, 0).onEdge);
  EXPECT_FALSE(at(0, 25).onEdge);
  EXPECT_GT(at(0, 0).y, 99);
  for (int c = 1; c < 25; ++c) {
    EXPECT_TRUE(at(0, c).onEdge) << c;
    EXPECT_DOUBLE_EQ(at(0, c).y, 99) << c;
    EXPECT_DOUBLE_EQ(at(0, c).py, 99) << c;
  }
  EXPECT_FALSE(blanket->slipping);
  EXPECT_TRUE(blanket->landedAt);
}

TEST_F(BlanketTest, KnitGivesWhenSqueezedAndPushesBackBelowTwoThirds) {
  hangCloth();
  const double length = blanket->size().width() / 25;
  for (const double squeeze : {0.8, 0.5}) {
    hangCloth();
    // With a single stick left, nothing else pulls on points 100 and 101, which are neighbours in
    // row 3.
    blanket->sticks = {{100, 101, length, 1.0}};
    auto& b = blanket->points[101];
    b.x = b.px = blanket->points[100].x + squeeze * length;
    steps(1);
    const double dist = blanket->points[101].x - blanket->points[100].x;
    // Squeezed to 0.8 the stick is left alone. Squeezed to 0.5 it is pushed out again, but only to
    // 0.68 of its length: 28.288 of 41.6.
    EXPECT_NEAR(dist, std::max(squeeze, 0.68) * length, 1e-9) << squeeze;
  }
}

TEST_F(BlanketTest, TheEndInTheHandStaysAndTheOtherTakesTheWholePull) {
  const double length = blanket->size().width() / 25;
  for (const int held : {100, 101}) {
    hangCloth();
    blanket->sticks = {{100, 101, length, 1.0}};
    auto& b = blanket->points[101];
    b.x = b.px = blanket->points[100].x + 1.5 * length;
    // Taken after the stretch, so the hand is exactly where the held point is and the step has no
    // reason to move that end. The free end must then make up the whole extra half length.
    const QPointF hand(blanket->points[size_t(held)].x, blanket->points[size_t(held)].y);
    blanket->grabbed = held;
    blanket->mouse = hand;
    steps(1);
    const auto& a = blanket->points[100];
    EXPECT_EQ(QPointF(blanket->points[size_t(held)].x, blanket->points[size_t(held)].y), hand) << held;
    // Measured in both directions, because the free end may also sink during the step while the
    // held one stays.
    EXPECT_NEAR(std::hypot(b.x - a.x, b.y - a.y), length, 1e-9) << held;
  }
}

TEST_F(BlanketTest, PulledDownTheTopRowTearsOffTheEdgeAndTheBlanketSlips) {
  hangCloth();
  steps(80);  // landed for more than half a second
  // The steps above are called directly, so the run loop's clock is moved as well to get past the
  // half second.
  RunLoop::advance(0.6);
  ASSERT_TRUE(blanket->grab({at(1, 12).x, at(1, 12).y}));
  blanket->mouse = QPointF(at(1, 12).x, at(1, 12).y + 300);
  steps(6);
  // The pull reaches the column above the hand within six steps, while column 2, ten columns away,
  // still holds. A local tear is not enough to make the blanket slip.
  EXPECT_FALSE(at(0, 12).onEdge);
  EXPECT_TRUE(at(0, 2).onEdge);
  EXPECT_FALSE(blanket->slipping);

  // At most 7 left on the edge and 9 hanging more than 6 below it: it all goes.
  hangCloth();
  steps(1);
  // Puts the landing far in the past, so the time since it cannot hold back the slip.
  blanket->landedAt = -1e9;
  // Columns 0..18 come off, which leaves 19..25, seven at most. They are put 40 below the edge,
  // and y and py are set together so that they gain no speed.
  for (int c = 0; c < 19; ++c) {
    at(0, c).onEdge = false;
    at(0, c).y = at(0, c).py = 99 + 40;
  }
  steps(1);
  EXPECT_TRUE(blanket->slipping);
  EXPECT_EQ(onEdge(), 0);
}

TEST_F(BlanketTest, AFastDownwardFlingDropsItAndAnUpwardThrowDoesNot) {
  for (const auto& [dy, falls] : {std::pair{400.0, true}, std::pair{-400.0, false}, std::pair{6.0, false}}) {
    hangCloth();
    ASSERT_TRUE(blanket->grab({at(8, 12).x, at(8, 12).y}));
    // The hand jumps by dy and the cloth is stepped before letting go, so the release sees a
    // moving cloth. A slow move of 6 down must not count as a fling.
    blanket->mouse = QPointF(at(8, 12).x, at(8, 12).y + dy);
    steps(2);
    blanket->letGo();
    EXPECT_EQ(blanket->slipping, falls) << dy;
    EXPECT_FALSE(blanket->grabbed);
  }
}

TEST_F(BlanketTest, BrushingPushesAlongThePointerButAJumpDoesNothing) {
  struct Case {
    double dx;
    double push;  // of the point under the pointer, in x
  };
  // The push is 0.12 of the pointer's move, with the move capped at 26: 10 gives 1.2 and 100 gives
  // 3.12. A jump of 200 and a tremble of 0.3 give nothing.
  for (const Case c : {Case{200, 0}, Case{100, 26 * 0.12}, Case{10, 10 * 0.12}, Case{0.3, 0}}) {
    hangCloth();
    const QPointF to(at(8, 12).x, at(8, 12).y);
    blanket->brush(to - QPointF(c.dx, 0), to, true);
    EXPECT_NEAR(at(8, 12).x - at(8, 12).px, c.push, 1e-9) << c.dx;
    EXPECT_EQ(at(0, 12).px, at(0, 12).x);  // the top row is left to the edge
  }
  hangCloth();
  blanket->brush(QPointF(at(8, 12).x - 10, at(8, 12).y), {at(8, 12).x, at(8, 12).y}, false);
  EXPECT_EQ(at(8, 12).px, at(8, 12).x);  // away from the cloth
}

TEST_F(BlanketTest, DropsWhenTheWaitEndsOverTheFrontWindow) {
  store->blanketWait.set(BlanketWait::minute);
  front(QRectF(200, 100, 1000, 600));
  blanket->refresh();
  EXPECT_EQ(blanket->interval(), 1.0);
  // One second short of the minute: no drop, and the panel is not even created yet.
  events.idle = 59;
  RunLoop::advance(1);
  EXPECT_FALSE(blanket->showing);
  EXPECT_FALSE(blanket->panel);
  events.idle = 60;
  RunLoop::advance(1);
  ASSERT_TRUE(blanket->showing);
  EXPECT_EQ(blanket->windowID, 77u);
  EXPECT_EQ(blanket->size(), QSizeF(1040, 614));
  ASSERT_TRUE(blanket->panel);
  EXPECT_TRUE(blanket->panel->isVisible());
  EXPECT_EQ(blanket->panel->frame(), QRectF(0, 0, 1440, 900));
  EXPECT_EQ(blanket->panel->level(), 0);
  EXPECT_TRUE(blanket->panel->ignoresMouseEvents());
  // The panel is ordered against the covered window's number at the normal level, so it takes its
  // place in the stack by that window and not above everything.
  EXPECT_EQ(fake::FakePanel::of(blanket->panel->window()).orderedAgainst, 77u);
  EXPECT_EQ(blanket->interval(), 0.0166667);
  EXPECT_TRUE(blanket->unrollStart);

  // It unrolls for 3.9 s, lands, stops moving and then only checks four times a second.
  RunLoop::advance(4);
  EXPECT_FALSE(blanket->unrollStart);
  RunLoop::advance(4);
  EXPECT_EQ(blanket->currentPace, Pace::resting);
  EXPECT_EQ(blanket->interval(), 0.25);
  EXPECT_FALSE(blanket->slipping);
  EXPECT_NEAR(at(0, 5).y, 99, 1e-9);
  EXPECT_GT(at(16, 5).y, 600);
}

TEST_F(BlanketTest, AClothOffTheScreenOnAnySideIsGone) {
  for (const QPointF away : {QPointF(-2600, 0), QPointF(2600, 0), QPointF(0, -1800), QPointF(0, 1800)}) {
    front(QRectF(200, 100, 1000, 600));
    blanket->refresh();
    blanket->dropRequested();
    RunLoop::advance(5);
    ASSERT_TRUE(blanket->showing);
    blanket->slipOff();
    // Position and previous position move together, otherwise the shift itself would count as an
    // enormous speed. The cloth starts within about 180..1220 by 99..713, so each shift takes it
    // clear of the 1440 x 900 screen.
    for (auto& p : blanket->points) p.x += away.x(), p.px += away.x(), p.y += away.y(), p.py += away.y();
    RunLoop::advance(2.0 / 60);
    EXPECT_FALSE(blanket->showing) << away.x() << "," << away.y();
    EXPECT_TRUE(blanket->needsActivity);
  }
}

TEST_F(BlanketTest, AClothThatOnlyTremblesInPlaceStopsStepping) {
  front(QRectF(200, 100, 1000, 600));
  drop();
  RunLoop::advance(8);
  ASSERT_EQ(blanket->currentPace, Pace::resting);
  // The still time is cleared and the pace forced back to moving, so the cloth has to earn its
  // rest again.
  blanket->stillFor = 0;
  blanket->pace(Pace::moving);
  // A cloth that shakes to and fro every step and never gets anywhere.
  std::vector<double> x;
  for (const auto& p : blanket->points) x.push_back(p.x);
  for (int i = 0; i < 120 && blanket->currentPace == Pace::moving; ++i) {
    const double side = i % 2 ? 1 : -1;  // this step's end, heading for the other
    for (size_t k = 26; k < x.size(); ++k) {
      auto& p = blanket->points[k];
      // With side = 1 the point is at +0.1 and came from +0.2, so it is heading back towards -0.1.
      // It has speed in every frame but no lasting change of place, and that must count as still.
      p.x = x[k] + 0.1 * side;
      p.px = p.x + 0.1 * side;
    }
    RunLoop::advance(1.0 / 60);
  }
  EXPECT_EQ(blanket->currentPace, Pace::resting);
  EXPECT_TRUE(blanket->showing);
}

TEST_F(BlanketTest, WindowsTooSmallOrOursAreNeverCovered) {
  struct Case {
    QRectF bounds;
    std::int64_t pid;
    bool covered;
  };
  // The width must be more than 280: 281 passes and 280 does not, however tall the window. A
  // height of 150 is too little and 161 is enough.
  for (const Case& c : {Case{{10, 10, 300, 150}, 4242, false}, Case{{10, 10, 281, 161}, 4242, true},
                        Case{{10, 10, 280, 400}, 4242, false}, Case{{10, 10, 800, 600}, getpid(), false}}) {
    front(c.bounds);
    windows.windows[0].pid = c.pid;
    // The window list keeps its result for a while, so without this a case could be judged by the
    // window before it.
    WindowList::resetForTesting();
    EXPECT_EQ(bool(BlanketController::frontWindow()), c.covered) << c.bounds.width() << "x" << c.bounds.height();
  }
}

TEST_F(BlanketTest, BlanketSizeFollowsTheWindowWithinTheScreen) {
  struct Case {
    QRectF window, screen;
    QSizeF size;
  };
  const QRectF screen(0, 0, 1440, 900);
  // Normally the size is the window's plus 40 and 14. The second case is held to 1412 wide instead
  // of 1440. The third is raised to the least size, 360 x 220, even though only 200 points remain
  // below its top. The last gets 370 instead of 394, 30 less than the 400 below its top.
  for (const Case& c : {Case{{200, 100, 1000, 600}, screen, {1040, 614}}, Case{{20, 0, 1400, 850}, screen, {1412, 864}},
                        Case{{20, 700, 300, 170}, screen, {360, 220}}, Case{{20, 500, 800, 380}, screen, {840, 370}}}) {
    blanket->window = c.window;
    blanket->screenTop = c.screen;
    EXPECT_EQ(blanket->size(), c.size) << c.window.width();
  }
}

TEST_F(BlanketTest, AKeyAfterTheDropSendsItOffButNotTheOneThatCameWithIt) {
  front(QRectF(200, 100, 1000, 600));
  drop();
  RunLoop::advance(0.1);
  // A key a tenth of a second after the drop is ignored, while one at two tenths sends the blanket
  // off, even in the middle of unrolling.
  events.pressKey();
  RunLoop::advance(0.1);
  EXPECT_FALSE(blanket->slipping);
  RunLoop::advance(0.1);
  events.pressKey();
  RunLoop::advance(0.05);
  EXPECT_TRUE(blanket->slipping);
  EXPECT_FALSE(blanket->unrollStart);
  // It falls out of the screen, and even with no input since, the next drop waits for
  // the user to come back.
  events.idle = 400;
  RunLoop::advance(3);
  EXPECT_FALSE(blanket->showing);
  EXPECT_FALSE(blanket->panel->isVisible());
  EXPECT_TRUE(blanket->needsActivity);
  EXPECT_FALSE(events.isWatchingKeys());
  EXPECT_FALSE(events.isWatchingPointer());
  RunLoop::advance(3);
  EXPECT_FALSE(blanket->showing);
  events.idle = 1;
  // Activity only lifts the block. The drop itself needs a full new wait, which the idle time of
  // 30 below supplies.
  RunLoop::advance(1);
  EXPECT_FALSE(blanket->needsActivity);
  EXPECT_FALSE(blanket->showing);
  events.idle = 30;
  RunLoop::advance(1);
  EXPECT_TRUE(blanket->showing);
}

TEST_F(BlanketTest, MovingOrClosingTheCoveredWindowMakesItSlip) {
  // A shift or a growth of a single point is enough. The empty rectangle stands for a closed
  // window.
  for (const auto& moved : {QRectF(201, 100, 1000, 600), QRectF(200, 100, 1000, 601), QRectF()}) {
    front(QRectF(200, 100, 1000, 600));
    blanket->refresh();
    blanket->dropRequested();
    RunLoop::advance(0.5);
    ASSERT_TRUE(blanket->showing);
    RunLoop::advance(1);
    EXPECT_FALSE(blanket->slipping);
    if (moved.isEmpty())
      windows.windows.clear();
    else
      windows.windows[0].bounds = moved;
    RunLoop::advance(0.25 + 0.25 + 1.0 / 60);  // the list's age and one check
    EXPECT_TRUE(blanket->slipping) << moved.width();
    RunLoop::advance(4);
    EXPECT_FALSE(blanket->showing);
  }
}

TEST_F(BlanketTest, UnrollNowDropsAtOnceEvenAfterAFallAndOnlyWhileShowing) {
  front(QRectF(200, 100, 1000, 600));
  blanket->refresh();
  // This would hold back a drop by idleness, but a request has to get through all the same.
  blanket->needsActivity = true;
  Notifications::post(kDropBlanket);
  RunLoop::advance(0.3);
  EXPECT_FALSE(blanket->showing);
  // The drop follows the request after a short delay, somewhere between 0.3 and 0.45 seconds.
  RunLoop::advance(0.15);
  EXPECT_TRUE(blanket->showing);
  // A second request puts the one that hangs away and drops a fresh one.
  RunLoop::advance(5);
  Notifications::post(kDropBlanket);
  RunLoop::advance(0.45);
  // The first blanket had finished its 3.9 seconds of unrolling, so a set start time can only
  // belong to the fresh one.
  EXPECT_TRUE(blanket->unrollStart);

  // Hidden: it goes at once, no timer runs, and a request does nothing.
  store->hidden.set({Day::blanket});
  blanket->refresh();
  EXPECT_FALSE(blanket->showing);
  EXPECT_FALSE(blanket->panel->isVisible());
  EXPECT_EQ(blanket->interval(), 0);
  Notifications::post(kDropBlanket);
  RunLoop::advance(1);
  EXPECT_FALSE(blanket->showing);
}

TEST_F(BlanketTest, NoWindowNoBlanket) {
  events.idle = 1000;
  blanket->refresh();
  RunLoop::advance(3);
  EXPECT_FALSE(blanket->showing);
  EXPECT_FALSE(blanket->panel);
  // It goes on waiting at the one second tick, ready for a window to appear.
  EXPECT_EQ(blanket->interval(), 1.0);
}

TEST_F(BlanketTest, GrabbingWhileItUnrollsTakesOnlyTheUnrolledPart) {
  front(QRectF(200, 100, 1000, 600));
  drop();
  RunLoop::advance(1.5);
  ASSERT_TRUE(blanket->unrollStart);
  // The lower end of the unrolled part, in the same y-down coordinates as the cloth. A grab 20
  // below it finds nothing and lets the unrolling go on, while one 30 above it takes hold and ends
  // the unrolling.
  const double reached = blanket->view->unrolledTo;
  EXPECT_GT(reached, 110);
  EXPECT_FALSE(blanket->grab({700, reached + 20}));
  EXPECT_TRUE(blanket->unrollStart);
  ASSERT_TRUE(blanket->grab({700, reached - 30}));
  EXPECT_FALSE(blanket->unrollStart);
  EXPECT_EQ(blanket->heldFrom, std::numeric_limits<int>::max());
}

TEST_F(BlanketTest, ThePanelTakesClicksOnlyNearTheCloth) {
  front(QRectF(200, 100, 1000, 600));
  drop();
  RunLoop::advance(5);
  Panel& window = blanket->panel->window();
  // Global y-up: the screen is 900 high.
  events.pointerAt = QPointF(700, 900 - 400);
  events.pointerMoved.send(events.pointerAt);
  EXPECT_FALSE(blanket->panel->ignoresMouseEvents());
  ASSERT_TRUE(window.inputRegion());
  ASSERT_EQ(window.inputRegion()->size(), 1u);
  // The panel covers the whole screen, so its own coordinates match the y-down screen ones: 900 -
  // 500 = 400. The cloth starts near x = 180, which leaves x = 100 outside the region.
  EXPECT_TRUE(window.inputRegion()->front().contains(QPoint(700, 400)));
  EXPECT_FALSE(window.inputRegion()->front().contains(QPoint(100, 400)));
  events.pointerAt = QPointF(60, 900 - 400);
  events.pointerMoved.send(events.pointerAt);
  EXPECT_TRUE(blanket->panel->ignoresMouseEvents());
}

TEST_F(BlanketTest, ANewPatternRepaintsTheHangingBlanket) {
  front(QRectF(200, 100, 1000, 600));
  drop();
  EXPECT_EQ(blanket->view->currentTasselColour(), BlanketView::tasselColour("plaid"));
  store->blanketPattern.set(BlanketPattern::officeParty);
  // The refresh alone has to carry the new pattern to the view, with no fresh drop.
  blanket->refresh();
  EXPECT_EQ(blanket->pattern, "uglyparty");
  EXPECT_EQ(blanket->view->currentTasselColour(), BlanketView::tasselColour("uglyparty"));
}

}  // namespace
}  // namespace bk
