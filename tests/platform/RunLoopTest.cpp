#include "platform/RunLoop.h"

#include <QCoreApplication>

#include "TestSupport.h"

namespace bk {
namespace {

using RunLoopTest = test::VirtualTimeTest;

TEST_F(RunLoopTest, RunsTasksInDueOrderAtTheirTime) {
  std::vector<std::pair<int, double>> seen;
  const double t0 = Clock::media();
  const Date d0 = Clock::now();
  RunLoop::after(2, [&] { seen.push_back({2, Clock::media() - t0}); });
  RunLoop::after(1, [&] {
    seen.push_back({1, Clock::media() - t0});
    RunLoop::after(0.5, [&] { seen.push_back({15, Clock::media() - t0}); });
  });
  RunLoop::nextTurn([&] { seen.push_back({0, Clock::media() - t0}); });
  RunLoop::advance(1.6);
  EXPECT_EQ(seen, (std::vector<std::pair<int, double>>{{0, 0}, {1, 1}, {15, 1.5}}));
  EXPECT_NEAR(Clock::media() - t0, 1.6, 1e-9);
  EXPECT_NEAR(Clock::now() - d0, 1.6, 1e-6);
  RunLoop::advance(10);
  EXPECT_EQ(seen.back().first, 2);
}

TEST_F(RunLoopTest, CancelledTaskNeverRuns) {
  int runs = 0;
  auto id = RunLoop::after(1, [&] { ++runs; });
  RunLoop::cancel(id);
  RunLoop::cancel(id);
  RunLoop::advance(5);
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(RunLoop::pending(), 0u);
}

// With the real clock a task with room to wait runs in the wake of one due within it, even
// of one queued after it: slow timers share the frame clock's wakes.
TEST(RunLoopRealTime, ATaskWithRoomToWaitSharesTheWakeOfOneQueuedAfterIt) {
  Clock::useReal();
  int argc = 1;
  char name[] = "platform_tests";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  const double t0 = Clock::media();
  double ranA = -1, ranB = -1;
  RunLoop::after(
      0.2, [&] { ranA = Clock::media() - t0; }, 0.5);
  RunLoop::after(0.4, [&] { ranB = Clock::media() - t0; });
  while ((ranA < 0 || ranB < 0) && Clock::media() - t0 < 20) app.processEvents(QEventLoop::WaitForMoreEvents);
  EXPECT_GE(ranA, 0.4 - 1e-3) << "ran in a wake of its own";
  EXPECT_GE(ranB, ranA);
  RunLoop::reset();
}

}  // namespace
}  // namespace bk
