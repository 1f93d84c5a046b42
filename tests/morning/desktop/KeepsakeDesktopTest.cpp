#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>
#include <algorithm>
#include <vector>

#include "AppDesktopTest.h"
#include "Desktop.h"
#include "morning/KeepsakePanel.h"
#include "platform/Screens.h"
#include "platform/Wallpaper.h"
#include "platform/ui/Host.h"
#include "platform/ui/Node.h"

namespace bk {
namespace {

using test::Desktop;

class KeepsakeDesktopTest : public test::AppDesktopTest {};

TEST_F(KeepsakeDesktopTest, TheButtonsStandOverWindowsTakeClicksAndEscapeWithoutActivatingAnything) {
  const auto terms = Desktop::placeTerms();
  ASSERT_NE(terms[0], 0u);
  ASSERT_TRUE(Desktop::activate(terms[0]));
  const std::string active = Desktop::sh("xdotool getactivewindow");

  int saves = 0, dones = 0;
  CardButtonActions a;
  a.onSave = [&] {
    ++saves;
    return true;
  };
  a.onVideo = [](std::function<void(bool)>) {};
  a.onShare = [] {};
  a.onDone = [&] { ++dones; };
  KeepsakePanel panel([a] { return CardButtons(a); });
  const Screen screen = Screens::shared().all().front();
  const ui::Size fitting = panel.fittingSize();
  const double width = fitting.w + 160, height = fitting.h;
  EXPECT_NEAR(height, 50, 1);
  EXPECT_GT(fitting.w, 400);
  const QRectF frame(screen.frame.center().x() - width / 2, screen.frame.y() + 160, width, height);
  panel.setFrame(frame);
  panel.show();
  ASSERT_TRUE(Desktop::waitFor([&] { return panel.isVisible(); }, 3));
  // Above the xterm; no window of the desktop is activated for it (the window manager
  // sees the keyboard leave its windows, so it names none active).
  EXPECT_TRUE(Desktop::waitFor([&] {
    return Desktop::stackedInOrder({Desktop::frameOf(terms[0]), std::uint32_t(panel.host().winId())});
  }));
  const std::string now = Desktop::sh("xdotool getactivewindow");
  EXPECT_TRUE(now.empty() || now == active) << now;

  // The filled image button shows in pine green on the screen once the buttons have faded in.
  const QRect top = Screens::flip(frame, Screens::shared().primaryHeight()).toAlignedRect();
  ui::Node* row = panel.host().stage().root();
  while (row->children.size() == 1) row = row->children[0].get();
  ASSERT_EQ(row->children.size(), 4u);
  const ui::Rect image = panel.host().stage().absoluteFrame(row->children[0].get());
  QColor shown;
  EXPECT_TRUE(Desktop::waitFor([&] {
    const QImage shot(QString::fromStdString(Desktop::screenshot("keepsake-buttons")));
    shown = shot.pixelColor(top.x() + int(image.x + 10), top.y() + int(image.y + image.h / 2));
    return std::abs(shown.red() - 46) + std::abs(shown.green() - 104) + std::abs(shown.blue() - 78) < 40;
  })) << shown.name().toStdString();

  // Escape reaches the buttons: it presses "Done".
  Desktop::sh("xdotool key Escape");
  EXPECT_TRUE(Desktop::waitFor([&] { return dones == 1; }, 3));

  // A click on the first button saves the picture.
  Desktop::sh("xdotool mousemove " + std::to_string(top.x() + int(image.x + image.w / 2)) + " " +
              std::to_string(top.y() + int(image.y + image.h / 2)) + " click 1");
  EXPECT_TRUE(Desktop::waitFor([&] { return saves == 1; }, 3));
  panel.hide();
  EXPECT_FALSE(panel.isVisible());
}

// Without a compositor the clear parts of the row and of the round close button would be
// black: the windows are cut to what they draw, and the xterm under them shows there.
TEST_F(KeepsakeDesktopTest, WithoutACompositorNothingAroundTheButtonsIsBlack) {
  const auto terms = Desktop::placeTerms();
  ASSERT_NE(terms[0], 0u);
  Desktop::Without compositor("xcompmgr");
  ASSERT_TRUE(Desktop::waitFor([] { return !Wallpaper::shared().composited(); }, 5));
  CardButtonActions a;
  a.onSave = [] { return true; };
  a.onVideo = [](std::function<void(bool)>) {};
  a.onShare = [] {};
  a.onDone = [] {};
  KeepsakePanel row([a] { return CardButtons(a); });
  KeepsakePanel close([] { return ShowCloseButton([] {}); });
  // Over the xterms at (100, 100) and (300, 200), whose background is all that shows around them.
  const double h = Screens::shared().primaryHeight();
  const ui::Size fitting = row.fittingSize();
  const QRectF rowFrame(110, h - 180 - fitting.h, fitting.w + 160, fitting.h);
  const QRectF closeFrame(300, h - 260 - 48, 48, 48);
  row.setFrame(rowFrame);
  close.setFrame(closeFrame);
  row.show();
  close.show();
  ASSERT_TRUE(Desktop::waitFor([&] { return row.isVisible() && close.isVisible(); }, 3));
  const QRect rowTop = Screens::flip(rowFrame, h).toAlignedRect();
  const QRect closeTop = Screens::flip(closeFrame, h).toAlignedRect();
  const auto isTerm = [](QColor c) {
    return std::abs(c.red() - 0xdf) + std::abs(c.green() - 0xe8) + std::abs(c.blue() - 0xf0) < 24;
  };
  // The band's left end (80 points beside the centred row), under the pills at the
  // row's middle, and the close button's corner.
  const std::vector<QPoint> clear{rowTop.topLeft() + QPoint(20, 25),
                                  rowTop.bottomLeft() + QPoint(rowTop.width() / 2, -2),
                                  closeTop.topLeft() + QPoint(3, 3)};
  // The buttons themselves show: the filled image button in pine green.
  ui::Node* buttons = row.host().stage().root();
  while (buttons->children.size() == 1) buttons = buttons->children[0].get();
  ASSERT_FALSE(buttons->children.empty());
  const ui::Rect image = row.host().stage().absoluteFrame(buttons->children[0].get());
  const QPoint inPine(rowTop.x() + int(image.x + 10), rowTop.y() + int(image.y + image.h / 2));
  const auto isPine = [](QColor c) {
    return std::abs(c.red() - 46) + std::abs(c.green() - 104) + std::abs(c.blue() - 78) < 40;
  };
  QImage shot;
  EXPECT_TRUE(Desktop::waitFor([&] {
    shot = QImage(QString::fromStdString(Desktop::screenshot("keepsake-bare")));
    return isPine(shot.pixelColor(inPine)) &&
           std::all_of(clear.begin(), clear.end(), [&](QPoint p) { return isTerm(shot.pixelColor(p)); });
  }));
  EXPECT_TRUE(isPine(shot.pixelColor(inPine))) << shot.pixelColor(inPine).name().toStdString();
  for (const QPoint p : clear) EXPECT_TRUE(isTerm(shot.pixelColor(p))) << p.x() << "," << p.y();
  row.hide();
  close.hide();
}

}  // namespace
}  // namespace bk
