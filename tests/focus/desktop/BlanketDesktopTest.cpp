#include <gtest/gtest.h>

#include "AppDesktopTest.h"
#include "Desktop.h"
#include "focus/BlanketController.h"
#include "platform/Notifications.h"

namespace bk {
namespace {

using test::Desktop;

// The application over in-memory settings with the blanket's door open.
class BlanketDesktopTest : public test::AppDesktopTest {
 protected:
  static void SetUpTestSuite() {
    AppDesktopTest::SetUpTestSuite();
    if (!app) return;
    app->store().opened.set({Day::blanket});
  }
  // The screen-sized panel the blanket lies in, while it shows.
  static std::shared_ptr<DecorationPanel> blanket() {
    for (const auto& p : DecorationPanel::all())
      if (p->isVisible() && p->level() == 0 && p->frame().width() >= 1600 && p->frame().height() >= 1000) return p;
    return nullptr;
  }
  // Moves the pointer there as a mouse would (a warp alone makes no motion events).
  static void pointTo(QPointF p) {
    Desktop::sh("xdotool mousemove " + std::to_string(int(p.x()) - 2) + " " + std::to_string(int(p.y())) +
                " mousemove_relative 2 0");
    Desktop::spin(0.3);
  }
};

TEST_F(BlanketDesktopTest, DropsOnTheFrontXtermLetsClicksByAndGoesOnAKey) {
  const auto terms = Desktop::placeTerms();
  ASSERT_TRUE(terms[0] && terms[2]);
  Desktop::sh("xdotool windowsize --sync " + std::to_string(terms[0]) + " 400 250");
  ASSERT_TRUE(Desktop::activate(terms[0]));
  Desktop::spin(0.5);

  Notifications::post(kDropBlanket);
  ASSERT_TRUE(Desktop::waitFor([] { return blanket() != nullptr; }, 3));
  EXPECT_TRUE(Desktop::waitFor([&] {
    return Desktop::stackedInOrder({Desktop::frameOf(terms[0]), blanket()->windowNumber()});
  }));
  Desktop::spin(4.5);  // unrolled
  Desktop::screenshot("blanket-on-xterm");

  // Over the cloth the blanket takes the press; beside it the window below gets it.
  const QRectF covered = termRect(terms[0]);
  pointTo(covered.center());
  EXPECT_TRUE(Desktop::waitFor([] { return !blanket()->ignoresMouseEvents(); }));
  const QRectF beside = termRect(terms[2]);
  pointTo(beside.bottomRight() - QPointF(20, 20));
  ASSERT_TRUE(Desktop::waitFor([] { return blanket()->ignoresMouseEvents(); }));
  Desktop::sh("xdotool click 1");
  EXPECT_TRUE(Desktop::waitFor([&] { return Desktop::sh("xdotool getactivewindow") == std::to_string(terms[2]); }));
  ASSERT_TRUE(blanket());  // a click is no reason to go

  // A modifier alone is no key press; a key going down is.
  Desktop::sh("xdotool key shift");
  Desktop::spin(1.0);
  ASSERT_TRUE(blanket());
  Desktop::sh("xdotool key Escape");
  EXPECT_TRUE(Desktop::waitFor([] { return blanket() == nullptr; }, 5));
}

}  // namespace
}  // namespace bk
