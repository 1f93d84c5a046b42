#include <gtest/gtest.h>

#include <QBackingStore>
#include <QImage>
#include <QPainter>
#include <QRadialGradient>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

#include "Desktop.h"
#include "platform/WindowLevel.h"
#include "platform/x11/CompositorWatch.h"
#include "platform/x11/Connection.h"
#include "platform/x11/SharedPixels.h"
#include "platform/x11/X11Panel.h"
#include "platform/x11/X11Screens.h"
#include "platform/x11/X11WindowSource.h"

// Tests that take parts of the desktop down; each brings them back before it ends.
namespace bk {
namespace {

using test::Desktop;

// A screenshot taken over and over until `ok` holds of it (or the wait gives up).
QImage shotWhen(const std::string& name, const std::function<bool(const QImage&)>& ok) {
  QImage shot;
  Desktop::waitFor(
      [&] {
        shot = QImage(QString::fromStdString(Desktop::screenshot(name)));
        return !shot.isNull() && ok(shot);
      },
      5);
  return shot;
}

// A screenshot of `area` once the screen has settled: two in a row alike.
QImage settledShot(const std::string& name, const QRect& area) {
  QImage last, shot;
  Desktop::waitFor([&] {
    shot = QImage(QString::fromStdString(Desktop::screenshot(name))).copy(area);
    const bool same = !last.isNull() && shot == last;
    last = shot;
    return same;
  });
  return shot;
}

// The compositor stopped until back() or the test's end, and CompositorWatch has heard.
class NoCompositor {
 public:
  NoCompositor() : without_(std::in_place, "xcompmgr") {
    EXPECT_TRUE(Desktop::waitFor([] { return !x11::CompositorWatch::shared()->compositing(); }));
  }
  void back() {
    without_.reset();
    EXPECT_TRUE(Desktop::waitFor([] { return x11::CompositorWatch::shared()->compositing(); }));
  }

 private:
  std::optional<Desktop::Without> without_;
};

TEST(DisruptiveDesktop, TheCompositorGoingAndComingUnderAShownPanelLeavesNoBlack) {
  BK_NEED_DESKTOP();
  x11::X11Panel::install();
  x11::CompositorWatch* watch = x11::CompositorWatch::shared();
  ASSERT_TRUE(watch);
  ASSERT_TRUE(Desktop::waitFor([&] { return watch->compositing(); }));
  const QRect area(700, 420, 300, 200);
  const QImage bare(QString::fromStdString(Desktop::screenshot("before-panel")));
  auto panel =
      Panel::create(Desktop::upRect(area.x(), area.y(), area.width(), area.height()), true, WindowLevel::floating);
  panel->setPainter([](QPainter& g, const QRect&) {
    g.setBrush(QColor(200, 30, 40, 160));
    g.setPen(Qt::NoPen);
    g.drawEllipse(QPointF(150, 100), 60, 60);
  });
  panel->orderFront();
  auto corner = [&](const QImage& shot) { return shot.pixelColor(area.x() + 10, area.y() + 10); };
  auto disc = [&](const QImage& shot) { return shot.pixelColor(area.center()); };
  // Blended: the disc's colour over what lies beneath.
  const double a = 160.0 / 255;
  auto blended = [&](const QImage& shot) {
    return corner(shot) == corner(bare) && std::abs(disc(shot).red() - (200 * a + disc(bare).red() * (1 - a))) < 20;
  };
  EXPECT_TRUE(blended(shotWhen("panel-composited", blended)));

  NoCompositor noCompositor;
  // Without it: cut to the disc, which shows in its own colour (it is more than half opaque).
  auto solid = [&](const QImage& shot) { return corner(shot) == corner(bare) && std::abs(disc(shot).red() - 200) < 6; };
  EXPECT_TRUE(solid(shotWhen("compositor-gone-under-panel", solid))) << "black, or the colour darkened";

  noCompositor.back();
  EXPECT_TRUE(blended(shotWhen("compositor-back-under-panel", blended)));
  panel->orderOut();
}

// Soft edges, as snow flakes have: without a compositor no pixel of the panel shows darker
// than the flake or the window under it, and a faint flake does not show at all.
TEST(DisruptiveDesktop, WithoutACompositorSoftPiecesShowNoDarkRims) {
  BK_NEED_DESKTOP();
  x11::X11Panel::install();
  const auto term = Desktop::term("bk-term-1");
  Desktop::sh("xdotool windowmove --sync " + std::to_string(term) + " 100 100 windowraise " + std::to_string(term));
  const QRect area(150, 150, 300, 200);
  const QImage bare = shotWhen("before-flakes", [](const QImage&) { return true; });
  NoCompositor noCompositor;
  auto panel =
      Panel::create(Desktop::upRect(area.x(), area.y(), area.width(), area.height()), true, WindowLevel::floating);
  panel->setPainter([](QPainter& g, const QRect&) {
    g.setPen(Qt::NoPen);
    QRadialGradient flake(QPointF(100, 100), 40);
    flake.setColorAt(0, QColor(255, 255, 255, 255));
    flake.setColorAt(1, QColor(255, 255, 255, 0));
    g.setBrush(flake);
    g.drawEllipse(QPointF(100, 100), 40, 40);
    g.setBrush(QColor(255, 255, 255, 60));  // a faint one
    g.drawEllipse(QPointF(220, 100), 20, 20);
  });
  panel->orderFront();
  const QImage shot = shotWhen("no-compositor-flakes", [&](const QImage& s) {
    return s.pixelColor(area.x() + 100, area.y() + 100) == QColor(Qt::white);
  });
  noCompositor.back();
  ASSERT_EQ(shot.pixelColor(area.x() + 100, area.y() + 100), QColor(Qt::white));
  for (int x = area.x() + 40; x < area.x() + 260; ++x) {
    const QColor seen = shot.pixelColor(x, area.y() + 100), under = bare.pixelColor(x, area.y() + 100);
    ASSERT_TRUE(seen == under || seen == QColor(Qt::white)) << "at x " << x << ": " << seen.name().toStdString();
  }
  EXPECT_EQ(shot.pixelColor(area.x() + 220, area.y() + 100), bare.pixelColor(area.x() + 220, area.y() + 100));
}

// Without a compositor too frames go straight into the window, as they show: the window's
// cut grows where a piece comes and shrinks where it left, clicks follow, and Qt's backing
// store is never made.
TEST(DisruptiveDesktop, WithoutACompositorFramesGoStraightInAndTheCutFollowsThem) {
  BK_NEED_DESKTOP();
  x11::X11Panel::install();
  const auto term = Desktop::term("bk-term-1");
  Desktop::sh("xdotool windowmove --sync " + std::to_string(term) + " 100 100 windowraise " + std::to_string(term));
  const QRect area(150, 150, 300, 200);
  const QImage bare = shotWhen("before-moving-disc", [](const QImage&) { return true; });
  NoCompositor noCompositor;
  double x = 80;
  auto panel =
      Panel::create(Desktop::upRect(area.x(), area.y(), area.width(), area.height()), false, WindowLevel::floating);
  panel->setPainter([&](QPainter& g, const QRect&) {
    g.resetTransform();
    g.setPen(Qt::NoPen);
    g.setBrush(QColor(220, 20, 20, 200));
    g.drawEllipse(QPointF(x, 100), 40, 40);
  });
  panel->orderFront();
  auto& xp = static_cast<x11::X11Panel&>(*panel);
  auto takes = [&](QPoint p) {
    return std::any_of(xp.inputRects().begin(), xp.inputRects().end(), [&](const QRect& r) { return r.contains(p); });
  };
  auto at = [&](const QImage& shot, int px, int py) { return shot.pixelColor(area.x() + px, area.y() + py); };
  auto red = [](QColor c) { return c.red() > 200 && c.green() < 40; };
  // Shows as it should everywhere: `inside` red, `outside` just as it was without the panel.
  auto shows = [&](QPoint inside, QPoint outside) {
    return [=, &bare, &at](const QImage& s) {
      return red(at(s, inside.x(), inside.y())) &&
             at(s, outside.x(), outside.y()) == at(bare, outside.x(), outside.y()) && at(s, 2, 2) == at(bare, 2, 2);
    };
  };
  const auto first = shows({80, 100}, {220, 100});
  EXPECT_TRUE(first(shotWhen("bare-disc", first)));
  x = 220;
  panel->setNeedsDisplay(QRect(30, 50, 100, 100));
  panel->setNeedsDisplay(QRect(170, 50, 100, 100));
  const auto moved = shows({220, 100}, {80, 100});
  EXPECT_TRUE(moved(shotWhen("bare-disc-moved", moved))) << "the old place still cut out, or the new one not shown";
  EXPECT_TRUE(Desktop::waitFor([&] { return takes(QPoint(220, 100)) && !takes(QPoint(80, 100)); }));
  // Moved back (the cut grows while it stands), then another client's window passes over
  // the disc: what it uncovers is painted again.
  x = 80;
  panel->setNeedsDisplay(QRect(30, 50, 100, 100));
  panel->setNeedsDisplay(QRect(170, 50, 100, 100));
  EXPECT_TRUE(first(shotWhen("bare-disc-back", first)));
  // Qt still hears of exposes once the cut has grown.
  xcb_get_window_attributes_reply_t* heard = xcb_get_window_attributes_reply(
      x11::Connection::qt(), xcb_get_window_attributes(x11::Connection::qt(), panel->windowNumber()), nullptr);
  ASSERT_NE(heard, nullptr);
  EXPECT_TRUE(heard->your_event_mask & XCB_EVENT_MASK_EXPOSURE);
  free(heard);
  xcb_connection_t* other = xcb_connect(nullptr, nullptr);
  ASSERT_FALSE(xcb_connection_has_error(other));
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(other)).data;
  const xcb_window_t cover = xcb_generate_id(other);
  const std::uint32_t values[] = {screen->white_pixel, 1};
  xcb_create_window(other, XCB_COPY_FROM_PARENT, cover, screen->root, area.x() + 30, area.y() + 50, 100, 100, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT,
                    values);
  xcb_map_window(other, cover);
  xcb_flush(other);
  auto white = [](QColor c) { return c.red() > 240 && c.green() > 240 && c.blue() > 240; };
  EXPECT_TRUE(
      white(at(shotWhen("bare-disc-covered", [&](const QImage& s) { return white(at(s, 80, 100)); }), 80, 100)));
  xcb_unmap_window(other, cover);
  xcb_flush(other);
  EXPECT_TRUE(first(shotWhen("bare-disc-uncovered", first))) << "what the window uncovered not painted again";
  xcb_disconnect(other);
  // A whole backing put at once: a square in the middle, translucent edges left out.
  QImage frame(area.size(), QImage::Format_ARGB32_Premultiplied);
  frame.fill(Qt::transparent);
  QPainter(&frame).fillRect(QRect(130, 60, 40, 40), QColor(220, 20, 20));
  ASSERT_TRUE(panel->present(frame, {frame.rect()}));
  const auto square = shows({150, 80}, {220, 100});
  EXPECT_TRUE(square(shotWhen("bare-square", square)));
  EXPECT_TRUE(Desktop::waitFor([&] { return takes(QPoint(150, 80)) && !takes(QPoint(220, 100)); }));
  // Hidden, drawn elsewhere, shown again: the window was cut to the square, yet the disc
  // shows where it now is (the expose of a window shown anew is the whole of it).
  panel->orderOut();
  x = 80;
  panel->setNeedsDisplay();
  Desktop::spin(0.2);
  panel->orderFront();
  const auto again = shows({80, 100}, {150, 80});
  EXPECT_TRUE(again(shotWhen("bare-shown-again", again)));
  const QWidget* widget = QWidget::find(panel->windowNumber());
  ASSERT_NE(widget, nullptr);
  EXPECT_TRUE(!widget->backingStore() || widget->backingStore()->size().isEmpty());
  panel->orderOut();
  noCompositor.back();
}

// Without a compositor a click-through panel drawn in pieces (the snow's way) keeps its cut
// by the frames alone: moving a flake reshapes the window once, and no frame sets its
// shapes again on top, as each shape request makes the server work out every window below.
TEST(DisruptiveDesktop, WithoutACompositorPiecesSetNoShapesBeyondTheCut) {
  BK_NEED_DESKTOP();
  x11::X11Panel::install();
  NoCompositor noCompositor;
  const QRect area(200, 200, 300, 200);
  const QImage desk = settledShot("bare-pieces-desk", area);
  auto panel =
      Panel::create(Desktop::upRect(area.x(), area.y(), area.width(), area.height()), true, WindowLevel::floating);
  panel->setPainter([](QPainter&, const QRect&) {});
  panel->orderFront();
  auto& xp = static_cast<x11::X11Panel&>(*panel);
  ASSERT_TRUE(Desktop::waitFor([&] { return xp.shapesSet() > 0; }));
  QImage flake(QSize(12, 12), QImage::Format_ARGB32_Premultiplied);
  flake.fill(QColor(250, 250, 250));
  ASSERT_TRUE(panel->present(std::vector<Panel::Piece>{{&flake, QPoint(40, 40)}}));
  Desktop::spin(0.3);
  const std::size_t shapes = xp.shapesSet();
  QImage clear(flake.size(), QImage::Format_ARGB32_Premultiplied);
  clear.fill(Qt::transparent);
  for (int x = 50; x <= 150; x += 20) {  // each frame: the flake's old place cleared, the new one drawn
    ASSERT_TRUE(panel->present(std::vector<Panel::Piece>{{&clear, QPoint(x - 10, 40)}, {&flake, QPoint(x, 40)}}));
    Desktop::spin(0.15);
  }
  const QImage shot = settledShot("bare-pieces", area);
  EXPECT_EQ(shot.pixelColor(155, 45), QColor(250, 250, 250)) << "the flake not shown where it moved";
  EXPECT_EQ(shot.pixelColor(45, 45), desk.pixelColor(45, 45)) << "the flake's first place still shown";
  EXPECT_EQ(xp.shapesSet(), shapes);
  panel->orderOut();
  noCompositor.back();
}

// Frames put through shared memory show the very pixels the socket's way shows, with a
// compositor and without: a painter's repaint, part of a backing (rows not one after
// another), and pieces of two segments each, more of them at once than the ring holds,
// so segments are taken up again while the server may still be reading them.
TEST(DisruptiveDesktop, SharedMemoryShowsTheSamePixelsAsTheSocket) {
  BK_NEED_DESKTOP();
  x11::X11Panel::install();
  ASSERT_NE(x11::SharedPixels::shared(), nullptr) << "the virtual desktop offers MIT-SHM";
  const QRect area(0, 40, 1600, 880);  // clear of the panel's clock and the dock
  // Every alpha and many colours, different for each frame.
  auto pattern = [](QSize size, int frame) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y) {
      auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = 0; x < size.width(); ++x)
        row[x] = qPremultiply(
            qRgba((x + 37 * frame) & 255, (y * 3) & 255, (x ^ y) & 255, (x * 7 + y * 3 + 40 * frame) & 255));
    }
    return image;
  };
  const QImage painted = pattern(area.size(), 1), backing = pattern(area.size(), 2);
  std::vector<QImage> pictures;  // 800 x 320: a mebibyte each
  for (int k = 0; k < 6; ++k) pictures.push_back(pattern(QSize(800, 320), 3 + k));
  auto shoot = [&](const std::string& name) {
    auto panel =
        Panel::create(Desktop::upRect(area.x(), area.y(), area.width(), area.height()), true, WindowLevel::floating);
    panel->setPainter([&](QPainter& g, const QRect& dirty) {
      g.resetTransform();
      g.drawImage(dirty, painted, dirty);
    });
    panel->orderFront();
    Desktop::spin(0.5);
    EXPECT_TRUE(panel->present(backing, {QRect(100, 100, 300, 200), QRect(900, 500, 640, 400)}));
    std::vector<Panel::Piece> pieces;
    for (int k = 0; k < 6; ++k) pieces.push_back({&pictures[k], QPoint(k % 2 * 800, 560 - k / 2 * 280)});
    EXPECT_TRUE(panel->present(pieces));
    const QImage shot = settledShot(name, area);
    panel->orderOut();
    return shot;
  };
  auto compare = [&](const std::string& name) {
    const QImage desk = settledShot(name + "-desk", area);
    const QImage shared = shoot(name + "-shm");
    qputenv("BK_NO_SHM", "1");
    ASSERT_EQ(x11::SharedPixels::shared(), nullptr);
    const QImage socket = shoot(name + "-socket");
    qunsetenv("BK_NO_SHM");
    ASSERT_FALSE(shared.isNull());
    EXPECT_TRUE(shared == socket) << name;
    EXPECT_FALSE(shared == desk) << "nothing was put";
  };
  compare("composited");
  NoCompositor noCompositor;
  compare("bare");
  noCompositor.back();
}

TEST(DisruptiveDesktop, VisibleFrameFollowsTheTopPanelGoing) {
  BK_NEED_DESKTOP();
  x11::X11Screens screens;
  // A panel or window manager another test brought back may still be settling.
  ASSERT_TRUE(Desktop::waitFor([&] { return screens.all().at(0).visibleFrame == QRectF(0, 0, 1600, 972); }))
      << "visible frame " << screens.all().at(0).visibleFrame.height();
  int changes = 0;
  auto sub = screens.changed.connect([&] { ++changes; });
  Desktop::Without panel("tint2");
  ASSERT_TRUE(Desktop::waitFor([&] { return changes > 0; }));
  EXPECT_EQ(screens.all().at(0).visibleFrame, QRectF(0, 0, 1600, 1000));
}

TEST(DisruptiveDesktop, WithoutAWindowManagerARaisedPanelStaysOverTheWindowsAsTheyAreRaised) {
  BK_NEED_DESKTOP();
  x11::X11Panel::install();
  // The window manager goes, and with it its client list: the xterms are the root's own children.
  Desktop::Without windowManager("openbox");
  ASSERT_TRUE(
      Desktop::waitFor([] { return Desktop::frameOf(Desktop::term("bk-term-1")) == Desktop::term("bk-term-1"); }, 5));
  Desktop::sh("xprop -root -remove _NET_CLIENT_LIST -remove _NET_CLIENT_LIST_STACKING");
  const auto terms = Desktop::placeTerms();
  auto panel = Panel::create(Desktop::upRect(150, 150, 300, 200), true, WindowLevel::floating);
  panel->setPainter([](QPainter& g, const QRect&) { g.fillRect(QRect(0, 0, 300, 200), QColor(200, 30, 40, 160)); });
  panel->orderFront();
  for (const std::uint32_t term : {terms[0], terms[1], terms[2], terms[0]}) {
    Desktop::sh("xdotool windowraise " + std::to_string(term));
    EXPECT_TRUE(Desktop::waitFor(
        [&] {
          const auto stack = Desktop::stacking();
          return Desktop::indexIn(stack, panel->windowNumber()) < stack.size() &&
                 Desktop::indexIn(stack, panel->windowNumber()) > Desktop::indexIn(stack, term);
        },
        3))
        << term;
  }
}

TEST(DisruptiveDesktop, WithoutAWindowManagerOtherProgramsWindowsAreListedAsOrdinaryOnes) {
  BK_NEED_DESKTOP();
  Desktop::Without windowManager("openbox");
  ASSERT_TRUE(
      Desktop::waitFor([] { return Desktop::frameOf(Desktop::term("bk-term-1")) == Desktop::term("bk-term-1"); }, 5));
  Desktop::sh("xprop -root -remove _NET_CLIENT_LIST -remove _NET_CLIENT_LIST_STACKING");
  const auto terms = Desktop::placeTerms();
  // A window of ours that is no panel is not another program's.
  QWidget own;
  own.setGeometry(700, 500, 200, 120);
  own.show();
  ASSERT_TRUE(Desktop::waitFor([&] { return own.isVisible() && own.winId(); }));
  Desktop::spin(0.3);
  x11::X11WindowSource source;
  const auto listed = source.onScreen();
  for (const std::uint32_t term : terms) {
    const auto it = std::find_if(listed.begin(), listed.end(), [&](const WindowInfo& w) { return w.number == term; });
    ASSERT_NE(it, listed.end()) << term;
    EXPECT_EQ(it->layer, WindowLevel::normal);
    EXPECT_FALSE(it->ours);
    EXPECT_EQ(it->owner, QString("XTerm"));
  }
  EXPECT_EQ(source.describe({terms[1]}).size(), 1u);
  EXPECT_TRUE(std::none_of(listed.begin(), listed.end(),
                           [&](const WindowInfo& w) { return w.number == static_cast<std::uint32_t>(own.winId()); }));
}

}  // namespace
}  // namespace bk
