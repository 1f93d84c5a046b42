/*
 * Drives one running application on a virtual X11 desktop with clicks and key presses sent by
 * xdotool, then checks the popover, the store and the window stack. The application and its
 * in-memory settings are built once for the suite and shared by the tests, so a test that changes
 * a setting or the popover's size has to put it back. The X server, the window manager and the
 * application answer in their own time, so expected changes are polled for with a limit, while
 * checks that nothing changed follow a fixed pause.
 */
#include <gtest/gtest.h>

#include <QCursor>
#include <QImage>
#include <QProcess>
#include <QWindow>
#include <cstdlib>
#include <optional>

#include "Desktop.h"
#include "platform/Defaults.h"
#include "platform/RunLoop.h"
#include "platform/WindowLevel.h"
#include "platform/layers/Layer.h"
#include "platform/x11/Connection.h"
#include "platform/x11/X11Desktop.h"
#include "platform/x11/X11HotKey.h"
#include "runtime/DecorationPanel.h"
#include "shell/AppDelegate.h"
#include "shell/Popover.h"
#include "shell/StatusItem.h"
#include "store/AdventStore.h"

namespace bk {
namespace {

using test::Desktop;

// The application as a person starts it, on the virtual desktop, over in-memory settings.
class ShellDesktopTest : public ::testing::Test {
 protected:
  // Without a desktop nothing is built and app stays null, which TearDown has to allow for. The
  // X11 desktop and hot key are installed before the AppDelegate is created and launched. Neither
  // defaults nor app is deleted here, so the reference the delegate was given stays valid for the
  // whole suite.
  static void SetUpTestSuite() {
    if (!Desktop::running()) return;
    x11::installDesktop();
    x11::X11HotKey::install();
    defaults = Defaults::inMemory().release();
    app = new AppDelegate(*defaults);
    app->applicationDidFinishLaunching();
  }
  void SetUp() override {
    BK_NEED_DESKTOP();
    if (app->popover()->isShown()) app->popover()->close();
    Desktop::spin(0.4);  // past the guard against a tray click reopening what it closed
  }
  // Doors a test opened close again, and what it hid shows, so the next one starts bare.
  void TearDown() override {
    if (!app) return;
    store().editingDay.set(std::nullopt);
    store().hideEverything.set(false);
    store().opened.set({});
  }
  static void click(QPoint p) {
    Desktop::sh("xdotool mousemove " + std::to_string(p.x()) + " " + std::to_string(p.y()) + " click 1");
  }
  static QPoint trayIcon() { return app->statusItem()->geometry().center(); }
  static AdventStore& store() { return app->store(); }
  // The rectangle counts from the top left and is converted to the panels' own coordinates; the
  // content fills it from (0, 0). The panel is not ordered in yet, so the caller shows it and
  // takes it away again.
  static std::shared_ptr<DecorationPanel> coloured(QRectF topLeft, int level) {
    auto panel = DecorationPanel::make(x11::Coords::fromTopLeft(topLeft), true, level);
    auto content = Layer::make();
    content->setFrame(QRectF(QPointF(0, 0), topLeft.size()));
    content->setBackgroundColor(QColor(30, 140, 60));
    panel->setContentLayer(content);
    return panel;
  }
  // The first display's tree window once it shows; null when it has not within six seconds.
  static std::shared_ptr<DecorationPanel> shownTree() {
    std::shared_ptr<DecorationPanel> tree;
    Desktop::waitFor(
        [&] {
          for (const auto& p : DecorationPanel::all())
            if (p->cardRole == CardRole::tree && p->displayIndex == 0 && p->isVisible()) tree = p;
          return tree != nullptr;
        },
        6);
    return tree;
  }
  static std::uint32_t popoverFrame() { return Desktop::frameOf(app->popover()->window()->winId()); }

  static inline Defaults* defaults = nullptr;
  static inline AppDelegate* app = nullptr;
};

TEST_F(ShellDesktopTest, TrayIconOpensThePopoverBelowItAndASecondClickClosesIt) {
  ASSERT_TRUE(Desktop::waitFor([] { return !app->statusItem()->geometry().isEmpty(); }, 5))
      << "the tray icon never reached the panel's tray";
  const QRect icon = app->statusItem()->geometry();
  EXPECT_LT(icon.top(), 28);  // in the top panel
  click(trayIcon());
  ASSERT_TRUE(Desktop::waitFor([] { return app->popover()->isShown(); }));
  EXPECT_TRUE(Desktop::waitFor([&] { return app->popover()->frame().width() == 460; }));
  EXPECT_GE(app->popover()->frame().top(), icon.bottom());
  Desktop::screenshot("popover-open");
  Desktop::spin(0.4);
  click(trayIcon());
  EXPECT_TRUE(Desktop::waitFor([] { return !app->popover()->isShown(); }));
}

TEST_F(ShellDesktopTest, ThePopoverTakesTheLastHeightReportedInATurn) {
  const auto height = [] { return app->popover()->contentSize().height(); };
  const QSize before = app->popover()->contentSize();
  // Queues a turn of its own behind the height changes and waits for it, by which time they should
  // have been applied. The flag is shared so that it outlives this call if the wait gives up
  // first.
  const auto settled = [] {
    auto done = std::make_shared<bool>(false);
    RunLoop::nextTurn([done] { *done = true; });
    return Desktop::waitFor([done] { return *done; });
  };
  app->setPopoverHeight(400);
  ASSERT_TRUE(settled());
  EXPECT_EQ(height(), 400);
  // A page passing through a taller height and back to the one shown, within one turn.
  app->setPopoverHeight(650);
  // 400 is what is on show already, but the call must still replace the pending 650; skipping it
  // as no change would leave the popover at 650.
  app->setPopoverHeight(400);
  ASSERT_TRUE(settled());
  EXPECT_EQ(height(), 400);
  app->setPopoverHeight(650);
  // 300.5 has to end as 301, not 300, so that half a pixel of the page is not cut off.
  app->setPopoverHeight(300.5);
  ASSERT_TRUE(settled());
  EXPECT_EQ(height(), 301);
  app->popover()->setContentSize(before);
}

TEST_F(ShellDesktopTest, TwentyTrayClicksOpenAndCloseThePopoverInTurn) {
  ASSERT_TRUE(Desktop::waitFor([] { return !app->statusItem()->geometry().isEmpty(); }, 5));
  int right = 0;
  for (int i = 0; i < 20; ++i) {
    // SetUp leaves the popover closed, so clicks 0, 2, 4 and so on open it and the odd ones close
    // it.
    const bool open = i % 2 == 0;
    click(trayIcon());
    const bool reached = Desktop::waitFor([open] { return app->popover()->isShown() == open; }, 2);
    Desktop::spin(0.35);  // long enough for the click, seen again from the root, to have closed it
    // A click counts when the popover both reached the wanted state and still holds it after the
    // pause; a click handled twice could reach it and then flip back.
    if (reached && app->popover()->isShown() == open) ++right;
  }
  EXPECT_EQ(right, 20);
}

TEST_F(ShellDesktopTest, TheLiftedTreeStaysUnderThePopoverAndGoesBackAmongTheWindows) {
  ASSERT_TRUE(Desktop::waitFor([] { return !app->statusItem()->geometry().isEmpty(); }, 5));
  click(trayIcon());
  ASSERT_TRUE(Desktop::waitFor([] { return app->popover()->isShown(); }));
  store().openChecked(Day::tree);
  store().editingDay.set(Day::tree);  // its page is open
  const std::shared_ptr<DecorationPanel> tree = shownTree();
  ASSERT_TRUE(tree);
  EXPECT_TRUE(Desktop::waitFor([&] { return tree->isLifted(); }));
  // The order runs from the bottom up: the tree first, the popover above it.
  EXPECT_TRUE(Desktop::waitFor([&] {
    return Desktop::stackedInOrder({tree->windowNumber(), popoverFrame()});
  })) << "the tree is drawn over the popover";
  Desktop::spin(1.5);  // past the welcome fade
  Desktop::screenshot("tree-under-popover");

  click(trayIcon());
  ASSERT_TRUE(Desktop::waitFor([] { return !app->popover()->isShown(); }));
  EXPECT_TRUE(Desktop::waitFor([&] { return !tree->isLifted(); }));
  // xdotool counts from the top left, so the panel's frame is converted first. The 20 pixel offset
  // makes the terminal overlap the tree, so that one really covers the other.
  const QRectF where = x11::Coords::toTopLeft(tree->frame());
  const std::uint32_t term = Desktop::term("bk-term-1");
  Desktop::sh("xdotool windowmove --sync " + std::to_string(term) + " " + std::to_string(int(where.x()) + 20) + " " +
              std::to_string(int(where.y()) + 20));
  ASSERT_TRUE(Desktop::activate(term));
  EXPECT_TRUE(Desktop::waitFor([&] {
    return Desktop::stackedInOrder({tree->windowNumber(), Desktop::frameOf(term)});
  }));
  Desktop::screenshot("terminal-over-tree");
  // TearDown does not reset hidden, so it is done here.
  store().hidden.set({});
  store().opened.set({});
  Desktop::spin(0.3);
}

TEST_F(ShellDesktopTest, APanelComingDownToLevelZeroGoesJustUnderTheActiveWindow) {
  const std::uint32_t term1 = Desktop::term("bk-term-1"), term2 = Desktop::term("bk-term-2");
  ASSERT_TRUE(term1 && term2);
  auto panel = coloured(QRectF(250, 250, 300, 200), WindowLevel::normal);
  panel->orderFront();
  panel->lift(true, WindowLevel::normal);
  EXPECT_TRUE(Desktop::waitFor([&] {
    const auto stack = Desktop::stacking();
    const std::size_t at = Desktop::indexIn(stack, panel->windowNumber());
    // A higher index is nearer the top. The bound rules out a panel that is not in the stack yet,
    // whose index could otherwise pass as above the terminal.
    return at < stack.size() && at > Desktop::indexIn(stack, Desktop::frameOf(term2));
  }));
  // The active window sets where the panel lands: with term1 activated it goes directly below that
  // window, not to the bottom of the stack.
  ASSERT_TRUE(Desktop::activate(term1));
  panel->lift(false, WindowLevel::normal);
  EXPECT_TRUE(Desktop::waitFor([&] { return Desktop::justAbove(Desktop::frameOf(term1), panel->windowNumber()); }));
  // From then on it stays among the windows: the next one activated comes over it.
  ASSERT_TRUE(Desktop::activate(term2));
  EXPECT_TRUE(Desktop::stackedInOrder({panel->windowNumber(), Desktop::frameOf(term2)}));
  panel->orderOut();
}

TEST_F(ShellDesktopTest, APanelComingDownWhileOurOwnWindowIsActiveStaysUnderTheWindowTheUserGoesBackTo) {
  const std::uint32_t term1 = Desktop::term("bk-term-1"), term2 = Desktop::term("bk-term-2");
  ASSERT_TRUE(term1 && term2);
  // term2 is the last window of another program to be active before our own one takes over, which
  // makes it the one the panel must land under.
  ASSERT_TRUE(Desktop::activate(term2));
  auto panel = coloured(QRectF(250, 250, 300, 200), WindowLevel::normal);
  panel->orderFront();
  panel->lift(true, WindowLevel::normal);
  // One of our own windows is active as the panel comes down, as the popover is.
  QWindow own;
  own.setGeometry(600, 500, 200, 120);
  own.show();
  ASSERT_TRUE(Desktop::waitFor([&] { return own.isExposed(); }));
  ASSERT_TRUE(Desktop::activate(std::uint32_t(own.winId())));
  panel->lift(false, WindowLevel::normal);
  Desktop::spin(0.3);  // comes down while our window is still the active one
  own.hide();
  EXPECT_TRUE(Desktop::waitFor([&] { return Desktop::justAbove(Desktop::frameOf(term2), panel->windowNumber()); }));
  panel->orderOut();
}

TEST_F(ShellDesktopTest, AClickOnALiftedPanelKeepsThePopoverOpenAndOneOnTheDesktopClosesIt) {
  auto panel =
      DecorationPanel::make(x11::Coords::fromTopLeft(QRectF(200, 600, 200, 120)), false, WindowLevel::floating);
  auto content = Layer::make();
  content->setFrame(QRectF(0, 0, 200, 120));
  content->setBackgroundColor(QColor(180, 30, 40));
  panel->setContentLayer(content);
  panel->orderFront();
  panel->lift(true, WindowLevel::floating);
  const std::uint32_t number = panel->windowNumber();
  // Until the X server reports the window viewable, a click there would reach whatever lies
  // beneath.
  ASSERT_TRUE(Desktop::waitFor([number] {
    return Desktop::sh("xwininfo -id " + std::to_string(number)).find("IsViewable") != std::string::npos;
  }));
  Desktop::spin(0.3);
  click(trayIcon());
  ASSERT_TRUE(Desktop::waitFor([] { return app->popover()->isShown(); }));
  // An open page gives the closing something to clear, which the last check looks for.
  store().editingDay.set(Day::wreath);
  Desktop::spin(0.4);
  // The centre of the panel, which covers x 200 to 400 and y 600 to 720; the later click at (700,
  // 900) is well outside it.
  click(QPoint(300, 660));
  Desktop::spin(0.6);
  EXPECT_TRUE(app->popover()->isShown());
  click(QPoint(700, 900));
  EXPECT_TRUE(Desktop::waitFor([] { return !app->popover()->isShown(); }));
  EXPECT_EQ(store().editingDay(), std::nullopt);
  panel->orderOut();
}

TEST_F(ShellDesktopTest, HotKeyFlipsHideAllOnceADoorIsOpenAndNotWhenTurnedOff) {
  auto press = [] {
    Desktop::sh("xdotool key ctrl+alt+h");
    Desktop::spin(0.5);
  };
  store().opened.set({});
  Desktop::spin(0.2);
  press();
  EXPECT_FALSE(store().hideEverything());
  store().opened.set({Day::tree});
  Desktop::spin(0.2);
  press();
  EXPECT_TRUE(Desktop::waitFor([] { return store().hideEverything(); }));
  press();
  EXPECT_TRUE(Desktop::waitFor([] { return !store().hideEverything(); }));
  store().hideShortcut.set(false);
  Desktop::spin(0.2);
  press();
  EXPECT_FALSE(store().hideEverything());
  // The store is shared and TearDown leaves this setting alone.
  store().hideShortcut.set(true);
  Desktop::spin(0.2);
}

TEST_F(ShellDesktopTest, HoldingTheHotKeyTogglesOnce) {
  store().opened.set({Day::tree});
  Desktop::spin(0.2);
  const bool before = store().hideEverything();
  // Two seconds is long enough for the keyboard's auto-repeat to send further presses, and those
  // must not toggle again.
  Desktop::sh("xdotool keydown ctrl+alt+h sleep 2 keyup ctrl+alt+h");
  EXPECT_TRUE(Desktop::waitFor([&] { return store().hideEverything() != before; }));
  Desktop::spin(0.5);
  EXPECT_EQ(store().hideEverything(), !before);
  if (store().hideEverything() != before) store().hideEverything.set(before);
  Desktop::spin(0.2);
}

TEST_F(ShellDesktopTest, AWindowFillingTheScreenPausesDecorationsUntilTheOptionIsOff) {
  QProcess xterm;
  xterm.start("xterm", {"-title", "bk-full", "-fullscreen"});
  ASSERT_TRUE(xterm.waitForStarted());
  Desktop::waitFor([] { return Desktop::term("bk-full") != 0; }, 5);
  Desktop::sh("xdotool windowactivate " + std::to_string(Desktop::term("bk-full")));
  EXPECT_TRUE(Desktop::waitFor([] { return store().pausedForFullScreen(); }, 2.5));
  Desktop::screenshot("full-screen");
  // The window still fills the screen here, so it is the option alone that ends the pause.
  store().hideInFullScreen.set(false);
  EXPECT_TRUE(Desktop::waitFor([] { return !store().pausedForFullScreen(); }, 1));
  // Back on before the window goes, so that the pause can set in again and the last check is about
  // the window's end.
  store().hideInFullScreen.set(true);
  xterm.kill();
  xterm.waitForFinished();
  EXPECT_TRUE(Desktop::waitFor([] { return !store().pausedForFullScreen(); }, 2.5));
}

TEST_F(ShellDesktopTest, TheCompositorGoingAndComingUnderTheShownTreeLeavesNoBlackBox) {
  store().hideEverything.set(false);  // whatever a hot key test on a slow machine left
  store().openChecked(Day::tree);
  const std::shared_ptr<DecorationPanel> tree = shownTree();
  ASSERT_TRUE(tree);
  // A terminal under the tree's window, so black would show where the tree is transparent.
  const QRect where = x11::Coords::toTopLeft(tree->frame()).toRect();
  const std::uint32_t term = Desktop::term("bk-term-2");
  // The terminal is 40 pixels larger each way and starts 20 to the left and 30 above, so it
  // reaches 20 past the tree's window on either side, 30 above and 10 below.
  Desktop::sh("xdotool windowsize --sync " + std::to_string(term) + " " + std::to_string(where.width() + 40) + " " +
              std::to_string(where.height() + 40) + " windowmove --sync " + std::to_string(term) + " " +
              std::to_string(where.x() - 20) + " " + std::to_string(where.y() - 30));
  ASSERT_TRUE(Desktop::waitFor([&] {
    return Desktop::stackedInOrder({Desktop::frameOf(term), tree->windowNumber()});
  }));
  const QPoint corner = where.topLeft() + QPoint(6, 6);  // outside the tree's picture
  int seen = -1;
  // Screenshots until the corner shows the terminal's light colour (near `like`, or any
  // light one), for `seconds` at most; the last lightness seen.
  auto lightWhen = [&](const std::string& shot, int like, double seconds = 5) {
    Desktop::waitFor(
        [&] {
          seen = QImage(QString::fromStdString(Desktop::screenshot(shot))).pixelColor(corner).lightness();
          // A negative `like` accepts any lightness over 150 of 255. Otherwise the reading must be
          // within 12 of it: with 200 from the first shot, 188 to 212 passes and black, at 0, does
          // not.
          return like < 0 ? seen > 150 : std::abs(seen - like) <= 12;
        },
        seconds);
    // Returned even when the wait ran out, so a failed check reports the lightness really seen.
    return seen;
  };
  // The tree's first frame after the move may take a while on a loaded machine.
  const int before = lightWhen("tree-composited", -1, 15);
  EXPECT_GT(before, 150);
  // Keeps xcompmgr stopped for as long as the object lives; the reset below brings it back.
  std::optional<Desktop::Without> noCompositor(std::in_place, "xcompmgr");
  // The application's connection must have noticed the change first, or the shot could still show
  // the composited state.
  ASSERT_TRUE(Desktop::waitFor([] { return !x11::Connection::shared()->compositing(); }));
  EXPECT_NEAR(lightWhen("tree-compositor-gone", before), before, 12) << "a black box around the tree";
  noCompositor.reset();
  ASSERT_TRUE(Desktop::waitFor([] { return x11::Connection::shared()->compositing(); }));
  EXPECT_NEAR(lightWhen("tree-compositor-back", before), before, 12);
}

}  // namespace
}  // namespace bk
