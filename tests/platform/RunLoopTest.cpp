#include "platform/RunLoop.h"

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

}  // namespace
}  // namespace bk
