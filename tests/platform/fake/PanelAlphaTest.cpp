#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>

#include "TestSupport.h"
#include "platform/Clock.h"
#include "platform/RunLoop.h"
#include "platform/WindowLevel.h"
#include "platform/fake/FakePanel.h"

namespace bk {
namespace {

class PanelAlpha : public test::VirtualTimeTest {
 protected:
  void SetUp() override {
    VirtualTimeTest::SetUp();
    fake::FakePanel::install();
    panel = Panel::create(QRectF(0, 0, 100, 50), true, WindowLevel::floating);
  }
  std::unique_ptr<Panel> panel;
};

TEST_F(PanelAlpha, FadeFollowsItsCurveAndEndsExactly) {
  panel->setAlpha(0);
  bool done = false;
  panel->animateAlpha(1, 0.9, Panel::Timing::easeOut, [&] { done = true; });
  RunLoop::advance(0.45);
  // Ease-out is past the straight line at the half.
  EXPECT_GT(panel->alpha(), 0.6);
  EXPECT_LT(panel->alpha(), 1);
  EXPECT_FALSE(done);
  RunLoop::advance(0.5);
  EXPECT_TRUE(done);
  EXPECT_EQ(panel->alpha(), 1);
  EXPECT_FALSE(panel->alphaAnimating());
  EXPECT_EQ(fake::FakePanel::of(*panel).shownAlphas.back(), 1);
}

TEST_F(PanelAlpha, ALaterChangeTakesOverAndTheFirstCompletionStillRuns) {
  int firstDone = 0, secondDone = 0;
  panel->animateAlpha(0, 0.15, Panel::Timing::easeIn, [&] { ++firstDone; });
  RunLoop::advance(0.05);
  const double midway = panel->alpha();
  EXPECT_LT(midway, 1);
  panel->animateAlpha(1, 0.2, Panel::Timing::easeInEaseOut, [&] { ++secondDone; });
  EXPECT_EQ(firstDone, 1);
  EXPECT_EQ(panel->alpha(), midway);  // the new animation starts where the old one was
  panel->setAlpha(0.5);               // setting it outright ends the second one
  EXPECT_EQ(secondDone, 1);
  RunLoop::advance(1);
  EXPECT_EQ(panel->alpha(), 0.5);
  EXPECT_EQ(firstDone, 1);
  EXPECT_EQ(secondDone, 1);
}

TEST_F(PanelAlpha, ZeroDurationAndDestroyedPanel) {
  bool done = false;
  panel->animateAlpha(0.25, 0, Panel::Timing::linear, [&] { done = true; });
  EXPECT_TRUE(done);
  EXPECT_EQ(panel->alpha(), 0.25);
  const std::size_t idle = RunLoop::pending();
  panel->animateAlpha(1, 0.3, Panel::Timing::linear);
  EXPECT_EQ(RunLoop::pending(), idle + 1);
  panel.reset();
  EXPECT_EQ(RunLoop::pending(), idle);  // the dead panel's next step went with it
  RunLoop::advance(1);
}

// A frame clock ticking at 60 a second: fades begun between its ticks (as by work that
// ran late) step only with its later ticks, not a step after each beginning, so they
// wake the loop no more often than it does.
TEST_F(PanelAlpha, FadesBegunBetweenTicksStepWithTheNextTicks) {
  const auto millisecond = [] { return static_cast<long>(std::ceil(Clock::media() * 1000 - 1e-6)); };
  auto other = Panel::create(QRectF(0, 0, 100, 50), true, WindowLevel::floating);
  int ended = 0;
  std::set<long> ticks;
  double due = Clock::media() + 0.0045;  // ticks between whole milliseconds
  int count = 0;
  std::function<void()> tick = [&] {
    ticks.insert(millisecond());
    due += 1.0 / 60;
    RunLoop::after(due - Clock::media(), tick);
    if (++count == 2)
      RunLoop::after(0.003, [&] { panel->animateAlpha(0, 0.1, Panel::Timing::easeIn, [&] { ++ended; }); });
    if (count == 5)
      RunLoop::after(0.009, [&] { other->animateAlpha(0.5, 0.2, Panel::Timing::easeInEaseOut, [&] { ++ended; }); });
  };
  RunLoop::after(due - Clock::media(), tick);
  auto& a = fake::FakePanel::of(*panel);
  auto& b = fake::FakePanel::of(*other);
  std::set<long> stepped;
  std::size_t seenA = 0, seenB = 0;
  for (int ms = 0; ms < 400; ++ms) {
    RunLoop::advance(0.001);
    // A fade's first value is set as it begins.
    if (a.shownAlphas.size() > seenA + (seenA == 0) || b.shownAlphas.size() > seenB + (seenB == 0))
      stepped.insert(millisecond());
    seenA = a.shownAlphas.size();
    seenB = b.shownAlphas.size();
  }
  EXPECT_EQ(ended, 2);
  EXPECT_EQ(panel->alpha(), 0);
  EXPECT_EQ(other->alpha(), 0.5);
  EXPECT_GE(stepped.size(), 10u);  // about 60 steps a second, as before
  for (long t : stepped) EXPECT_TRUE(ticks.count(t)) << t;
  RunLoop::reset();
}

TEST(PanelEase, CurvesMeetTheirEnds) {
  for (auto t : {Panel::Timing::linear, Panel::Timing::easeIn, Panel::Timing::easeOut, Panel::Timing::easeInEaseOut,
                 Panel::Timing::standard}) {
    EXPECT_NEAR(Panel::ease(t, 0), 0, 1e-6);
    EXPECT_NEAR(Panel::ease(t, 1), 1, 1e-6);
  }
  EXPECT_NEAR(Panel::ease(Panel::Timing::easeInEaseOut, 0.5), 0.5, 1e-6);
  EXPECT_LT(Panel::ease(Panel::Timing::easeIn, 0.5), 0.5);
}

}  // namespace
}  // namespace bk
