#include "menubar/MistletoeController.h"

#include <cmath>

#include "MistletoeFixture.h"
#include "platform/fake/FakePanel.h"
#include "platform/layers/Layer.h"
#include "runtime/Pacer.h"
#include "runtime/WindowList.h"

namespace bk {
namespace {

constexpr double kTick = 1.0 / 60;

class MistletoeControllerTest : public test::MistletoeTest {
 protected:
  // Steps the pacer `n` times at its fast rate.
  void ticks(int n) {
    for (int i = 0; i < n; ++i) RunLoop::advance(kTick);
  }
  double sprigScale() const { return mistletoe->view().sprig()->transform().toQTransform().m11(); }
};

TEST_F(MistletoeControllerTest, HangsCentredUnderTheTopPanelOrAtTheNotch) {
  struct Case {
    const char* name;
    MistletoeSize size;
    bool lights;
    bool notch;
    bool band;
    QPointF hook;
    double width, height;
  };
  const double medium = 150 * 380.0 / 340 + 40;
  for (const Case& c : {
           Case{"small", MistletoeSize::small, false, false, true, {800, 979}, 110 * 380.0 / 340 + 40, 180},
           Case{"medium", MistletoeSize::medium, false, false, true, {800, 979}, medium, 220},
           Case{"large", MistletoeSize::large, false, false, true, {800, 979}, 200 * 380.0 / 340 + 40, 270},
           Case{"lights along the top", MistletoeSize::medium, true, false, true, {800, 933}, medium, 220 + 46},
           Case{"no top band", MistletoeSize::medium, false, false, false, {800, 1003}, medium, 220},
           Case{"notched second screen", MistletoeSize::medium, false, true, true, {2390, 947}, medium, 220},
       }) {
    SCOPED_TRACE(c.name);
    std::vector<Screen> list;
    list.reserve(2);
    list.push_back(c.band ? screen("main", {0, 0, 1600, 1000}, 60) : screen("main", {0, 0, 1600, 1000}, 60, 0));
    if (c.notch) list.push_back(notched());
    screens.set(list);
    store->mistletoeSize.set(c.size);
    store->opened.set(c.lights ? DaySet{Day::tree, Day::mistletoe, Day::lights} : DaySet{Day::tree, Day::mistletoe});
    make().refresh();
    EXPECT_EQ(mistletoe->hook(), c.hook);
    const QRectF frame = mistletoe->panel()->frame();
    EXPECT_NEAR(frame.width(), c.width, 1e-9);
    EXPECT_NEAR(frame.height(), c.height, 1e-9);
    EXPECT_NEAR(frame.center().x(), c.hook.x(), 1e-9);
    EXPECT_NEAR(frame.top() + frame.height(), c.hook.y() + (c.lights ? 46 : 0), 1e-9);  // y up: the top edge
    EXPECT_EQ(mistletoe->view().twine()->isHidden(), !c.lights);
    EXPECT_TRUE(mistletoe->panel()->isVisible());
    EXPECT_TRUE(mistletoe->panel()->ignoresMouseEvents());
  }
  // The lights showing elsewhere: no drop.
  store->opened.set({Day::tree, Day::mistletoe, Day::lights});
  store->lightsOnTop.set(false);
  store->mistletoeSize.set(MistletoeSize::medium);
  screens.set({screen("main", {0, 0, 1600, 1000}, 60)});
  mistletoe->refresh();
  EXPECT_EQ(mistletoe->hook(), QPointF(800, 979));
}

TEST_F(MistletoeControllerTest, GrowsOutOfTheHookOverTwoSecondsWithAnOvershoot) {
  make().refresh();
  EXPECT_NEAR(sprigScale(), 0.02, 1e-9);
  double most = 0;
  double at1s = 0;
  for (int i = 1; i <= 150; ++i) {
    ticks(1);
    most = std::max(most, sprigScale());
    if (i == 66) at1s = mistletoe->grown();
  }
  EXPECT_NEAR(at1s, 1.1 / 2.2, 0.02);
  EXPECT_GT(most, 1.02);
  EXPECT_EQ(mistletoe->grown(), 1);
  EXPECT_NEAR(sprigScale(), 1, 1e-9);
  // A refresh while it shows leaves it grown; coming back after hiding regrows it.
  mistletoe->refresh();
  EXPECT_EQ(mistletoe->grown(), 1);
  store->hidden.set({Day::mistletoe});
  mistletoe->refresh();
  EXPECT_FALSE(mistletoe->panel()->isVisible());
  EXPECT_FALSE(mistletoe->isRunning());
  store->hidden.set({});
  mistletoe->refresh();
  EXPECT_EQ(mistletoe->grown(), 0);
}

TEST_F(MistletoeControllerTest, SwaysWhenBrushedWithinItsLimitsAndComesToRest) {
  grownIn();
  const QPointF hook = mistletoe->hook();
  // Restarted with the pointer in the push zone and moving: the first step never pushes.
  store->hidden.set({Day::mistletoe});
  mistletoe->refresh();
  store->hidden.set({});
  mistletoe->refresh();
  events.pointerAt = hook + QPointF(-60, -50);
  ticks(1);
  EXPECT_EQ(mistletoe->spin(), 0);
  double lastSpin = 0;
  for (int i = 0; i < 30; ++i) {
    events.pointerAt += QPointF(i % 2 ? -300 : 300, 0);
    if (std::abs(events.pointerAt.x() - hook.x()) >= 75) events.pointerAt.setX(hook.x());
    ticks(1);
    EXPECT_LE(std::abs(mistletoe->spin() - lastSpin), 1.2 + 0.1);
    EXPECT_LE(std::abs(mistletoe->spin()), 4);
    EXPECT_LE(std::abs(mistletoe->angle()), 0.6);
    lastSpin = mistletoe->spin();
  }
  EXPECT_NE(mistletoe->angle(), 0);
  events.pointerAt = {40, 40};
  RunLoop::advance(20);
  EXPECT_EQ(mistletoe->angle(), 0);
  EXPECT_EQ(mistletoe->spin(), 0);
  // Still and the pointer away: the pacer drops to its slow rate.
  EXPECT_FALSE(mistletoe->isFast());
}

TEST_F(MistletoeControllerTest, HeartsRiseOnceThePointerRestsBelowAndADropOutResetsTheWait) {
  grownIn();
  events.pointerAt = mistletoe->hook() - QPointF(0, 75);
  ticks(41);  // 0.68 s
  EXPECT_EQ(mistletoe->heartsSent(), 0);
  ticks(3);
  EXPECT_EQ(mistletoe->heartsSent(), 1);
  ticks(28 * 3);  // three more intervals: 0.45 s is 27 steps and a hair, so 28
  EXPECT_EQ(mistletoe->heartsSent(), 4);
  // One step outside the zone: the next heart waits the full 0.7 s again.
  events.pointerAt = mistletoe->hook() - QPointF(0, 10);
  ticks(1);
  EXPECT_EQ(mistletoe->waiting(), 0);
  events.pointerAt = mistletoe->hook() - QPointF(0, 75);
  ticks(41);
  EXPECT_EQ(mistletoe->heartsSent(), 4);
  ticks(3);
  EXPECT_EQ(mistletoe->heartsSent(), 5);
  // Hearts off: none, and the wait stays reset.
  store->mistletoeHearts.set(false);
  ticks(120);
  EXPECT_EQ(mistletoe->heartsSent(), 5);
  EXPECT_EQ(mistletoe->waiting(), 0);
  // The hearts fly for 1.6 s and take themselves away.
  RunLoop::advance(2);
  EXPECT_EQ(mistletoe->view().root()->sublayers().size(), 2u);
}

// Hearts rising under a resting pointer are a repeating effect: the sprig steps and draws
// them at 30 a second. Its growth and a brisk swing step and draw at 60; a pointer stirring
// under it and a swing's last sub-point sway step at 60 and draw at 30.
TEST_F(MistletoeControllerTest, HeartsAloneComeAtThirtyASecondTheSprigsOwnMotionAtSixty) {
  make();
  fake::FakePanel::of(mistletoe->panel()->window()).presents = true;
  // Steps and frames a second over the next 0.5 s.
  const auto rates = [this] {
    const int sent = fake::FakePanel::sends;
    ticks(30);
    return std::pair{std::lround(1 / FrameClock::shared().every()), 2 * (fake::FakePanel::sends - sent)};
  };
  using Rates = std::pair<long, int>;
  mistletoe->refresh();
  EXPECT_EQ(rates(), Rates(60, 60)) << "growing";
  RunLoop::advance(2.5);
  events.pointerAt = mistletoe->hook() - QPointF(0, 150);  // below the push zone's reach
  RunLoop::advance(2);
  ASSERT_EQ(mistletoe->angle(), 0);
  ASSERT_GT(mistletoe->heartsSent(), 0);
  EXPECT_EQ(rates(), Rates(30, 30)) << "hearts alone";

  for (int i = 0; i < 6; ++i) {  // stirring up and down: no push
    events.pointerAt += QPointF(0, i % 2 ? 4 : -4);
    ticks(1);
  }
  EXPECT_NEAR(FrameClock::shared().every(), 1.0 / 60, 1e-9) << "pointer stirring";
  events.pointerAt = mistletoe->hook() - QPointF(40, 100);  // a brush across the push zone
  ticks(1);
  EXPECT_EQ(rates(), Rates(60, 60)) << "swinging";
  while (std::hypot(mistletoe->angle(), mistletoe->spin() / 4.94) > 0.01) ticks(1);
  EXPECT_EQ(rates(), Rates(60, 30)) << "swaying a little";
  while (mistletoe->angle() != 0) ticks(1);
  ticks(2);
  EXPECT_EQ(rates(), Rates(30, 30)) << "at rest again";
  const int sent = mistletoe->heartsSent();
  RunLoop::advance(1);
  EXPECT_GE(mistletoe->heartsSent(), sent + 2);
}

TEST_F(MistletoeControllerTest, ItsLevelFollowsTheStoreAtEveryRefresh) {
  make().refresh();
  EXPECT_EQ(mistletoe->panel()->level(), WindowLevel::floating);
  store->mistletoeAboveWindows.set(false);
  mistletoe->refresh();
  EXPECT_EQ(mistletoe->panel()->level(), MistletoeController::desktopLevel);
  store->morningPlaying.set(true);
  mistletoe->refresh();
  EXPECT_EQ(mistletoe->panel()->level(), WindowLevel::status);
  store->morningPlaying.set(false);
  store->editingDay.set(Day::mistletoe);
  mistletoe->refresh();
  EXPECT_EQ(mistletoe->panel()->level(), MistletoeController::desktopLevel);
}

// Under a window covering it whole the sprig's step rests: it grows no further meanwhile and
// goes on from where it stood once the window goes behind it.
TEST_F(MistletoeControllerTest, GrowingRestsWhileAWindowCoversTheSprigAndGoesOnUncovered) {
  make().refresh();
  RunLoop::advance(0.5);
  const QRectF f = mistletoe->panel()->frame();
  WindowInfo self{mistletoe->panel()->windowNumber(), 1, 0, QRectF(f.x(), 1000 - f.bottom(), f.width(), f.height())};
  self.ours = true;  // the window list is in top-left points
  const WindowInfo term{0x500001, 7, 0, QRectF(0, 0, 1600, 1000)};

  windows.windows = {term, self};
  events.activeWindowChanged.send(term.number);
  RunLoop::advance(0.5);
  ASSERT_FALSE(mistletoe->panel()->isSeen());
  const double covered = mistletoe->grown();
  ASSERT_GT(covered, 0);
  ASSERT_LT(covered, 0.6);
  RunLoop::advance(3);
  EXPECT_EQ(mistletoe->grown(), covered);

  windows.windows = {self, term};
  events.activeWindowChanged.send(term.number);
  RunLoop::advance(0.5);
  ASSERT_TRUE(mistletoe->panel()->isSeen());
  EXPECT_GT(mistletoe->grown(), covered);
  EXPECT_LT(mistletoe->grown(), 1);  // on from where it stood, not the three seconds caught up
  RunLoop::advance(2.5);
  EXPECT_EQ(mistletoe->grown(), 1);
}

}  // namespace
}  // namespace bk
