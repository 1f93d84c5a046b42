/*
 * Checks the X11 sources for screens, windows and the dock, and the X11 panels, against a live
 * desktop of 1600 by 1000. The tests change that desktop with command-line tools or widgets of
 * their own, then mostly poll with waitFor, since the server and the window manager act in their
 * own time. Screen, dock and panel frames count from the bottom left, window bounds from the top
 * left. Steps that minimise a window, switch workspace or change plank's hide mode are undone
 * afterwards, so that later tests find the desktop as they expect it.
 */
#include <gtest/gtest.h>

#include <QPainter>
#include <QWidget>
#include <algorithm>

#include "Desktop.h"
#include "platform/WindowLevel.h"
#include "platform/x11/Connection.h"
#include "platform/x11/WindowState.h"
#include "platform/x11/X11DockSource.h"
#include "platform/x11/X11Panel.h"
#include "platform/x11/X11Screens.h"
#include "platform/x11/X11WindowSource.h"

namespace bk {
namespace {

using test::Desktop;

class WindowsDesktop : public ::testing::Test {
 protected:
  void SetUp() override { BK_NEED_DESKTOP(); }
  // Returns a copy, so the result stays valid when the list is filled again. The index is written
  // only when the window is found.
  static std::optional<WindowInfo> find(const std::vector<WindowInfo>& list, std::uint32_t n,
                                        std::size_t* at = nullptr) {
    for (std::size_t i = 0; i < list.size(); ++i)
      if (list[i].number == n) {
        if (at) *at = i;
        return list[i];
      }
    return std::nullopt;
  }
};

TEST_F(WindowsDesktop, ScreenVisibleFrameLeavesOutTheTopPanel) {
  x11::X11Screens screens;
  const auto all = screens.all();
  ASSERT_EQ(all.size(), 1u);
  // With the origin at the bottom left, space taken at the top only shortens the visible height,
  // 1000 - 28 = 972, and y stays 0.
  EXPECT_EQ(all[0].frame, QRectF(0, 0, 1600, 1000));
  // tint2 reserves 28 at the top; plank, hiding intelligently, reserves nothing.
  EXPECT_EQ(all[0].visibleFrame, QRectF(0, 0, 1600, 972));
  EXPECT_FALSE(all[0].name.isEmpty());
}

// Decorations rest while the server's own saver runs, as on a blanked screen. The virtual
// server's saver blanks nothing: started after ten minutes without input, it left panels
// shown or changed meanwhile empty or stale on screenshots (stockings mapped but cut to
// nothing at launch, a garland missing dropped photos) until input ended it.
TEST_F(WindowsDesktop, TheServerStartsNoSaverOfItsOwn) {
  xcb_connection_t* c = x11::Connection::qt();
  ASSERT_TRUE(c);
  xcb_get_screen_saver_reply_t* saver = xcb_get_screen_saver_reply(c, xcb_get_screen_saver(c), nullptr);
  ASSERT_TRUE(saver);
  // In the X protocol a timeout of 0 means the server's saver is switched off.
  EXPECT_EQ(saver->timeout, 0) << "the server starts its saver after " << saver->timeout << " s without input";
  free(saver);
}

TEST_F(WindowsDesktop, DockIsPlankAtTheBottomWithItsSettings) {
  x11::X11DockSource source;
  const auto d = source.dock();
  ASSERT_TRUE(d);
  EXPECT_EQ(d->side, DockInfo::Side::bottom);
  EXPECT_EQ(d->frame.y(), 0);
  EXPECT_EQ(d->frame.width(), 1600);
  EXPECT_GT(d->frame.height(), 40);
  // Plank runs in its 'intelligent' mode here. The dock itself counts as hiding and reserves
  // nothing, while preferences() below gives autohide as false for the same mode.
  EXPECT_TRUE(d->autohide);
  EXPECT_EQ(d->reserved, 0);
  ASSERT_TRUE(d->plate) << "plank's input shape";
  EXPECT_LT(d->plate->width(), 1600);  // the icons' plate, centred: 648, 0, 304, 60 here
  EXPECT_EQ(d->plate->y(), 0);
  EXPECT_GT(d->plate->height(), 30);
  // With the figures above, 648 + 304 / 2 = 800, the middle of the screen.
  EXPECT_NEAR(d->plate->center().x(), 800, 2);
  EXPECT_TRUE(d->frame.contains(*d->plate));
  // The settings may arrive later than the dock's frame, so the test waits for one of them before
  // it reads the rest.
  ASSERT_TRUE(Desktop::waitFor([&] { return source.preferences().tileSize.has_value(); }));
  const auto p = source.preferences();
  EXPECT_EQ(p.tileSize, 48);
  // One and a half times the icon size of 48, reported even though magnification is off.
  EXPECT_EQ(p.largeSize, 72);
  EXPECT_EQ(p.magnification, false);
  EXPECT_EQ(p.autohide, false);  // "intelligent": shown while nothing covers it
  EXPECT_EQ(p.orientation, QString("bottom"));
  EXPECT_EQ(p.persistentApps, 5);
  // A change of plank's settings is followed without asking again and again.
  int changes = 0;
  auto sub = source.changed.connect([&] { ++changes; });
  // The schema can serve several docks, so gsettings needs the path of this one after the colon.
  const std::string dock = "net.launchpad.plank.dock.settings:/net/launchpad/plank/docks/dock1/";
  Desktop::sh("gsettings set " + dock + " hide-mode auto");
  EXPECT_TRUE(Desktop::waitFor([&] { return source.preferences().autohide == true; }, 5));
  EXPECT_GE(changes, 1);
  // Puts the mode back for later tests and checks that a second change is followed too.
  Desktop::sh("gsettings set " + dock + " hide-mode intelligent");
  EXPECT_TRUE(Desktop::waitFor([&] { return source.preferences().autohide == false; }, 5));
}

TEST_F(WindowsDesktop, MovedAndRaisedWindowShowsInTheList) {
  x11::X11WindowSource source;
  const auto term2 = Desktop::term("bk-term-2");
  Desktop::sh("xdotool windowmove --sync " + std::to_string(term2) + " 420 330");
  Desktop::sh("xdotool windowraise " + std::to_string(term2));
  std::vector<WindowInfo> list;
  ASSERT_TRUE(Desktop::waitFor([&] {
    list = source.onScreen();
    std::size_t at = 99;
    // The 99 is never used as an offset: w is tested first below, and it is set only when the
    // index has been written.
    auto w = find(list, term2, &at);
    // In front of every other ordinary window, its frame around the moved client.
    bool front = w && std::none_of(list.begin(), list.begin() + at, [](const WindowInfo& o) { return o.layer == 0; });
    // The client now starts at 420, 330. The frame's left edge may lie up to 20 pixels further
    // left, to leave room for a border, and the frame must still cover a point just inside the
    // client.
    return front && w->bounds.contains(QPointF(425, 340)) && w->bounds.x() <= 420 && w->bounds.x() > 400;
  }));
  // The list still holds the snapshot that passed the wait, so the window is certain to be in it.
  auto w = *find(list, term2);
  EXPECT_EQ(w.layer, 0);
  EXPECT_GT(w.pid, 0);
  EXPECT_EQ(w.alpha, 1);
  EXPECT_FALSE(w.ours);
  // The docks are listed at the dock layer; no desktop-type window is.
  EXPECT_TRUE(std::any_of(list.begin(), list.end(), [](const WindowInfo& o) { return o.layer == WindowLevel::dock; }));

  // An id that names no window is left out without failing the rest, and the order asked for is
  // kept, so term2 comes first of the two.
  const auto batch = source.describe({term2, 0xdead, Desktop::term("bk-term-1")});
  ASSERT_EQ(batch.size(), 2u);
  EXPECT_EQ(batch[0].number, term2);
  EXPECT_EQ(batch[0].bounds, w.bounds);
  const auto h = source.hints(term2);
  ASSERT_TRUE(h);
  EXPECT_TRUE(h->isMain());
}

TEST_F(WindowsDesktop, MinimizedWindowsAndOtherWorkspacesAreNotOnScreen) {
  x11::X11WindowSource source;
  const auto term3 = Desktop::term("bk-term-3");
  // Without seeing the window listed first, its absence after minimising would prove nothing.
  ASSERT_TRUE(find(source.onScreen(), term3));
  Desktop::sh("xdotool windowminimize --sync " + std::to_string(term3));
  EXPECT_TRUE(Desktop::waitFor([&] { return !find(source.onScreen(), term3); }));
  EXPECT_EQ(source.describe({term3}).size(), 1u);  // still described: it exists
  Desktop::sh("xdotool windowactivate --sync " + std::to_string(term3));
  EXPECT_TRUE(Desktop::waitFor([&] { return find(source.onScreen(), term3).has_value(); }));
  // Workspaces count from 0, and the terminal is on the first, so it leaves the list without being
  // minimised.
  Desktop::sh("xdotool set_desktop 1");
  EXPECT_TRUE(Desktop::waitFor([&] { return !find(source.onScreen(), term3); }));
  Desktop::sh("xdotool set_desktop 0");
  EXPECT_TRUE(Desktop::waitFor([&] { return find(source.onScreen(), term3).has_value(); }));
}

TEST_F(WindowsDesktop, AWindowSeeThroughOrTakingNoClicksIsAnOverlay) {
  x11::X11WindowSource source;
  EXPECT_FALSE(source.seeThrough(Desktop::term("bk-term-1")));
  struct Case {
    bool translucent, clickThrough, overlay;
  } cases[] = {{false, false, false}, {true, false, true}, {false, true, true}};
  for (const Case& c : cases) {
    QWidget w(nullptr, c.clickThrough ? Qt::WindowTransparentForInput : Qt::Widget);
    // Set before the native window exists, because Qt picks a visual with an alpha channel when it
    // creates the window.
    w.setAttribute(Qt::WA_TranslucentBackground, c.translucent);
    w.setGeometry(100, 100, 300, 200);
    w.show();
    ASSERT_TRUE(Desktop::waitFor([&] { return w.isVisible() && w.windowHandle() && w.winId(); }));
    // isVisible() speaks for Qt's side only; the pause gives the server and the window manager
    // time to catch up.
    Desktop::spin(0.2);
    EXPECT_EQ(source.seeThrough(std::uint32_t(w.winId())), c.overlay) << c.translucent << c.clickThrough;
  }
}

TEST_F(WindowsDesktop, AWindowKeptOffTheTaskbarCarriesItsStateFromItsFirstMap) {
  // Reads the property through a separate process, so only what has reached the server counts.
  const auto state = [](WId w) { return Desktop::sh("xprop -id " + std::to_string(w) + " _NET_WM_STATE"); };
  for (int show = 0; show < 2; ++show) {  // the window manager drops the state when it is hidden
    // One static widget serves both rounds, so the second shows the same window again after it was
    // hidden. A new widget each time would only test first maps.
    static QWidget w(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    w.setGeometry(200, 200, 300, 200);
    // winId() creates the native window if there is none yet, so the state can be set before
    // show(). It is set again in the second round because hiding dropped it.
    x11::keepOffTaskbar(std::uint32_t(w.winId()));
    // What a taskbar reads as the window is first mapped.
    EXPECT_NE(state(w.winId()).find("_NET_WM_STATE_SKIP_TASKBAR, _NET_WM_STATE_SKIP_PAGER"), std::string::npos)
        << state(w.winId());
    w.show();
    // Waits until the stay-on-top state is in the property, then checks that the two skip entries
    // have survived the mapping.
    ASSERT_TRUE(Desktop::waitFor([&] { return state(w.winId()).find("_NET_WM_STATE_ABOVE") != std::string::npos; }));
    Desktop::spin(0.3);
    const std::string mapped = state(w.winId());
    EXPECT_NE(mapped.find("_NET_WM_STATE_SKIP_TASKBAR"), std::string::npos) << mapped;
    EXPECT_NE(mapped.find("_NET_WM_STATE_SKIP_PAGER"), std::string::npos) << mapped;
    w.hide();
    // The next round must begin with the state gone, or its first check would pass on leftovers.
    ASSERT_TRUE(Desktop::waitFor([&] { return state(w.winId()).find("SKIP_TASKBAR") == std::string::npos; }));
  }
}

TEST_F(WindowsDesktop, OurPanelsAreListedInStackingOrder) {
  // Puts the X11 panels in place before Panel::create is asked for one.
  x11::X11Panel::install();
  x11::X11WindowSource source;
  const auto term1 = Desktop::term("bk-term-1");
  auto panel = Panel::create(QRectF(200, 300, 120, 80), true, WindowLevel::normal);
  panel->setPainter([](QPainter& g, const QRect&) { g.fillRect(QRect(0, 0, 120, 80), QColor(20, 120, 200, 120)); });
  panel->setAlpha(0.5);
  panel->order(Panel::Ordering::above, term1);
  std::vector<WindowInfo> list;
  ASSERT_TRUE(Desktop::waitFor([&] {
    list = source.onScreen();
    std::size_t ours = 0, theirs = 0;
    // The list runs from front to back, so the place just before the terminal's means directly
    // above it.
    return find(list, panel->windowNumber(), &ours) && find(list, term1, &theirs) && ours + 1 == theirs;
  }));
  const auto mine = *find(list, panel->windowNumber());
  EXPECT_TRUE(mine.ours);
  // This is the panel's own opacity; the alpha of 120 in the painted colour has no part in it.
  EXPECT_EQ(mine.alpha, 0.5);
  EXPECT_EQ(mine.layer, 0);
  // Top-left origin: 1000 - 300 - 80 = 620.
  EXPECT_EQ(mine.bounds, QRectF(200, 620, 120, 80));
  panel->orderOut();
  // Checked without waiting: the panel must be gone from the very next list.
  EXPECT_FALSE(find(source.onScreen(), panel->windowNumber()));
}

}  // namespace
}  // namespace bk
