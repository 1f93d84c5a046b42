/*
 * Checks what becomes of piled snow when its window closes or moves, or when the pointer sweeps
 * through it. The tests lay snow with pile(), change the window list or events.pointerAt, then
 * advance virtual time so that the controller notices. They read the result from column heights,
 * drift panels and loose flakes. The last one follows the snow into a tree window.
 */
#include <gtest/gtest.h>

#include "SnowFixture.h"
#include "runtime/DecorationPanel.h"
#include "tree/TreeView.h"
#include "tree/TreeWindowController.h"

namespace bk::test {
namespace {

using SnowLooseTest = SnowTest;

// A positive gravity tells flakes knocked off a pile from ordinary falling ones, so this counts
// loose snow still in the air.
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
  ASSERT_EQ(WindowDressing::on(WindowDressing::Dress::drift).count(1), 1u);
  windows.windows.clear();
  settle();
  EXPECT_EQ(s.driftCount(), 0u);
  EXPECT_EQ(WindowDressing::on(WindowDressing::Dress::drift).count(1), 0u);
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
  // Four moves of 10 points take the left edge from 100 to 140; the drift panel keeps starting 8
  // points further left.
  EXPECT_DOUBLE_EQ(surface(1)->left, 140);
  EXPECT_DOUBLE_EQ(drift->frame().left(), 140 - 8);
  const double carried = total(*surface(1));
  EXPECT_LT(carried, before);
  EXPECT_GT(carried, 0.7 * before);

  // Back and forth fast: each reversal sheds 60 %.
  windows.windows[0].bounds.translate(-60, 0);
  // The earlier moves all went right, so this jump to the left is one reversal and leaves about 40
  // % of the snow.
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
  // The window's top is 200 down on a 900-point display, so 700 up, and y 702 runs through the
  // 8-point pile. Columns are 4 points wide: x 402 is over column 75, (402 - 100) / 4, and x 420
  // over column 80.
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
    // Flake y runs up from the bottom edge, so below -4 a flake has left the display. Every frame
    // is checked, as a lost flake may be gone by the end.
    for (const auto& f : s.flakes()) lost |= f.from && f.y < -4;
  }
  EXPECT_FALSE(lost);
  EXPECT_EQ(thrown(s), 0u);  // every brushed flake has landed
}

// Snow landing on the tree reaches it in two-second batches (each new amount redraws the
// tree's still parts); snow a pointer knocks off leaves it at once.
TEST_F(SnowLooseTest, TheTreeGetsLandedSnowEveryTwoSecondsAndLosesBrushedSnowAtOnce) {
  store->opened.set({Day::tree, Day::snow});
  store->snowAmount.set(SnowAmount::heavy);
  TreeWindowController tree(*store, 0);
  // Made by hand because makeSnow() passes empty perches; declared after the tree, so it is
  // destroyed first.
  SnowController s(*store, tree.snowPerches(), 0);
  s.seed(7);
  s.refresh();
  // This is a reference to the tree's live amounts while last is a copy, so a difference means a
  // hand-over. The -10 lets the first one pass the two-second check.
  const auto& shown = tree.treeView().perchAmounts();
  std::vector<double> last = shown;
  double lastHandOver = -10;
  int handOvers = 0;
  for (int tick = 1; tick <= 30 * 90; ++tick) {
    RunLoop::advance(1.0 / 30);
    const double now = tick / 30.0;
    if (shown == last) continue;
    EXPECT_EQ(shown, s.perchSnow()) << now;  // handed over whole, as it is
    EXPECT_GE(now - lastHandOver, 2 - 1e-6) << now;
    last = shown;
    lastHandOver = now;
    ++handOvers;
  }
  ASSERT_GE(handOvers, 5);
  EXPECT_LE(90 - lastHandOver, 2 + 1e-6);

  std::size_t most = 0;
  for (std::size_t i = 1; i < s.perchSnow().size(); ++i)
    if (s.perchSnow()[i] > s.perchSnow()[most]) most = i;
  ASSERT_GT(s.perchSnow()[most], 0.08);
  const QRectF F = tree.panel->frame();
  const QPointF perch = TreeView::snowPerches()[most];
  const QPointF at(F.left() + perch.x() * F.width(), F.top() + perch.y() * F.height());
  // The pointer is first seen 12 points to the side, then jumps onto the fullest perch; the loss
  // must show well inside the two-second batch.
  events.pointerAt = at - QPointF(12, 0);
  RunLoop::advance(1.0 / 30);
  const double before = shown[most];
  events.pointerAt = at;
  RunLoop::advance(0.1 + 1e-6);
  EXPECT_LT(shown[most], 0.5 * before);
}

}  // namespace
}  // namespace bk::test
