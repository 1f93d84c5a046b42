#include "runtime/Timer.h"

#include "TestSupport.h"
#include "platform/Clock.h"
#include "platform/Workspace.h"
#include "runtime/Power.h"
#include "runtime/Quiet.h"

namespace bk {
namespace {

class TimerTest : public test::VirtualTimeTest {
 protected:
  void SetUp() override {
    VirtualTimeTest::SetUp();
    // The registry lives for the process: start every test with the screen visible.
    ws.reportScreensAsleep(false);
    ws.reportSessionActive(true);
    ws.reportLocked(false);
    ws.reportScreenSaver(false);
    ws.reportServerSaver(false);
    // The registry starts listening with its first timer.
    Quiet::add(Timer::make(1, false, [](Timer&) {}));
  }
  Workspace& ws = Workspace::shared();
  std::shared_ptr<Timer> counting(double interval, bool repeats, int& count) {
    return Timer::make(interval, repeats, [&count](Timer&) { ++count; });
  }
};

TEST_F(TimerTest, UnscheduledTimerNeverFiresAndScheduledOneRepeatsWithoutCatchingUp) {
  int count = 0;
  auto t = counting(1, true, count);
  RunLoop::advance(5);
  EXPECT_EQ(count, 0);
  t->schedule();  // its fire date passed long ago: fires once at once, then every second
  RunLoop::advance(0.5);
  EXPECT_EQ(count, 1);
  RunLoop::advance(3);
  EXPECT_EQ(count, 4);
  t->invalidate();
  RunLoop::advance(3);
  EXPECT_EQ(count, 4);
}

TEST_F(TimerTest, StepsOfTheWallClockNeitherDelayNorHurryAnyTimer) {
  int frames = 0, minutes = 0, once = 0;
  auto frame = counting(0.5, true, frames);
  Quiet::add(frame);
  auto minute = counting(60, true, minutes);
  minute->schedule();  // like the minute clock: straight on the run loop
  auto single = counting(10, false, once);
  Quiet::add(single);
  RunLoop::advance(2);
  EXPECT_EQ(frames, 4);
  for (const double step : {-3600.0, 7200.0}) {
    Clock::stepVirtualWall(step);
    RunLoop::advance(0.5);
  }
  EXPECT_EQ(frames, 6);
  EXPECT_EQ(once, 0);
  RunLoop::advance(7.5);
  EXPECT_EQ(once, 1);
  EXPECT_EQ(frames, 21);
  RunLoop::advance(50);
  EXPECT_EQ(minutes, 1);
}

TEST_F(TimerTest, OneShotTimerFiresOnceAndBecomesInvalid) {
  int count = 0;
  auto t = counting(2, false, count);
  t->schedule();
  RunLoop::advance(1.9);
  EXPECT_EQ(count, 0);
  RunLoop::advance(10);
  EXPECT_EQ(count, 1);
  EXPECT_FALSE(t->isValid());
}

TEST_F(TimerTest, DroppingTheOwnersReferenceStopsIt) {
  int count = 0;
  auto t = counting(1, true, count);
  Quiet::add(t);
  t.reset();
  RunLoop::advance(5);
  EXPECT_EQ(count, 0);
}

TEST_F(TimerTest, RegistryGivesDefaultToleranceOnlyToSlowTimersWithoutOne) {
  struct Case {
    double interval, tolerance, expected;
  };
  for (const Case c : {Case{0.5, 0, 0.05}, Case{0.4, 0, 0}, Case{60, 0, 6}, Case{0.5, 0.2, 0.2}}) {
    int count = 0;
    auto t = counting(c.interval, true, count);
    t->setTolerance(c.tolerance);
    Quiet::add(t);
    EXPECT_DOUBLE_EQ(t->tolerance(), c.expected) << c.interval;
    EXPECT_TRUE(t->isScheduled());
  }
}

TEST_F(TimerTest, ATimerWithToleranceJoinsAWakeAlreadyDueWithinIt) {
  const double t0 = Clock::media();
  auto beat = Timer::make(0.05, true, [](Timer&) {});
  beat->schedule();  // due at 0.05, 0.10, ...
  struct Case {
    double after, tolerance, firesAt;
  } cases[] = {
      {0.04, 0.02, 0.05},  // the beat lies within its tolerance: fires with it
      {0.04, 0, 0.04},     // no tolerance: on time
      {0.01, 0.02, 0.01},  // the next beat is further off than its tolerance
      {0.03, 0.03, 0.04},  // the first wake within it: the timer above, before the beat
  };
  std::vector<double> fired(std::size(cases), -1);
  std::vector<std::shared_ptr<Timer>> timers;
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    auto t = Timer::make(cases[k].after, false, [&fired, k, t0](Timer&) { fired[k] = Clock::media() - t0; });
    t->setTolerance(cases[k].tolerance);
    t->schedule();
    timers.push_back(t);
  }
  RunLoop::advance(0.2);
  for (std::size_t k = 0; k < std::size(cases); ++k) EXPECT_NEAR(fired[k], cases[k].firesAt, 1e-9) << k;
}

TEST_F(TimerTest, LockHoldsEveryTimerAndUnlockReleasesAnOverdueOneOnce) {
  int a = 0, b = 0;
  auto fast = counting(1, true, a);
  auto slow = counting(100, true, b);
  Quiet::add(fast);
  Quiet::add(slow);
  const double slowDue = slow->fireTime();
  ws.reportLocked(true);
  EXPECT_TRUE(Quiet::shared().holding());
  RunLoop::advance(30);
  EXPECT_EQ(a, 0);
  // A second cause of quiet keeps the saved dates of the first.
  ws.reportScreensAsleep(true);
  ws.reportScreensAsleep(false);
  EXPECT_TRUE(Quiet::shared().holding());
  ws.reportLocked(false);
  EXPECT_FALSE(Quiet::shared().holding());
  EXPECT_EQ(slow->fireTime(), slowDue);  // still ahead: keeps its time
  RunLoop::drain();
  EXPECT_EQ(a, 1);  // overdue: fires once, missed firings not replayed
  RunLoop::advance(1);
  EXPECT_EQ(a, 2);
}

TEST_F(TimerTest, TimerAddedWhileLockedWaitsForUnlock) {
  ws.reportLocked(true);
  RunLoop::advance(1);
  ws.reportScreenSaver(true);
  int count = 0;
  auto t = counting(2, false, count);
  Quiet::add(t);
  RunLoop::advance(5);
  EXPECT_EQ(count, 0);
  const double unlock = Clock::media();
  ws.reportLocked(false);  // also ends the saver
  EXPECT_EQ(t->fireTime(), unlock);
  RunLoop::drain();
  EXPECT_EQ(count, 1);
}

TEST_F(TimerTest, TheServersBlankingHoldsTimersUntilNeitherSaverRuns) {
  int count = 0;
  auto t = counting(1, true, count);
  Quiet::add(t);
  ws.reportServerSaver(true);
  ws.reportScreenSaver(true);
  ws.reportScreenSaver(false);  // the desktop's saver ends, the server still blanks
  RunLoop::advance(5);
  EXPECT_EQ(count, 0);
  ws.reportServerSaver(false);
  RunLoop::drain();
  EXPECT_EQ(count, 1);
}

TEST_F(TimerTest, TimerInvalidatedWhileHeldIsSkippedAndDroppedAtNextAdd) {
  int count = 0;
  auto t = counting(1, true, count);
  Quiet::add(t);
  const auto before = Quiet::shared().trackedCount();
  ws.reportSessionActive(false);
  t->invalidate();
  ws.reportSessionActive(true);
  RunLoop::advance(3);
  EXPECT_EQ(count, 0);
  auto other = counting(1, true, count);
  Quiet::add(other);
  EXPECT_LE(Quiet::shared().trackedCount(), before);
}

TEST_F(TimerTest, PowerCapsFastIntervalsWhileSaving) {
  ws.reportPower(false, false);
  EXPECT_DOUBLE_EQ(Power::frame(1.0 / 60), 1.0 / 60);
  for (auto [battery, lowPower] : {std::pair{false, true}, std::pair{true, false}}) {
    ws.reportPower(battery, lowPower);
    EXPECT_TRUE(Power::saving());
    EXPECT_DOUBLE_EQ(Power::frame(1.0 / 60), 1.0 / 30);
    EXPECT_DOUBLE_EQ(Power::frame(0.2), 0.2);
  }
  ws.reportPower(false, false);
  EXPECT_FALSE(Power::saving());
  EXPECT_DOUBLE_EQ(Power::frame(1.0 / 60), 1.0 / 60);
}

}  // namespace
}  // namespace bk
