#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QToolTip>

#include "AppDesktopTest.h"
#include "Desktop.h"
#include "platform/Screens.h"
#include "platform/layers/Layer.h"
#include "store/Day.h"

namespace bk {
namespace {

using test::Desktop;

class MistletoeDesktopTest : public test::AppDesktopTest {
 protected:
  static void SetUpTestSuite() {
    AppDesktopTest::SetUpTestSuite();
    if (!app) return;
    app->store().opened.set({Day::mistletoe});
  }
  // Moves the pointer to a global y-up point as a mouse would (a warp alone makes no motion).
  static void pointTo(QPointF p) {
    // xdotool speaks in device pixels.
    const QPointF down = Screens::flip(p, Screens::shared().primaryHeight()) * qApp->devicePixelRatio();
    Desktop::sh("xdotool mousemove " + std::to_string(int(down.x()) - 2) + " " + std::to_string(int(down.y())) +
                " mousemove_relative 2 0");
  }
  static void clickAt(QPointF p) {
    pointTo(p);
    Desktop::spin(0.3);
    Desktop::sh("xdotool click 1");
  }
};

TEST_F(MistletoeDesktopTest, HangsUnderThePanelSendsHeartsAndOffersANoteThatOpensAndCloses) {
  ASSERT_TRUE(Desktop::waitFor([] { return shownPanel("mistletoe") != nullptr; }, 5));
  const auto sprig = shownPanel("mistletoe");
  const Screen first = Screens::shared().all().front();
  const double panelTop = first.visibleFrame.y() + first.visibleFrame.height();
  EXPECT_NEAR(sprig->frame().center().x(), first.frame.center().x(), 0.5);
  EXPECT_NEAR(sprig->frame().top() + sprig->frame().height(), panelTop + 3, 0.5);
  EXPECT_TRUE(sprig->ignoresMouseEvents());

  // The pointer resting below the sprig: hearts rise.
  Desktop::spin(2.5);
  const QPointF hook(sprig->frame().center().x(), panelTop + 3);
  pointTo(hook - QPointF(0, 110));
  ASSERT_TRUE(Desktop::waitFor([&] { return sprig->contentLayer()->sublayers().size() > 2; }, 4));
  Desktop::spin(0.6);
  Desktop::screenshot("mistletoe-hearts");

  // A note asked for: the heart, then the envelope, closed by a click.
  store().loveNoteNow.set(store().loveNoteNow() + 1);
  ASSERT_TRUE(Desktop::waitFor([] { return shownPanel("loveNote") != nullptr; }, 3));
  const auto note = shownPanel("loveNote");
  Desktop::spin(1);
  Desktop::screenshot("mistletoe-note-offered");
  const QRectF f = note->frame();
  // Beside the heart the click goes through to the window below: an xterm under that spot
  // becomes the active window, the other one moved away from the note.
  const QPointF beside(f.left() + 20, f.top() + f.height() - 20);
  const auto terms = Desktop::placeTerms();
  ASSERT_TRUE(terms[0] && terms[1]);
  const QPointF below = Screens::flip(beside, Screens::shared().primaryHeight()) * qApp->devicePixelRatio();
  Desktop::sh("xdotool windowmove " + std::to_string(terms[0]) + " " + std::to_string(int(below.x()) - 60) + " " +
              std::to_string(int(below.y()) - 40));
  Desktop::sh("xdotool windowmove " + std::to_string(terms[1]) + " 40 600");
  ASSERT_TRUE(Desktop::activate(terms[1]));
  clickAt(beside);
  EXPECT_TRUE(Desktop::waitFor([&] { return Desktop::sh("xdotool getactivewindow") == std::to_string(terms[0]); }, 2))
      << "a click beside the heart did not reach the xterm below";
  EXPECT_TRUE(shownPanel("loveNote"));
  Desktop::placeTerms();  // none under the note any more
  // Resting on the heart brings its tooltip.
  pointTo({f.center().x(), f.top() + f.height() - 68});
  EXPECT_TRUE(
      Desktop::waitFor([] { return QToolTip::isVisible() && QToolTip::text().contains("A little note for you"); }, 4));
  Desktop::spin(0.5);  // painted
  Desktop::screenshot("mistletoe-note-tooltip");
  clickAt({f.center().x(), f.top() + f.height() - 68});  // the heart's middle, 68 points below the top
  Desktop::spin(3);
  Desktop::screenshot("mistletoe-note-open");
  pointTo({f.center().x(), f.top() + f.height() - 190});
  EXPECT_TRUE(Desktop::waitFor([] { return QToolTip::isVisible() && QToolTip::text().contains("Click to close"); }, 4));
  Desktop::spin(0.5);
  Desktop::screenshot("mistletoe-note-open-tooltip");
  clickAt({f.center().x(), f.top() + f.height() - 190});  // on the envelope
  EXPECT_TRUE(Desktop::waitFor([] { return shownPanel("loveNote") == nullptr; }, 3));
}

}  // namespace
}  // namespace bk
