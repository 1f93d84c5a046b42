#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QObject>
#include <QPainter>
#include <QThread>

#include "Desktop.h"
#include "platform/WindowLevel.h"
#include "platform/x11/Connection.h"
#include "platform/x11/DBusWorkspace.h"
#include "platform/x11/X11Events.h"
#include "platform/x11/X11Panel.h"

namespace bk {
namespace {

using test::Desktop;

class EventsDesktop : public ::testing::Test {
 protected:
  void SetUp() override { BK_NEED_DESKTOP(); }
};

TEST_F(EventsDesktop, PointerButtonsAndGlobalClicks) {
  x11::X11Events events;
  std::vector<Events::Click> clicks;
  auto sub = events.click.connect([&](const Events::Click& c) { clicks.push_back(c); });
  Desktop::sh("xdotool mousemove --sync 700 100");
  EXPECT_EQ(events.pointer(), QPointF(700, 900));  // y up from the bottom of the 1000-high screen
  Desktop::sh("xdotool mousedown 1");
  EXPECT_TRUE(Desktop::waitFor([&] { return events.pressedButtons() == Events::leftButton; }));
  Desktop::sh("xdotool mouseup 1");
  Desktop::sh("xdotool click 3 key Escape");  // and close the desktop menu it opens
  ASSERT_TRUE(Desktop::waitFor([&] { return clicks.size() >= 4; }));
  EXPECT_EQ(clicks[0].button, 1);
  EXPECT_TRUE(clicks[0].down);
  EXPECT_FALSE(clicks[1].down);
  EXPECT_EQ(clicks[2].button, 3);
  EXPECT_GE(clicks[1].time, clicks[0].time);
  EXPECT_EQ(events.pressedButtons(), 0u);
  EXPECT_LT(events.idleSeconds(), 5);
}

// A modifier alone (Shift, Ctrl) is input, but no key press.
TEST_F(EventsDesktop, KeyPressesAreTimedOnlyWhileWatchedAndNeverAModifierAlone) {
  x11::X11Events events;
  Desktop::sh("xdotool key Escape");
  EXPECT_TRUE(std::isinf(events.keyDownSeconds()));
  {
    const auto watch = events.watchKeys();
    EXPECT_TRUE(std::isinf(events.keyDownSeconds()));  // nothing from before the watch
    Desktop::spin(1.2);
    Desktop::sh("xdotool key shift key ctrl");
    EXPECT_TRUE(Desktop::waitFor([&] { return events.idleSeconds() < 1; }));
    Desktop::spin(0.3);
    EXPECT_TRUE(std::isinf(events.keyDownSeconds()));
    Desktop::sh("xdotool key Escape");
    EXPECT_TRUE(Desktop::waitFor([&] { return events.keyDownSeconds() < 2; }));
  }
  Desktop::sh("xdotool key Escape");
  EXPECT_TRUE(std::isinf(events.keyDownSeconds()));
}

// A reader that polls the buttons (as the frost does every frame) may take the fresh
// reading after a move; readers waiting on pointerMoved still hear of it, and of a warp,
// which makes no raw motion. Wheel steps come as clicks; key presses bring their time.
TEST_F(EventsDesktop, EveryReaderHearsOfMovesWarpsWheelsAndKeys) {
  x11::X11Events events;
  auto* c = x11::Connection::shared();
  Desktop::sh("xdotool mousemove --sync 300 300");
  const auto watch = events.watchPointer();
  std::vector<QPointF> moves;
  auto sub = events.pointerMoved.connect([&](QPointF p) { moves.push_back(p); });
  ASSERT_TRUE(Desktop::waitFor([&] { return !moves.empty() && moves.back() == QPointF(300, 700); }));

  Desktop::sh("xdotool mousemove_relative --sync 40 0");
  // No event loop here: the raw motion is read, then the poller asks (as reading the
  // pointer does), until the reading is the fresh one.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (events.pointer() != QPointF(340, 700) && std::chrono::steady_clock::now() < end) {
    c->pump();
    events.pressedButtons();
    QThread::msleep(5);
  }
  EXPECT_EQ(events.pointer(), QPointF(340, 700));
  EXPECT_TRUE(Desktop::waitFor([&] { return moves.back() == QPointF(340, 700); }));

  Desktop::sh("xdotool mousemove --sync 500 400");
  EXPECT_TRUE(Desktop::waitFor([&] { return moves.back() == QPointF(500, 600); }, 4));

  std::vector<Events::Click> clicks;
  auto clickSub = events.click.connect([&](const Events::Click& k) { clicks.push_back(k); });
  Desktop::sh("xdotool click 5");
  ASSERT_TRUE(Desktop::waitFor([&] { return clicks.size() >= 2; }));
  EXPECT_EQ(clicks[0].button, 5);
  EXPECT_TRUE(clicks[0].down);
  EXPECT_LT(events.idleSeconds(), 1);
  Desktop::spin(0.3);
  EXPECT_GT(events.idleSeconds(), 0.2);  // counted on between asks

  std::vector<std::uint32_t> keys;
  auto keySub = events.keyDown.connect([&](std::uint32_t t) { keys.push_back(t); });
  const auto keyWatch = events.watchKeys();
  Desktop::sh("xdotool key Escape");
  ASSERT_TRUE(Desktop::waitFor([&] { return !keys.empty(); }));
  EXPECT_GE(keys[0], clicks[0].time);
}

// Over the bare desktop the core motion read with each raw one says where the pointer
// went, so moves cost no query; over a window that takes the motion itself only the raw
// motion comes, and a query answers.
TEST_F(EventsDesktop, MovesOverTheDesktopNeedNoQuery) {
  x11::X11Events events;
  Desktop::sh("xdotool mousemove --sync 1200 700");
  const auto watch = events.watchPointer();
  std::vector<QPointF> moves;
  auto sub = events.pointerMoved.connect([&](QPointF p) { moves.push_back(p); });
  ASSERT_TRUE(Desktop::waitFor([&] { return !moves.empty() && moves.back() == QPointF(1200, 300); }));
  const std::size_t asked = events.queries();
  for (int i = 1; i <= 3; ++i) {
    Desktop::sh("xdotool mousemove_relative --sync 10 0");
    ASSERT_TRUE(Desktop::waitFor([&] { return moves.back() == QPointF(1200 + 10 * i, 300); }));
  }
  EXPECT_EQ(events.queries(), asked);
  EXPECT_EQ(events.pointer(), QPointF(1230, 300));

  // An unmanaged window under the pointer's path that selects motion for itself.
  xcb_connection_t* other = xcb_connect(nullptr, nullptr);
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(other)).data;
  const xcb_window_t w = xcb_generate_id(other);
  const std::uint32_t values[] = {1, XCB_EVENT_MASK_POINTER_MOTION};
  xcb_create_window(other, XCB_COPY_FROM_PARENT, w, screen->root, 1250, 650, 100, 100, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    screen->root_visual, XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
  xcb_map_window(other, w);
  std::free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr));  // mapped before we move
  Desktop::sh("xdotool mousemove_relative --sync 40 0");
  EXPECT_TRUE(Desktop::waitFor([&] { return moves.back() == QPointF(1270, 300); }));
  EXPECT_GT(events.queries(), asked);
  xcb_disconnect(other);
}

// Over the app's own clickable panel the motion goes to the panel, never to the root: the
// XI2 motion selected there beside Qt's says where the pointer went, so again no query is
// needed, and the panel's own window still hears its clicks and drags.
TEST_F(EventsDesktop, MovesOverOwnPanelsNeedNoQuery) {
  x11::X11Panel::install();
  x11::X11Events events;
  auto panel = Panel::create(Desktop::upRect(1100, 500, 200, 200), false, WindowLevel::floating);
  ASSERT_TRUE(panel);
  panel->setPainter([](QPainter& g, const QRect&) { g.fillRect(QRect(0, 0, 200, 200), QColor(200, 30, 40, 220)); });
  std::vector<Panel::MouseEvent::Type> heard;
  auto mouse = panel->mouse.connect([&](const Panel::MouseEvent& m) { heard.push_back(m.type); });
  panel->orderFront();
  ASSERT_TRUE(Desktop::waitFor([&] { return !static_cast<x11::X11Panel&>(*panel).inputRects().empty(); }));

  Desktop::sh("xdotool mousemove --sync 1150 550");
  const auto watch = events.watchPointer();
  std::vector<QPointF> moves;
  auto sub = events.pointerMoved.connect([&](QPointF p) { moves.push_back(p); });
  ASSERT_TRUE(Desktop::waitFor([&] { return !moves.empty() && moves.back() == QPointF(1150, 450); }));
  const std::size_t asked = events.queries();
  for (int i = 1; i <= 3; ++i) {
    Desktop::sh("xdotool mousemove_relative --sync 10 0");
    ASSERT_TRUE(Desktop::waitFor([&] { return moves.back() == QPointF(1150 + 10 * i, 450); }));
  }
  EXPECT_EQ(events.queries(), asked);

  using Type = Panel::MouseEvent::Type;
  Desktop::sh("xdotool mousedown 1 mousemove_relative --sync 10 0 mouseup 1");
  EXPECT_TRUE(Desktop::waitFor([&] { return !heard.empty() && heard.back() == Type::up; }));
  EXPECT_NE(std::find(heard.begin(), heard.end(), Type::down), heard.end());
  EXPECT_NE(std::find(heard.begin(), heard.end(), Type::dragged), heard.end());
}

TEST_F(EventsDesktop, ActiveWindowAndWorkspaceChanges) {
  x11::X11Events events;
  std::vector<std::uint32_t> actives;
  std::vector<int> desks;
  int apps = 0;
  auto a = events.activeWindowChanged.connect([&](std::uint32_t w) { actives.push_back(w); });
  auto b = events.workspaceChanged.connect([&](int d) { desks.push_back(d); });
  auto c = events.applicationActivated.connect([&] { ++apps; });
  const auto term1 = Desktop::term("bk-term-1"), term2 = Desktop::term("bk-term-2");
  Desktop::sh("xdotool windowactivate " + std::to_string(term1));
  Desktop::spin(0.2);
  Desktop::sh("xdotool windowactivate " + std::to_string(term2));
  ASSERT_TRUE(Desktop::waitFor([&] { return !actives.empty() && actives.back() == term2; }, 10));
  EXPECT_EQ(events.activeWindow(), term2);
  EXPECT_GT(events.activePid(), 0);
  EXPECT_GE(apps, 1);  // each xterm is its own process
  Desktop::sh("xdotool set_desktop 1");
  ASSERT_TRUE(Desktop::waitFor([&] { return !desks.empty(); }));
  EXPECT_EQ(desks.back(), 1);
  EXPECT_EQ(events.workspace(), 1);
  Desktop::sh("xdotool set_desktop 0");
  EXPECT_TRUE(Desktop::waitFor([&] { return desks.back() == 0; }));
}

// The desktop's session bus stands in for both buses; the services are played by a
// second connection.
class FakeLogin : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
 public slots:
  QDBusObjectPath GetSessionByPID(uint) { return QDBusObjectPath("/org/freedesktop/login1/session/c1"); }
  QDBusObjectPath GetSession(const QString&) { return QDBusObjectPath("/org/freedesktop/login1/session/c1"); }
};

TEST_F(EventsDesktop, SessionAndPowerFromTheBus) {
  const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
  QDBusConnection client = QDBusConnection::connectToBus(address, "bk-client");
  QDBusConnection services = QDBusConnection::connectToBus(address, "bk-services");
  ASSERT_TRUE(client.isConnected() && services.isConnected());
  FakeLogin login;
  ASSERT_TRUE(services.registerService("org.freedesktop.login1"));
  ASSERT_TRUE(services.registerObject("/org/freedesktop/login1", &login, QDBusConnection::ExportAllSlots));
  ASSERT_TRUE(services.registerService("org.freedesktop.UPower"));
  ASSERT_TRUE(services.registerService("org.freedesktop.ScreenSaver"));

  Workspace ws;
  int locks = 0, unlocks = 0, powers = 0, sleeps = 0, savers = 0;
  auto s1 = ws.screenLocked.connect([&] { ++locks; });
  auto s2 = ws.screenUnlocked.connect([&] { ++unlocks; });
  auto s3 = ws.powerChanged.connect([&] { ++powers; });
  auto s4 = ws.screensDidSleep.connect([&] { ++sleeps; });
  auto s5 = ws.screenSaverStarted.connect([&] { ++savers; });
  x11::DBusWorkspace feed(ws, client, client);
  Desktop::spin(0.3);  // the session lookup answers

  auto send = [&](const QString& path, const QString& iface, const QString& name, QVariantList args) {
    QDBusMessage m = QDBusMessage::createSignal(path, iface, name);
    m.setArguments(args);
    ASSERT_TRUE(services.send(m));
  };
  send("/org/freedesktop/UPower", "org.freedesktop.DBus.Properties", "PropertiesChanged",
       {QString("org.freedesktop.UPower"), QVariantMap{{"OnBattery", true}}, QStringList{}});
  send("/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep", {true});
  send("/org/freedesktop/login1/session/c1", "org.freedesktop.login1.Session", "Lock", {});
  send("/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver", "ActiveChanged", {true});
  ASSERT_TRUE(Desktop::waitFor([&] { return powers && sleeps && locks && savers; }));
  EXPECT_TRUE(ws.onBattery());
  EXPECT_FALSE(ws.lowPowerMode());  // no power-profiles service: never reports
  EXPECT_TRUE(ws.screensAsleep());
  EXPECT_TRUE(ws.locked());
  EXPECT_TRUE(ws.screenSaverRunning());

  // Unlocking ends the screen saver too; a repeated unlock changes nothing.
  send("/org/freedesktop/login1/session/c1", "org.freedesktop.login1.Session", "Unlock", {});
  send("/org/freedesktop/login1/session/c1", "org.freedesktop.login1.Session", "Unlock", {});
  ASSERT_TRUE(Desktop::waitFor([&] { return unlocks == 1; }));
  Desktop::spin(0.1);
  EXPECT_EQ(unlocks, 1);
  EXPECT_FALSE(ws.screenSaverRunning());

  // Someone else sending the same signal under another name is not heard.
  QDBusConnection stranger = QDBusConnection::connectToBus(address, "bk-stranger");
  QDBusMessage m =
      QDBusMessage::createSignal("/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep");
  m << false;
  stranger.send(m);
  Desktop::spin(0.2);
  EXPECT_TRUE(ws.screensAsleep());
  QDBusConnection::disconnectFromBus("bk-stranger");
  QDBusConnection::disconnectFromBus("bk-services");
  QDBusConnection::disconnectFromBus("bk-client");
}

}  // namespace
}  // namespace bk

#include "EventsDesktopTest.moc"
