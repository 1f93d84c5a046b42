#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <chrono>

#include "AppDesktopTest.h"
#include "Desktop.h"
#include "platform/Cursors.h"
#include "platform/layers/Layer.h"
#include "store/Day.h"

namespace bk {
namespace {

using test::Desktop;

// The application over in-memory settings with the charm's door open.
class CharmDesktopTest : public test::AppDesktopTest {
 protected:
  static void SetUpTestSuite() {
    AppDesktopTest::SetUpTestSuite();
    if (!app) return;
    app->store().opened.set({Day::cursor});
  }
  static std::shared_ptr<DecorationPanel> charmPanel() {
    for (const auto& p : DecorationPanel::all())
      if (p->level() == 1000 && p->isVisible()) return p;
    return nullptr;
  }
  // The layer whose opacity shows and hides the charm.
  static std::shared_ptr<Layer> group() {
    const auto p = charmPanel();
    return p && p->contentLayer() ? p->contentLayer()->sublayers().back() : nullptr;
  }
  static bool showing() { return group() && group()->opacity() == 1; }
  // Moves the pointer as a hand would: to (x, y) (top-left screen pixels), then a few small
  // steps, letting the application see each.
  static void wiggle(int x, int y, int steps = 12, int dx = 3) {
    Desktop::sh("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y));
    for (int i = 0; i < steps; ++i) {
      Desktop::sh("xdotool mousemove_relative -- " + std::to_string(i % 2 ? -dx : dx) + " 1");
      Desktop::spin(0.02);
    }
  }
  // The screen around the pointer with the shown cursor painted over it (screenshots leave
  // the cursor out).
  static QImage around(const std::string& name, QPoint pointer, QSize size) {
    QImage shot(QString::fromStdString(Desktop::screenshot(name)));
    QImage part = shot.copy(QRect(pointer - QPoint(size.width() / 2, 40), size))
                      .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (const auto cursor = Cursors::shared().current()) {
      QImage c(reinterpret_cast<const uchar*>(cursor->pixels.data()), cursor->width, cursor->height,
               QImage::Format_ARGB32_Premultiplied);
      QPainter p(&part);
      p.drawImage(QPoint(size.width() / 2, 40) - cursor->hotSpot, c);
    }
    return part;
  }
  static QPoint pointer() {
    const std::string at = Desktop::sh("xdotool getmouselocation --shell");
    const auto x = at.find("X="), y = at.find("Y=");
    return {std::stoi(at.substr(x + 2)), std::stoi(at.substr(y + 2))};
  }
};

TEST_F(CharmDesktopTest, FollowsTheArrowHidesOverTextFadesAtRestAndLetsClicksThrough) {
  const auto terms = Desktop::placeTerms();
  ASSERT_TRUE(terms[0] && terms[1]);
  wiggle(1300, 700);
  ASSERT_TRUE(Desktop::waitFor(showing, 3));
  EXPECT_EQ(charmPanel()->frame().size(), QSizeF(1600, 1000));
  EXPECT_TRUE(charmPanel()->ignoresMouseEvents());
  Desktop::screenshot("charm-on-the-desktop");

  // Over an xterm's text the pointer is an I-beam: the charm goes.
  wiggle(250, 250, 30);
  EXPECT_TRUE(Desktop::waitFor([] { return group() && group()->opacity() == 0; }, 3));
  // Back on the desktop it returns, and fades once the pointer has rested 4 seconds.
  wiggle(1300, 700, 30);
  ASSERT_TRUE(Desktop::waitFor(showing, 3));
  const auto still = std::chrono::steady_clock::now();
  ASSERT_TRUE(Desktop::waitFor([] { return group()->opacity() == 0; }, 7));
  EXPECT_GE(std::chrono::duration<double>(std::chrono::steady_clock::now() - still).count(), 3.8);

  // The charm's screen-sized panel takes no click: one on the second xterm reaches it.
  ASSERT_TRUE(Desktop::activate(terms[0]));
  wiggle(560, 250, 4);
  Desktop::sh("xdotool click 1");
  EXPECT_TRUE(Desktop::waitFor([&] { return Desktop::sh("xdotool getactivewindow") == std::to_string(terms[1]); }));
}

// Every charm at every size hanging from the arrow, and each trail mid-swing, in one
// picture; each shows drawn pixels below the pointer's tail.
TEST_F(CharmDesktopTest, EveryCharmHangsFromTheArrowAndShedsItsTrail) {
  const QSize cell(150, 150);
  QImage sheet(cell.width() * 6, cell.height() * 4, QImage::Format_ARGB32_Premultiplied);
  QPainter sheetPainter(&sheet);
  AdventStore& s = store();
  for (int style = 0; style < 6; ++style) {
    for (int row = 0; row < 4; ++row) {
      s.cursorStyle.set(CursorStyle(style));
      s.cursorSize.set(row < 3 ? CursorSize(row) : CursorSize::medium);
      Desktop::spin(0.05);
      if (row < 3) {
        wiggle(1300, 650, 6, 1);
        Desktop::spin(0.5);  // nearly settled
      } else {
        Desktop::sh("xdotool mousemove 1200 650");
        for (int i = 0; i < 14; ++i) {
          Desktop::sh("xdotool mousemove_relative -- " + std::to_string((i / 5) % 2 ? -22 : 22) + " 2");
          Desktop::spin(0.016);
        }
        Desktop::spin(0.04);  // the last move drawn and composited
      }
      ASSERT_TRUE(Desktop::waitFor(showing));
      // Below the tail, where the charm hangs, something other than the desktop's grey, once
      // the frame reaches the screen.
      QImage part;
      bool drawn = false;
      Desktop::waitFor([&] {
        part = around("charm", pointer(), cell);
        const QRgb grey = part.pixel(5, 5);
        for (int y = 70; y < 140 && !drawn; ++y)
          for (int x = 40; x < 110 && !drawn; ++x) drawn = part.pixel(x, y) != grey;
        return drawn;
      });
      EXPECT_TRUE(drawn) << style << " " << row;
      sheetPainter.drawImage(QPoint(style * cell.width(), row * cell.height()), part);
    }
  }
  sheetPainter.end();
  sheet.save(QString(BK_SHOTS_DIR) + "/charms.png");
  s.cursorStyle.set(CursorStyle::man);
  s.cursorSize.set(CursorSize::medium);
}

}  // namespace
}  // namespace bk
