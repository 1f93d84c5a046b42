/*
 * Drives pacers, which repeat a step quickly during activity and slowly when idle, through the one
 * FrameClock they share. Virtual time makes the step counts exact, while lock state, power and
 * pointer come from the shared Workspace and the installed fake Events. Tests start pacers, report
 * activity or move the pointer, then check the clock's interval and the steps taken.
 */
#include "runtime/Pacer.h"

#include "TestSupport.h"
#include "platform/Events.h"
#include "platform/Workspace.h"
#include "platform/fake/FakeDesktop.h"
#include "runtime/Power.h"
#include "runtime/Quiet.h"

namespace bk {
namespace {

class PacerTest : public test::VirtualTimeTest {
 protected:
  void SetUp() override {
    VirtualTimeTest::SetUp();
    // Workspace is shared by the whole process, so lock and power state left by an earlier test is
    // reset before the pacers run.
    ws.reportLocked(false);
    ws.reportPower(false, false);
    Events::install(&events);
  }
  void TearDown() override {
    // Events was given the address of a fixture member, which must be uninstalled before it is
    // destroyed.
    Events::install(nullptr);
    ws.reportPower(false, false);
    VirtualTimeTest::TearDown();
  }
  Workspace& ws = Workspace::shared();
  fake::FakeEvents events;
  FrameClock& clock = FrameClock::shared();
};

struct Counted {
  int steps = 0;
  Pacer pacer;
  // The step captures this, so a Counted must stay at the address where it was built.
  Counted(double fast, double slow, double grace) : pacer([this](Timer&) { ++steps; }, fast, slow, grace) {}
};

TEST_F(PacerTest, PacersShareOneClockAtTheShortestInterval) {
  Counted a(1.0 / 60, 0.2, 1), b(1.0 / 30, 0.2, 1);
  a.pacer.start();
  b.pacer.start();
  b.pacer.start();  // once only
  EXPECT_DOUBLE_EQ(clock.every(), 1.0 / 60);
  for (int tick = 1; tick <= 12; ++tick) {
    RunLoop::advance(1.0 / 60);
    EXPECT_EQ(a.steps, tick);
    // b is due on every second tick of a's clock: 0, 1, 1, 2 steps after ticks 1 to 4.
    EXPECT_EQ(b.steps, tick / 2) << "tick " << tick;
  }
  a.pacer.stop();
  EXPECT_DOUBLE_EQ(clock.every(), 1.0 / 30);
  b.pacer.stop();
  EXPECT_EQ(clock.every(), 0);
  // With no pacer running the timer itself is gone, so nothing wakes the run loop.
  EXPECT_EQ(clock.timer(), nullptr);
  const int before = b.steps;
  RunLoop::advance(1);
  EXPECT_EQ(b.steps, before);
}

TEST_F(PacerTest, IdlePacerSlowsAfterItsGraceAndActivityMakesItFastAtOnce) {
  Counted c(1.0 / 60, 0.1, 0.4);
  c.pacer.start();
  c.pacer.note(false);  // within its grace
  EXPECT_TRUE(c.pacer.isFast());
  RunLoop::advance(0.41);
  // 0.41 s is just past the 0.4 s grace, so this idle report slows the pacer.
  c.pacer.note(false);
  EXPECT_FALSE(c.pacer.isFast());
  EXPECT_DOUBLE_EQ(clock.every(), 0.1);
  // While slow, the timer may drift by 0.02 s, a fifth of its 0.1 s interval.
  EXPECT_NEAR(clock.timer()->tolerance(), 0.02, 1e-12);
  EXPECT_DOUBLE_EQ(c.pacer.stepTime(), 1.0 / 60);

  RunLoop::advance(0.35);  // settle onto the slow rhythm
  const int before = c.steps;
  c.pacer.note(true);
  EXPECT_TRUE(c.pacer.isFast());
  EXPECT_DOUBLE_EQ(clock.every(), 1.0 / 60);
  EXPECT_EQ(clock.timer()->tolerance(), 0);  // an animation's beat is kept exactly
  // The next step comes one fast interval after the activity, without waiting out the rest of the
  // slow 0.1 s.
  RunLoop::advance(1.0 / 60);
  EXPECT_EQ(c.steps, before + 1);
  c.pacer.stop();
  EXPECT_TRUE(c.pacer.isFast());
}

TEST_F(PacerTest, NearlyEqualIntervalKeepsTheClocksTimer) {
  Counted a(1.0 / 60, 1, 1);
  a.pacer.start();
  const Timer* first = clock.timer();
  Counted b(0.0168, 1, 1);
  b.pacer.start();
  // The remaining interval, 0.0168 s, is within one percent of 1/60 s, so the running timer is
  // kept and every() still reports 1/60.
  a.pacer.stop();
  EXPECT_EQ(clock.timer(), first);
  EXPECT_DOUBLE_EQ(clock.every(), 1.0 / 60);
}

TEST_F(PacerTest, StepTimeStaysWithinHalfAndTwiceTheFastInterval) {
  double last = 0;
  // The step needs the pacer it belongs to, which does not exist yet when the lambda is written.
  Pacer* self = nullptr;
  Pacer p([&](Timer&) { last = self->stepTime(); }, 1.0 / 60, 1, 5);
  self = &p;
  p.start();
  RunLoop::advance(1.0 / 60);
  EXPECT_NEAR(last, 1.0 / 60, 1e-6);
  // Held while the screen is locked, the clock's next tick comes 0.1 s late.
  ws.reportLocked(true);
  RunLoop::advance(0.1);
  ws.reportLocked(false);
  // Runs the held tick without moving time on. The gap is about six fast intervals, but stepTime()
  // caps it at two: 2/60 = 1/30 s.
  RunLoop::drain();
  EXPECT_NEAR(last, 1.0 / 30, 1e-6);
  p.stop();
}

TEST_F(PacerTest, BatteryCapsTheFastIntervalAtTheNextActiveReport) {
  Counted c(1.0 / 60, 0.25, 10);
  c.pacer.start();
  EXPECT_DOUBLE_EQ(clock.every(), 1.0 / 60);
  ws.reportPower(true, false);
  // The power report is followed by an activity report, which is where the pacer takes up the
  // longer interval.
  c.pacer.note(true);
  EXPECT_DOUBLE_EQ(clock.every(), 1.0 / 30);
  c.pacer.stop();
}

TEST_F(PacerTest, PacerDestroyedWhileRunningLeavesTheClock) {
  auto c = std::make_unique<Counted>(1.0 / 60, 1, 1);
  c->pacer.start();
  // Destroyed without stop(): if the clock kept its entry, the advance below would call into a
  // dead object.
  c.reset();
  EXPECT_EQ(clock.every(), 0);
  RunLoop::advance(1);
}

// Counts the times the desktop is asked to start following the pointer.
class CountingEvents : public Events {
 public:
  QPointF pointer() override { return {}; }
  unsigned pressedButtons() override { return 0; }
  double idleSeconds() override { return 0; }
  std::uint32_t activeWindow() override { return 0; }
  std::int64_t activePid() override { return 0; }
  int workspace() override { return 0; }
  int watchesTaken = 0;

 protected:
  // Adds 1 when a watch begins and 0 when it ends, so only the taking is counted.
  void watchingChanged(bool watching) override { watchesTaken += watching; }
};

TEST_F(PacerTest, APacerStoppedAfterEachFrameKeepsOnePointerWatchUntilAPause) {
  CountingEvents counting;
  Events::install(&counting);
  Counted c(1.0 / 60, 1, 1);
  for (int frame = 0; frame < 5; ++frame) {
    c.pacer.start();
    RunLoop::advance(1.0 / 60);
    c.pacer.stop();
    // This pause is shorter than the time a watch outlives its pacer's stop, so five starts share
    // one watch.
    RunLoop::advance(0.2);
  }
  EXPECT_EQ(c.steps, 5);
  EXPECT_EQ(counting.watchesTaken, 1);
  EXPECT_TRUE(counting.isWatchingPointer());
  RunLoop::advance(1);
  EXPECT_FALSE(counting.isWatchingPointer());
  // Another desktop installed meanwhile is watched from the next start.
  c.pacer.start();
  EXPECT_EQ(counting.watchesTaken, 2);
  c.pacer.stop();
  // Swapped right after a stop, so the next start must watch the new desktop and not rely on the
  // watch held on the old one.
  Events::install(&events);
  c.pacer.start();
  EXPECT_TRUE(events.isWatchingPointer());
  c.pacer.stop();
}

// A pacer that only draws holds no pointer watch: motion then wakes nothing. One that reads
// the pointer (its own steps, or wakeNear) takes the watch while it runs.
TEST_F(PacerTest, OnlyPacersThatReadThePointerHoldItsWatch) {
  CountingEvents counting;
  Events::install(&counting);
  Counted drawing(1.0 / 60, 1, 1), reading(1.0 / 60, 1, 1), near(1.0 / 60, 1, 1);
  drawing.pacer.stepsWithoutPointer();
  drawing.pacer.start();
  RunLoop::advance(0.5);
  EXPECT_GE(drawing.steps, 25);
  EXPECT_FALSE(counting.isWatchingPointer());
  reading.pacer.start();
  EXPECT_TRUE(counting.isWatchingPointer());
  reading.pacer.stop();
  // Long enough for the lingering watch to end, although the drawing pacer is still running.
  RunLoop::advance(1.5);
  EXPECT_FALSE(counting.isWatchingPointer()) << "let go of once only drawing runs";
  near.pacer.stepsWithoutPointer();
  // Waking near a rect depends on pointer motion, so this brings the watch back despite
  // stepsWithoutPointer().
  near.pacer.wakeNear([] { return std::vector<QRectF>{QRectF(0, 0, 10, 10)}; }, 0);
  near.pacer.start();
  EXPECT_TRUE(counting.isWatchingPointer());
  near.pacer.stop();
  drawing.pacer.stop();
  // The local desktop is about to go out of scope, so the fixture's own is installed again first.
  Events::install(&events);
}

TEST_F(PacerTest, PointerNearCountsMarginAndHeldButtons) {
  // The second rect's corner (450, 450) is 50 away on each axis. The margin applies per axis and
  // includes its edge, so 50 matches and 49 does not, though the diagonal is about 71. One
  // matching rect is enough.
  EXPECT_TRUE(Pacer::pointerNear(QPointF(500, 500), {QRectF(600, 0, 10, 10), QRectF(0, 0, 450, 450)}, 50));
  EXPECT_FALSE(Pacer::pointerNear(QPointF(500, 500), {QRectF(0, 0, 450, 450)}, 49));
  events.pointerAt = {500, 500};
  EXPECT_FALSE(Pacer::pointerNear({}, 100));
  EXPECT_TRUE(Pacer::pointerNear({QRectF(0, 0, 450, 450)}, 50));
  EXPECT_FALSE(Pacer::pointerNear({QRectF(0, 0, 450, 450)}, 49));
  events.buttons = Events::leftButton;
  // A held button counts as near even with no rects and no margin.
  EXPECT_TRUE(Pacer::pointerNear({}, 0));
}

// Steps that report nothing of their own moving: only the pointer near the rect keeps them quick.
TEST_F(PacerTest, WakeNearFollowsAStirringPointerNotARestingOne) {
  Pacer* self = nullptr;
  int steps = 0;
  Pacer p(
      [&](Timer&) {
        ++steps;
        self->note(false);
      },
      1.0 / 60, 0.2, 1);
  self = &p;
  QRectF rect(100, 100, 200, 100);
  p.wakeNear([&] { return std::vector<QRectF>{rect}; }, 50);
  const auto moveTo = [&](QPointF at) {
    events.pointerAt = at;
    // Setting the position alone tells nobody; the event is what lets a slow pacer react between
    // its steps.
    events.pointerMoved.send(at);
  };
  // The rect ends at x = 300, so the pointer is 40 away, inside the margin of 50.
  events.pointerAt = {340, 150};  // beside it, within the margin
  p.start();
  RunLoop::advance(1.5);
  EXPECT_FALSE(p.isFast()) << "resting beside it";
  const int before = steps;
  moveTo({342, 150});
  EXPECT_TRUE(p.isFast()) << "moving beside it";
  RunLoop::advance(1.0 / 60);
  EXPECT_EQ(steps, before + 1) << "stepped at the next tick";
  RunLoop::advance(1.5);
  EXPECT_FALSE(p.isFast()) << "resting again past the grace";
  moveTo({600, 600});
  EXPECT_FALSE(p.isFast()) << "moving far away";
  rect = QRectF(580, 580, 10, 10);
  moveTo({601, 600});
  EXPECT_TRUE(p.isFast()) << "the rect is read at each move";
  RunLoop::advance(1.5);

  // A button going down near it wakes the steps, which stay quick while it is held.
  events.buttons = Events::leftButton;
  // The event wakes the pacer, while the button state set above keeps its later steps quick.
  events.click.send({1, true, 0});
  EXPECT_TRUE(p.isFast());
  RunLoop::advance(3);
  EXPECT_TRUE(p.isFast()) << "held past the grace";
  events.buttons = 0;
  RunLoop::advance(1.5);
  EXPECT_FALSE(p.isFast());

  // Stopped and started again, it listens again.
  p.stop();
  p.start();
  // Passes the 1 s grace so the pacer is slow again; only then does the move show that it is
  // listening.
  RunLoop::advance(1.5);
  EXPECT_FALSE(p.isFast());
  moveTo({602, 600});
  EXPECT_TRUE(p.isFast());
  p.stop();
}

}  // namespace
}  // namespace bk
