#include <gtest/gtest.h>

#include "SnowFixture.h"
#include "runtime/DecorationPanel.h"

namespace bk::test {
namespace {

using SnowLooseTest = SnowTest;

std::size_t thrown(const SnowController& s) {
  std::size_t n = 0;
  for (const auto& f : s.flakes()) n += f.gravity > 0;
  return n;
}

TEST_F(SnowLooseTest, AClosedWindowDropsItsSnowAndItsDrift) {
  store->snowAmount.set(SnowAmount::light);
  addWindow(1, {100, 200, 600, 300});
  SnowController& s = makeSnow();
  s.pile(1, 5 / 3.0);  // 150 columns: 250 points in all
  RunLoop::advance(0.2);
  ASSERT_EQ(s.driftCount(), 1u);
  ASSERT_EQ(WindowDressing::drifts.count(1), 1u);
  windows.windows.clear();
  settle();
  EXPECT_EQ(s.driftCount(), 0u);
  EXPECT_EQ(WindowDressing::drifts.count(1), 0u);
  EXPECT_NEAR(double(thrown(s)), 90, 3);
  EXPECT_EQ(s.carriedWindows(), 0u);
}

TEST_F(SnowLooseTest, AMovedWindowCarriesItsSnowAndDriftAndShakingShedsIt) {
  store->snowAmount.set(SnowAmount::light);
  addWindow(1, {100, 200, 600, 300});
  SnowController& s = makeSnow();
  s.pile(1, 8);
  RunLoop::advance(0.2);
  const auto drift = s.driftPanel(1);
  ASSERT_TRUE(drift);
  const double before = total(*surface(1));

  // Slowly to the right: the snow rides along, a little trickles off behind.
  for (int i = 0; i < 4; ++i) {
    windows.windows[0].bounds.translate(10, 0);
    settle();
  }
  ASSERT_TRUE(surface(1));
  EXPECT_DOUBLE_EQ(surface(1)->left, 140);
  EXPECT_DOUBLE_EQ(drift->frame().left(), 140 - 8);
  const double carried = total(*surface(1));
  EXPECT_LT(carried, before);
  EXPECT_GT(carried, 0.7 * before);

  // Back and forth fast: each reversal sheds 60 %.
  windows.windows[0].bounds.translate(-60, 0);
  settle();
  EXPECT_NEAR(total(*surface(1)), 0.4 * carried, 0.05 * carried);
  EXPECT_GE(thrown(s), 12u);
}

TEST_F(SnowLooseTest, AFastPointerBrushesAPileAndASlowOneDoesNot) {
  store->snowAmount.set(SnowAmount::light);
  addWindow(1, {100, 200, 600, 300});
  events.pointerAt = {400, 702};  // just over the pile, global y up
  SnowController& s = makeSnow();
  s.pile(1, 8);
  RunLoop::advance(0.1);
  events.pointerAt = {402, 702};  // 2 points: nothing
  RunLoop::advance(1.0 / 30);
  EXPECT_DOUBLE_EQ(surface(1)->heights[75], 8);
  events.pointerAt = {420, 702};  // a fast pass over column 80
  RunLoop::advance(1.0 / 30);
  const auto top = surface(1);
  EXPECT_NEAR(top->heights[80], 2, 0.6);
  EXPECT_NEAR(top->heights[70], 8, 0.6);
  EXPECT_GE(thrown(s), 2u);
}

TEST_F(SnowLooseTest, SnowBrushedOffTheDockFallsBackAndIsNotLost) {
  SnowController& s = makeSnow();
  ASSERT_TRUE(surface(SnowController::dockKey));
  const auto dock = *surface(SnowController::dockKey);
  const double mid = (dock.left + dock.right) / 2;
  s.pile(SnowController::dockKey, 8);
  events.pointerAt = {mid - 20, dock.top + 4};
  RunLoop::advance(0.1);
  events.pointerAt = {mid, dock.top + 4};  // a fast pass over the Dock's pile
  RunLoop::advance(1.0 / 30);
  ASSERT_GE(thrown(s), 2u);
  bool lost = false;
  for (int i = 0; i < 90; ++i) {
    RunLoop::advance(1.0 / 30);
    for (const auto& f : s.flakes()) lost |= f.from && f.y < -4;
  }
  EXPECT_FALSE(lost);
  EXPECT_EQ(thrown(s), 0u);  // every brushed flake has landed
}

}  // namespace
}  // namespace bk::test
