#include "shell/AppDelegate.h"

#include <algorithm>
#include <cmath>

#include "TestSupport.h"
#include "platform/Defaults.h"
#include "platform/fake/FakePanel.h"
#include "shell/FullScreenWatcher.h"
#include "shell/Popover.h"
#include "shell/StatusItem.h"
#include "store/AdventStore.h"

namespace bk {
namespace {

TEST(PopoverHeightTest, SmallOrUnreadableReportsAreIgnoredAndTheScreenCaps) {
  using H = AppDelegate::ScreenHeights;
  EXPECT_EQ(AppDelegate::popoverTarget(80, H{875, 900}), std::nullopt);
  EXPECT_EQ(AppDelegate::popoverTarget(NAN, H{875, 900}), std::nullopt);
  EXPECT_EQ(AppDelegate::popoverTarget(500.2, H{875, 900}), 501);
  EXPECT_EQ(AppDelegate::popoverTarget(1000, H{875, 900}), 720);
  EXPECT_EQ(AppDelegate::popoverTarget(1000, H{700, 1200}), 670);
  EXPECT_EQ(AppDelegate::popoverTarget(1000, std::nullopt), 720);
  // No output enabled: the screen reports no height, and the popover never asks for less than 240.
  EXPECT_EQ(AppDelegate::popoverTarget(790, H{0, 0}), 240);
  EXPECT_EQ(AppDelegate::popoverTarget(180, H{0, 0}), 180);
  EXPECT_EQ(AppDelegate::popoverTarget(790, H{200, 240}), 240);
}

TEST(FullScreenTest, AWindowOfTheFrontApplicationTheSizeOfAScreen) {
  const std::vector<QSizeF> screens{{1600, 1000}, {1920, 1080}};
  auto window = [](std::int64_t pid, QRectF r, int layer = 0, bool state = false, std::uint32_t number = 1) {
    return WindowInfo{number, pid, layer, r, 1, false, state};
  };
  // Window 5 is an overlay: see-through or taking no clicks (a snow program's sky).
  const auto seeThrough = [](std::uint32_t w) { return w == 5; };
  struct Case {
    std::int64_t front;
    WindowInfo window;
    bool full;
  } cases[] = {
      {42, window(42, {1600, 0, 1920, 1080}), true},
      {42, window(42, {0, 0, 1599.5, 1000.4}), true},      // within less than a point
      {42, window(42, {0, 0, 1599, 1000}), false},         // a point narrower
      {42, window(7, {0, 0, 1600, 1000}), false},          // another process's window
      {42, window(42, {0, 0, 1600, 1000}, 3), false},      // not an ordinary window
      {42, window(42, {0, 0, 1200, 700}, 3, true), true},  // its state says full screen
      {42, window(7, {0, 0, 1200, 700}, 0, true), false},
      {99, window(99, {0, 0, 1600, 1000}), false},               // this process itself
      {0, window(0, {0, 0, 1600, 1000}), false},                 // nothing in front
      {42, window(42, {0, 0, 1600, 1000}, 0, false, 5), false},  // an overlay the size of the screen
      {42, window(42, {0, 0, 1600, 1000}, 0, true, 5), true},    // unless its state says full screen
  };
  for (const auto& c : cases)
    EXPECT_EQ(FullScreenWatcher::somethingIsFullScreen(c.front, 99, {c.window}, screens, seeThrough), c.full)
        << c.window.bounds.width();
}

class AppDelegateTest : public test::VirtualTimeTest {
 protected:
  void SetUp() override {
    test::VirtualTimeTest::SetUp();
    fake::FakePanel::install();
    app = std::make_unique<AppDelegate>(*defaults);
    app->applicationDidFinishLaunching();
    RunLoop::advance(0.1);
    // Without a tray (as here) the popover opens at launch.
    if (app->popover()->isShown()) app->popover()->close();
  }
  void TearDown() override {
    app.reset();
    test::VirtualTimeTest::TearDown();
  }
  AdventStore& store() { return app->store(); }
  std::unique_ptr<Defaults> defaults = Defaults::inMemory();
  std::unique_ptr<AppDelegate> app;
};

TEST_F(AppDelegateTest, ManyChangesInOneTurnGiveOneRefresh) {
  const int before = app->refreshCount();
  for (int i = 0; i < 10; ++i) store().treeRibbon.set(i % 2 == 0);
  RunLoop::drain();
  EXPECT_EQ(app->refreshCount(), before + 1);
  RunLoop::advance(1);
  EXPECT_EQ(app->refreshCount(), before + 1);
}

TEST_F(AppDelegateTest, StatusPictureFollowsReadyDoorsDoorTwentyFiveAndHideAll) {
  EXPECT_EQ(app->statusPicture().name, "menubar_color_dark");  // door 1 is ready on the first day
  store().openChecked(Day::tree);
  RunLoop::advance(2);
  EXPECT_EQ(app->statusPicture(), (AppDelegate::StatusPicture{"menubar_outline", true}));
  store().opened.set(everyDay());
  RunLoop::advance(0.1);
  EXPECT_EQ(app->statusPicture().name, "menubar_gold_dark");
  EXPECT_EQ(AppDelegate::statusPictureFor(store(), false).name, "menubar_gold_light");
  store().hideEverything.set(true);
  RunLoop::advance(0.1);
  EXPECT_EQ(app->statusPicture(), (AppDelegate::StatusPicture{"menubar_outline", true}));
}

TEST_F(AppDelegateTest, ChangingASettingOfTheOpenPageBringsItsDecorationsBack) {
  store().opened.set({Day::tree, Day::snow, Day::countdown, Day::treeLights});
  store().hidden.set({Day::tree, Day::snow, Day::treeLights});
  store().editingDay.set(Day::treeLights);
  RunLoop::advance(0.1);
  store().treeLightSpeed.set(TreeLightSpeed::fast);
  RunLoop::advance(0.1);
  EXPECT_EQ(store().hidden(), (DaySet{Day::snow}));
  // A companion setting on another page brings its own decoration back too.
  store().hidden.set({Day::snow, Day::countdown});
  store().editingDay.set(Day::countdown);
  RunLoop::advance(0.1);
  store().snowOnCountdown.set(!store().snowOnCountdown());
  RunLoop::advance(0.1);
  EXPECT_EQ(store().hidden(), (DaySet{}));
  // With no page open, a change keeps hidden decorations hidden.
  store().hidden.set({Day::snow});
  store().editingDay.set(std::nullopt);
  RunLoop::advance(0.1);
  store().snowAmount.set(SnowAmount::heavy);
  RunLoop::advance(0.1);
  EXPECT_EQ(store().hidden(), (DaySet{Day::snow}));
}

TEST_F(AppDelegateTest, MinuteClockAnnouncesAChangeAndReshufflesOnANewDay) {
  store().openChecked(Day::tree);
  store().dailyShuffle.set(true);
  RunLoop::advance(40);  // past the door's arrival and welcome
  const int before = app->refreshCount();
  RunLoop::advance(60);
  EXPECT_EQ(app->refreshCount(), before + 1);
  const QString stamp = store().lastShuffleDay();
  // To five minutes before midnight at once: a whole day of the dressed tree's frames is
  // minutes of test time.
  Clock::stepVirtualWall(13 * 3600 + 53 * 60);
  RunLoop::advance(5 * 60);
  EXPECT_EQ(store().lastShuffleDay(), stamp);
  RunLoop::advance(5 * 60);
  EXPECT_NE(store().lastShuffleDay(), stamp);
}

TEST_F(AppDelegateTest, WithoutATrayThePopoverOpensAtLaunchAndSaysWhy) {
  if (StatusItem::trayAvailable()) GTEST_SKIP() << "this desktop has a tray";
  logLines.clear();
  AppDelegate other(*defaults);
  other.applicationDidFinishLaunching();
  EXPECT_TRUE(other.popover()->isShown());
  EXPECT_EQ(std::count_if(logLines.begin(), logLines.end(),
                          [](const std::string& l) { return l.find("no system tray") != std::string::npos; }),
            1);
  other.popover()->close();
}

TEST_F(AppDelegateTest, TheTrayClickThatOpensThePopoverIsNoOutsideClick) {
  // This tray does not say where the icon is: the click that has just reached it counts.
  app->statusItem()->clicked.send();
  ASSERT_TRUE(app->popover()->isShown());
  app->popover()->clickedOutside(QPoint(-500, -500));
  EXPECT_TRUE(app->popover()->isShown());
  RunLoop::advance(0.6);
  app->popover()->clickedOutside(QPoint(-500, -500));
  EXPECT_FALSE(app->popover()->isShown());
  // That outside click may have reached the icon too: it does not open it again at once.
  app->statusItem()->clicked.send();
  EXPECT_FALSE(app->popover()->isShown());
  RunLoop::advance(0.4);
  app->statusItem()->clicked.send();
  EXPECT_TRUE(app->popover()->isShown());
  app->statusItem()->clicked.send();
  EXPECT_FALSE(app->popover()->isShown());
}

TEST_F(AppDelegateTest, ClosingThePopoverEndsEditing) {
  app->togglePopover();
  ASSERT_TRUE(app->popover()->isShown());
  store().editingDay.set(Day::wreath);
  app->popover()->clickedOutside(QPoint(-500, -500));
  EXPECT_FALSE(app->popover()->isShown());
  EXPECT_EQ(store().editingDay(), std::nullopt);
}

}  // namespace
}  // namespace bk
