/*
 * Exercises the fake desktop services and the value types around them: panel stacking, main-window
 * rules, coordinate flipping, installable screens and workspace reports. The panel and screen
 * tests install a fake first and then work through the general interface, so the order of install
 * and use matters. The workspace test feeds reports in by hand and counts the signals that come
 * out.
 */
#include <gtest/gtest.h>

#include "platform/Screens.h"
#include "platform/WindowLevel.h"
#include "platform/WindowSource.h"
#include "platform/Workspace.h"
#include "platform/fake/FakeDesktop.h"
#include "platform/fake/FakePanel.h"

namespace bk {
namespace {

TEST(FakePanelOrder, LevelsThenOrderingAndJustAboveAnother) {
  fake::FakePanel::install();
  auto desk = Panel::create({}, true, WindowLevel::desktopIcon + 1);
  auto a = Panel::create({}, true, WindowLevel::floating);
  auto b = Panel::create({}, true, WindowLevel::floating);
  auto top = Panel::create({}, true, WindowLevel::status);
  for (auto* p : {desk.get(), a.get(), b.get(), top.get()}) p->orderFront();
  using V = std::vector<std::uint32_t>;
  // Level decides first. Within the floating level b is ahead of a because it was ordered front
  // later.
  EXPECT_EQ(fake::FakePanel::frontToBack(),
            (V{top->windowNumber(), b->windowNumber(), a->windowNumber(), desk->windowNumber()}));
  b->order(Panel::Ordering::below, a->windowNumber());
  EXPECT_EQ(fake::FakePanel::frontToBack(),
            (V{top->windowNumber(), a->windowNumber(), b->windowNumber(), desk->windowNumber()}));
  a->orderOut();
  EXPECT_FALSE(a->isVisible());
  EXPECT_EQ(fake::FakePanel::frontToBack().size(), 3u);
}

TEST(MainWindowHints, OnlyPlainNormalWindowsAreMain) {
  using T = MainWindowHints::Type;
  struct Case {
    MainWindowHints h;
    // Just the first case is true: another type, a set flag or a non-zero number is each enough to
    // rule a window out.
    bool main;
  } cases[] = {
      {{T::normal, false, 0}, true},  {{T::normal, true, 0}, false},   {{T::normal, false, 42}, false},
      {{T::dialog, false, 0}, false}, {{T::utility, false, 0}, false}, {{T::menu, false, 0}, false},
      {{T::splash, false, 0}, false}, {{T::other, false, 0}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.h.isMain(), c.main) << static_cast<int>(c.h.type);
}

TEST(ScreensFlip, TopLeftAndYUpAreTheSameFormulaBothWays) {
  const QRectF up(100, 20, 300, 200);
  const QRectF down = Screens::flip(up, 1000);
  // The new y is the height less the old y and the rectangle's own height: 1000 - 20 - 200 = 780.
  // A point has no height, so y 0 becomes 1000.
  EXPECT_EQ(down, QRectF(100, 780, 300, 200));
  EXPECT_EQ(Screens::flip(down, 1000), up);
  EXPECT_EQ(Screens::flip(QPointF(5, 0), 1000), QPointF(5, 1000));
}

TEST(InstalledServices, StandInsAnswerNothingUntilInstalled) {
  EXPECT_TRUE(Screens::shared().all().empty());
  EXPECT_EQ(Screens::shared().primaryHeight(), 0);
  EXPECT_TRUE(WindowSource::shared().onScreen().empty());
  fake::FakeScreens screens;
  int changes = 0;
  auto sub = screens.changed.connect([&] { ++changes; });
  Screens::install(&screens);
  screens.set({{"DP-1", {0, 0, 1512, 982}, {0, 0, 1512, 944}}});
  // The height comes from the first rectangle, 982, not from the second, 944.
  EXPECT_EQ(Screens::shared().primaryHeight(), 982);
  EXPECT_EQ(changes, 1);
  Screens::install(nullptr);
  EXPECT_TRUE(Screens::shared().all().empty());
}

TEST(WorkspaceReports, SignalsFireOnlyOnChange) {
  Workspace ws;
  int power = 0, locks = 0, unlocks = 0, looks = 0;
  auto a = ws.powerChanged.connect([&] { ++power; });
  auto b = ws.screenLocked.connect([&] { ++locks; });
  auto c = ws.screenUnlocked.connect([&] { ++unlocks; });
  auto d = ws.appearanceChanged.connect([&] { ++looks; });
  // This matches the state a new Workspace starts in, so it is no change and sends nothing. Of the
  // three power reports just the second counts.
  ws.reportPower(false, false);
  ws.reportPower(true, false);
  ws.reportPower(true, false);
  EXPECT_EQ(power, 1);
  EXPECT_TRUE(ws.onBattery());
  ws.reportLocked(false);  // not locked yet: no unlock
  ws.reportLocked(true);
  ws.reportLocked(true);
  ws.reportLocked(false);
  EXPECT_EQ(locks, 1);
  EXPECT_EQ(unlocks, 1);
  EXPECT_FALSE(ws.reduceMotion());
  ws.reportAppearance(true, std::nullopt);
  ws.reportAppearance(true, std::nullopt);
  EXPECT_EQ(looks, 1);
  EXPECT_EQ(ws.reduceMotion(), true);
  EXPECT_TRUE(ws.sessionActive());
}

}  // namespace
}  // namespace bk
