#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include "AppDesktopTest.h"
#include "Desktop.h"
#include "morning/KeepsakePanel.h"
#include "platform/Screens.h"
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

}  // namespace
}  // namespace bk
