#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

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
  Desktop::spin(0.5);
  const std::string dir = qEnvironmentVariable("BK_DESKTOP_DIR").toStdString();
  auto corner = [&](const QImage& shot) { return shot.pixelColor(area.x() + 10, area.y() + 10); };
  auto disc = [&](const QImage& shot) { return shot.pixelColor(area.center()); };

  Desktop::sh("kill $(cat " + dir + "/xcompmgr.pid)");
  ASSERT_TRUE(Desktop::waitFor([&] { return !watch->compositing(); }));
  Desktop::spin(0.5);
  const QImage gone(QString::fromStdString(Desktop::screenshot("compositor-gone-under-panel")));
  EXPECT_EQ(corner(gone), corner(bare)) << "a black rectangle where the panel is transparent";
  EXPECT_NEAR(disc(gone).red(), 125, 6);  // the premultiplied colour as it stands, cut to the disc

  Desktop::sh("(cd " + dir + " && DISPLAY=$DISPLAY nohup xcompmgr >/dev/null 2>&1 & echo $! > " + dir + "/xcompmgr.pid)");
  ASSERT_TRUE(Desktop::waitFor([&] { return watch->compositing(); }));
  Desktop::spin(0.8);
  const QImage back(QString::fromStdString(Desktop::screenshot("compositor-back-under-panel")));
  EXPECT_EQ(corner(back), corner(bare));
  // Blended again: the disc's colour over what lies beneath.
  const double a = 160.0 / 255;
  EXPECT_NEAR(disc(back).red(), 200 * a + disc(bare).red() * (1 - a), 20);
  panel->orderOut();
}

TEST(DisruptiveDesktop, WithoutACompositorTheWindowIsCutToWhatIsDrawn) {
  BK_NEED_DESKTOP();
  x11::X11Panel::install();
  const std::string dir = qEnvironmentVariable("BK_DESKTOP_DIR").toStdString();
  Desktop::sh("kill $(cat " + dir + "/xcompmgr.pid)");
  Desktop::waitFor([] { return !x11::CompositorWatch::shared()->compositing(); });
  auto panel = Panel::create(Desktop::upRect(100, 100, 300, 200), true, WindowLevel::floating);
  panel->setPainter([](QPainter& g, const QRect&) {
    g.setBrush(QColor(200, 30, 40, 160));
    g.setPen(Qt::NoPen);
    g.drawEllipse(QPointF(150, 100), 60, 60);
  });
  panel->orderFront();
  Desktop::spin(0.5);
  const QImage shot(QString::fromStdString(Desktop::screenshot("no-compositor")));
  // Restart the compositor for whoever comes next (stop takes it down by this pid).
  Desktop::sh("(cd " + dir + " && DISPLAY=$DISPLAY nohup xcompmgr >/dev/null 2>&1 & echo $! > " + dir + "/xcompmgr.pid)");
  ASSERT_FALSE(shot.isNull());
  const QColor corner = shot.pixelColor(110, 160), disc = shot.pixelColor(250, 200);
  EXPECT_GT(corner.lightness(), 150) << "the terminal shows through, not black";
  // The server shows the premultiplied colour as it stands: 200 x 160/255.
  EXPECT_NEAR(disc.red(), 125, 6);
  EXPECT_LT(disc.green(), 40);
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
