/*
 * Checks what keeps decorations in step with other apps' windows: noticing glides, hurrying the
 * window list, fading panels, and working out which panel lies in front of which. Glides and
 * switches are judged by elapsed time, so the tests step virtual time to either side of each
 * limit. The stacking tests use plain window numbers and need no real windows.
 */
#include "runtime/WindowDressing.h"

#include "RuntimeFixture.h"
#include "runtime/DecorationPanel.h"
#include "runtime/WindowList.h"
#include "runtime/WindowSwitchWatcher.h"

namespace bk {
namespace {

class WindowDressingTest : public test::RuntimeTest {
 protected:
  void TearDown() override {
    RunLoop::advance(3);  // let any switch settle
    RuntimeTest::TearDown();
  }
};

TEST_F(WindowDressingTest, GlideIsAMoveWithoutAButtonHeld) {
  const QRectF r(100, 100, 500, 400);
  EXPECT_TRUE(WindowGlide::gliding(1, r));  // first sighting
  RunLoop::advance(0.2);
  EXPECT_FALSE(WindowGlide::gliding(1, r));
  // Now 0.5 s after the first sighting, which counted as a move.
  RunLoop::advance(0.3);
  EXPECT_FALSE(WindowGlide::busy());
  WindowGlide::gliding(1, r.translated(10, 0));
  RunLoop::advance(0.1);
  EXPECT_TRUE(WindowGlide::gliding(1, r.translated(10, 0)));
  // 0.3 s after the move: the window no longer glides, yet the busy time still runs.
  RunLoop::advance(0.2);
  EXPECT_FALSE(WindowGlide::gliding(1, r.translated(10, 0)));
  EXPECT_TRUE(WindowGlide::busy());  // until 0.45 s after the move
  RunLoop::advance(0.2);
  EXPECT_FALSE(WindowGlide::busy());
  // Dragged by hand: not a glide.
  events.buttons = Events::leftButton;
  RunLoop::advance(0.2);
  EXPECT_FALSE(WindowGlide::gliding(1, r.translated(80, 0)));
  events.buttons = 0;
  // The dragged position was recorded while the button was down, so letting go at the same place
  // shows no new move.
  EXPECT_FALSE(WindowGlide::gliding(1, r.translated(80, 0)));
}

TEST_F(WindowDressingTest, ClicksAndSwitchesHurryTheWindowListAndWakeDecorations) {
  int woken = 0;
  WindowGlide::watch([&] { ++woken; });
  events.click.send(Events::Click{1, true, 0});
  RunLoop::drain();
  EXPECT_EQ(woken, 1);
  EXPECT_TRUE(WindowGlide::busy());
  EXPECT_NEAR(WindowList::hurryUntil, Clock::media() + 1, 1e-9);
  // Each of the two events wakes the watcher once, taking the count from 1 to 3.
  events.workspaceChanged.send(2);
  events.applicationActivated.send();
  RunLoop::drain();
  EXPECT_EQ(woken, 3);
}

TEST_F(WindowDressingTest, ShowFadesEachPanelOnce) {
  auto p = DecorationPanel::make({0, 0, 100, 100}, true, 0);
  p->orderFront();
  WindowGlide::show({p}, false);
  RunLoop::advance(0.05);
  WindowGlide::show({p}, false);  // already out: the fade runs on
  RunLoop::advance(0.1);
  EXPECT_TRUE(p->steppedOut);
  EXPECT_DOUBLE_EQ(p->alpha(), 0);
  WindowGlide::show({p}, true);
  RunLoop::advance(0.3);
  EXPECT_FALSE(p->steppedOut);
  EXPECT_DOUBLE_EQ(p->alpha(), 1);
}

TEST_F(WindowDressingTest, StackingChains) {
  const std::uint32_t w = 50;
  // An undressed window is its own front.
  EXPECT_EQ(WindowDressing::front(w), w);
  WindowDressing::put(WindowDressing::Dress::frost, w, 61);
  EXPECT_EQ(WindowDressing::front(w), 61u);
  WindowDressing::put(WindowDressing::Dress::wrap, w, 62);
  EXPECT_EQ(WindowDressing::front(w), 62u);
  WindowDressing::put(WindowDressing::Dress::wreath, w, 63);
  // Asking below a layer gives the nearest dress under it: the wreath 63 for the village, the wrap
  // 62 for the wreath.
  EXPECT_EQ(WindowDressing::below(WindowDressing::Layer::village, w), 63u);
  EXPECT_EQ(WindowDressing::below(WindowDressing::Layer::wreath, w), 62u);
  EXPECT_EQ(WindowDressing::raise(w), 0);
  // A negative rise counts as none, so nothing is ever raised downwards.
  WindowDressing::setGarlandRise(w, -4);
  EXPECT_EQ(WindowDressing::raise(w), 0);
  WindowDressing::setGarlandRise(w, 12);
  EXPECT_EQ(WindowDressing::raise(w), 12);
}

TEST_F(WindowDressingTest, RestackingIsRateLimitedAndBehindTestsReadTheOrder) {
  auto p = DecorationPanel::make({0, 0, 100, 100}, true, 0);
  EXPECT_TRUE(WindowDressing::mayRestack(*p));
  RunLoop::advance(0.4);
  EXPECT_FALSE(WindowDressing::mayRestack(*p));
  // 0.51 s after the restack that was allowed. The refusal at 0.4 s did not start the wait again,
  // or this would be refused too.
  RunLoop::advance(0.11);
  EXPECT_TRUE(WindowDressing::mayRestack(*p));

  const std::uint32_t w = 50;
  WindowDressing::put(WindowDressing::Dress::frost, w, 61);
  // Places count from the front: the frost 61 is foremost, the panel behind it, the window last.
  std::map<std::uint32_t, int> place{{61, 0}, {p->windowNumber(), 1}, {w, 2}};
  EXPECT_TRUE(WindowDressing::underFrost({p}, w, place));
  place = {{p->windowNumber(), 0}, {61, 1}, {w, 2}};
  EXPECT_FALSE(WindowDressing::underFrost({p}, w, place));
  EXPECT_FALSE(WindowDressing::underPaper({p}, w, place));  // no paper in front
  WindowDressing::put(WindowDressing::Dress::trim, w, 64);
  // Trim counts as paper. At place 1 it lies in front of the panel, now at 3.
  place[64] = 1;
  place[p->windowNumber()] = 3;
  EXPECT_TRUE(WindowDressing::underPaper({p}, w, place));
}

TEST_F(WindowDressingTest, WorkspaceSwitchHidesWindowFollowingPanelsUntilItSettles) {
  auto follower = DecorationPanel::make({0, 0, 100, 100}, true, 0);
  follower->followsWindows = true;
  follower->orderFront();
  auto other = DecorationPanel::make({0, 0, 100, 100}, true, 0);
  other->orderFront();
  WindowSwitchWatcher::shared().spaceChanged();
  EXPECT_TRUE(WindowSwitchWatcher::shared().busy());
  // Only the panel that follows windows is hidden, and at once, before any time passes.
  EXPECT_DOUBLE_EQ(follower->alpha(), 0);
  EXPECT_DOUBLE_EQ(other->alpha(), 1);
  RunLoop::advance(0.5);
  WindowSwitchWatcher::shared().spaceChanged();  // a second switch restarts the count
  follower->setAlpha(1);                         // shown during the switch: hidden again at the next check
  RunLoop::advance(0.1);
  EXPECT_DOUBLE_EQ(follower->alpha(), 0);
  // 0.95 s after the second switch and 1.45 s after the first, so a count still running from the
  // first would have ended.
  RunLoop::advance(0.85);
  EXPECT_TRUE(WindowSwitchWatcher::shared().busy());
  RunLoop::advance(0.2);
  EXPECT_FALSE(WindowSwitchWatcher::shared().busy());
  // Leaves time for the panel to come back to full alpha once the switch has settled.
  RunLoop::advance(0.31);
  EXPECT_DOUBLE_EQ(follower->alpha(), 1);
}

}  // namespace
}  // namespace bk
