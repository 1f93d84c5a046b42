#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QRadialGradient>
#include <cmath>
#include <functional>

#include "Desktop.h"
#include "platform/WindowLevel.h"
#include "platform/x11/CompositorWatch.h"
#include "platform/x11/Connection.h"
#include "platform/x11/X11Panel.h"
#include "platform/x11/X11Screens.h"

// Tests that take parts of the desktop down; they run last, so no other test sees it
// changed (plank, for one, lays itself out anew without a compositor).
namespace bk {
namespace {

using test::Desktop;


// A screenshot taken over and over until `ok` holds of it (or five seconds pass).
QImage shotWhen(const std::string& name, const std::function<bool(const QImage&)>& ok) {
  QImage shot;
  Desktop::waitFor([&] {
    shot = QImage(QString::fromStdString(Desktop::screenshot(name)));
    return !shot.isNull() && ok(shot);
  }, 5);
  return shot;
}

void stopCompositor(const std::string& dir) {
  Desktop::sh("kill $(cat " + dir + "/xcompmgr.pid)");
  ASSERT_TRUE(Desktop::waitFor([] { return !x11::CompositorWatch::shared()->compositing(); }));
}

// Restarts it for whoever comes next (stop takes it down by this pid).
void startCompositor(const std::string& dir) {
  Desktop::sh("(cd " + dir + " && DISPLAY=$DISPLAY nohup xcompmgr >/dev/null 2>&1 & echo $! > " + dir + "/xcompmgr.pid)");
  ASSERT_TRUE(Desktop::waitFor([] { return x11::CompositorWatch::shared()->compositing(); }));
}

TEST(DisruptiveDesktop, TheCompositorGoingAndComingUnderAShownPanelLeavesNoBlack) {
  BK_NEED_DESKTOP();
  x11::X11Panel::install();
  x11::CompositorWatch* watch = x11::CompositorWatch::shared();
  ASSERT_TRUE(watch && watch->compositing());
  const QRect area(700, 420, 300, 200);
  const QImage bare(QString::fromStdString(Desktop::screenshot("before-panel")));
  auto panel = Panel::create(Desktop::upRect(area.x(), area.y(), area.width(), area.height()), true, WindowLevel::floating);
  panel->setPainter([](QPainter& g, const QRect&) {
    g.setBrush(QColor(200, 30, 40, 160));
    g.setPen(Qt::NoPen);
    g.drawEllipse(QPointF(150, 100), 60, 60);
  });
  panel->orderFront();
  const std::string dir = qEnvironmentVariable("BK_DESKTOP_DIR").toStdString();
  auto corner = [&](const QImage& shot) { return shot.pixelColor(area.x() + 10, area.y() + 10); };
  auto disc = [&](const QImage& shot) { return shot.pixelColor(area.center()); };
  // Blended: the disc's colour over what lies beneath.
  const double a = 160.0 / 255;
  auto blended = [&](const QImage& shot) {
    return corner(shot) == corner(bare) && std::abs(disc(shot).red() - (200 * a + disc(bare).red() * (1 - a))) < 20;
  };
  EXPECT_TRUE(blended(shotWhen("panel-composited", blended)));

  stopCompositor(dir);
  // Without it: cut to the disc, which shows in its own colour (it is more than half opaque).
  auto solid = [&](const QImage& shot) { return corner(shot) == corner(bare) && std::abs(disc(shot).red() - 200) < 6; };
  EXPECT_TRUE(solid(shotWhen("compositor-gone-under-panel", solid))) << "black, or the colour darkened";

  startCompositor(dir);
  EXPECT_TRUE(blended(shotWhen("compositor-back-under-panel", blended)));
  panel->orderOut();
}

// Soft edges, as snow flakes have: without a compositor no pixel of the panel shows darker
// than the flake or the window under it, and a faint flake does not show at all.
TEST(DisruptiveDesktop, WithoutACompositorSoftPiecesShowNoDarkRims) {
  BK_NEED_DESKTOP();
  x11::X11Panel::install();
  const std::string dir = qEnvironmentVariable("BK_DESKTOP_DIR").toStdString();
  const auto term = Desktop::term("bk-term-1");
  Desktop::sh("xdotool windowmove --sync " + std::to_string(term) + " 100 100 windowraise " + std::to_string(term));
  const QRect area(150, 150, 300, 200);
  const QImage bare = shotWhen("before-flakes", [](const QImage&) { return true; });
  stopCompositor(dir);
  auto panel = Panel::create(Desktop::upRect(area.x(), area.y(), area.width(), area.height()), true, WindowLevel::floating);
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
  startCompositor(dir);
  ASSERT_EQ(shot.pixelColor(area.x() + 100, area.y() + 100), QColor(Qt::white));
  for (int x = area.x() + 40; x < area.x() + 260; ++x) {
    const QColor seen = shot.pixelColor(x, area.y() + 100), under = bare.pixelColor(x, area.y() + 100);
    ASSERT_TRUE(seen == under || seen == QColor(Qt::white)) << "at x " << x << ": " << seen.name().toStdString();
  }
  EXPECT_EQ(shot.pixelColor(area.x() + 220, area.y() + 100), bare.pixelColor(area.x() + 220, area.y() + 100));
}

TEST(DisruptiveDesktop, VisibleFrameFollowsTheTopPanelGoing) {
  BK_NEED_DESKTOP();
  x11::X11Screens screens;
  ASSERT_EQ(screens.all().at(0).visibleFrame, QRectF(0, 0, 1600, 972));
  int changes = 0;
  auto sub = screens.changed.connect([&] { ++changes; });
  const std::string dir = qEnvironmentVariable("BK_DESKTOP_DIR").toStdString();
  Desktop::sh("kill $(cat " + dir + "/tint2.pid)");
  ASSERT_TRUE(Desktop::waitFor([&] { return changes > 0; }));
  EXPECT_EQ(screens.all().at(0).visibleFrame, QRectF(0, 0, 1600, 1000));
}

}  // namespace
}  // namespace bk
