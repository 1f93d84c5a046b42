#include <gtest/gtest.h>

#include <QCursor>
#include <QProcess>

#include "Desktop.h"
#include "platform/Defaults.h"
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
  static void click(QPoint p) {
    Desktop::sh("xdotool mousemove " + std::to_string(p.x()) + " " + std::to_string(p.y()) + " click 1");
  }
  static QPoint trayIcon() { return app->statusItem()->geometry().center(); }
  static AdventStore& store() { return app->store(); }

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
  Desktop::spin(0.3);
  EXPECT_GE(app->popover()->frame().top(), icon.bottom());
  EXPECT_EQ(app->popover()->frame().width(), 460);
  Desktop::screenshot("popover-open");
  Desktop::spin(0.4);
  click(trayIcon());
  EXPECT_TRUE(Desktop::waitFor([] { return !app->popover()->isShown(); }));
}

TEST_F(ShellDesktopTest, AClickOnALiftedPanelKeepsThePopoverOpenAndOneOnTheDesktopClosesIt) {
  auto panel = DecorationPanel::make(x11::Coords::fromTopLeft(QRectF(200, 600, 200, 120)), false,
                                     WindowLevel::floating);
  auto content = Layer::make();
  content->setFrame(QRectF(0, 0, 200, 120));
  content->setBackgroundColor(QColor(180, 30, 40));
  panel->setContentLayer(content);
  panel->orderFront();
  panel->lift(true, WindowLevel::floating);
  const std::uint32_t number = panel->windowNumber();
  ASSERT_TRUE(Desktop::waitFor([number] {
    return Desktop::sh("xwininfo -id " + std::to_string(number)).find("IsViewable") != std::string::npos;
  }));
  Desktop::spin(0.3);
  click(trayIcon());
  ASSERT_TRUE(Desktop::waitFor([] { return app->popover()->isShown(); }));
  store().editingDay.set(4);
  Desktop::spin(0.4);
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
  store().opened.set({1});
  Desktop::spin(0.2);
  press();
  EXPECT_TRUE(store().hideEverything());
  press();
  EXPECT_FALSE(store().hideEverything());
  store().hideShortcut.set(false);
  Desktop::spin(0.2);
  press();
  EXPECT_FALSE(store().hideEverything());
  store().hideShortcut.set(true);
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
  store().hideInFullScreen.set(false);
  EXPECT_TRUE(Desktop::waitFor([] { return !store().pausedForFullScreen(); }, 1));
  store().hideInFullScreen.set(true);
  xterm.kill();
  xterm.waitForFinished();
  EXPECT_TRUE(Desktop::waitFor([] { return !store().pausedForFullScreen(); }, 2.5));
}

}  // namespace
}  // namespace bk
