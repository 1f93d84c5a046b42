/*
 * Moves a fake pointer to and from the bottom edge and steps virtual time to see registered panels
 * fade out while an auto-hiding Dock is up and return once it is down. Both panels start shown,
 * with the pointer well away from the edge.
 */
#include "runtime/DockHiding.h"

#include "RuntimeFixture.h"
#include "runtime/DecorationPanel.h"

namespace bk {
namespace {

class DockHidingTest : public test::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    screens.set({screen("DP-1", {0, 0, 1512, 982})});
    dock.prefs.autohide = true;
    events.pointerAt = {700, 500};
    onDock = DecorationPanel::make({400, 0, 700, 80}, true, 21);
    elsewhere = DecorationPanel::make({400, 0, 700, 80}, true, 21);
    onDock->orderFront();
    elsewhere->orderFront();
    DockHiding::add(onDock);
    // The predicate says this panel is not in the Dock's way, so it must keep its full alpha while
    // onDock fades.
    DockHiding::add(elsewhere, [] { return false; });
  }
  std::shared_ptr<DecorationPanel> onDock, elsewhere;
};

TEST_F(DockHidingTest, DockComingUpFadesRegisteredPanelsAndTheyReturnAfterItIsDown) {
  RunLoop::advance(0.3);
  EXPECT_DOUBLE_EQ(onDock->alpha(), 1);
  events.pointerAt = {700, 1.5};  // within 2 points of the bottom: the Dock comes up
  RunLoop::advance(0.1);
  EXPECT_TRUE(DockHiding::steppedAside());
  RunLoop::advance(0.2);
  EXPECT_DOUBLE_EQ(onDock->alpha(), 0);
  EXPECT_DOUBLE_EQ(elsewhere->alpha(), 1);
  events.pointerAt = {700, 100};  // between the thresholds: still up
  RunLoop::advance(1);
  EXPECT_TRUE(DockHiding::steppedAside());
  events.pointerAt = {700, 111};
  // Leaving the upper threshold starts a delay: the Dock still counts as up after 0.45 s and as
  // down by 0.7 s.
  RunLoop::advance(0.45);
  EXPECT_TRUE(DockHiding::steppedAside());
  RunLoop::advance(0.25);
  EXPECT_FALSE(DockHiding::steppedAside());
  RunLoop::advance(0.7);
  EXPECT_DOUBLE_EQ(onDock->alpha(), 1);
}

TEST_F(DockHidingTest, SwitchingAutoHideOffRestoresPanelsAtOnce) {
  events.pointerAt = {700, 0};
  RunLoop::advance(0.5);
  EXPECT_DOUBLE_EQ(onDock->alpha(), 0);
  dock.prefs.autohide = false;
  // Outlasts the 3-second cache through which the auto-hide setting is read.
  RunLoop::advance(3.2);
  EXPECT_FALSE(DockHiding::steppedAside());
  EXPECT_DOUBLE_EQ(onDock->alpha(), 1);
  // Without auto-hide nothing fades, wherever the pointer is.
  RunLoop::advance(5);
  EXPECT_DOUBLE_EQ(onDock->alpha(), 1);
}

TEST_F(DockHidingTest, HiddenPanelIsNotFadedOutButComesBackAndDeadPanelsDrop) {
  onDock->orderOut();
  events.pointerAt = {700, 0};
  RunLoop::advance(0.5);
  EXPECT_DOUBLE_EQ(onDock->alpha(), 1);
  // Stands for a panel caught partly faded: the return must bring it to 1 even though it is
  // ordered out.
  onDock->setAlpha(0.3);
  // Dropped while still registered, so the later fades have to cope with an entry whose panel is
  // gone.
  elsewhere.reset();
  events.pointerAt = {700, 500};
  RunLoop::advance(2);
  EXPECT_DOUBLE_EQ(onDock->alpha(), 1);
}

}  // namespace
}  // namespace bk
