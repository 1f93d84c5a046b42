#include <gtest/gtest.h>

#include "AppDesktopTest.h"
#include "Desktop.h"
#include "platform/WindowLevel.h"
#include "sky/AuroraController.h"

namespace bk {
namespace {

using test::Desktop;

// The application over in-memory settings with the northern lights shown, faintly in front
// of windows too.
class AuroraDesktopTest : public test::AppDesktopTest {
 protected:
  static void SetUpTestSuite() {
    AppDesktopTest::SetUpTestSuite();
    if (!app) return;
    app->store().opened.set({Day::aurora});
    app->store().auroraOverWindows.set(true);
  }
  static std::shared_ptr<DecorationPanel> sky(int level) {
    for (const auto& p : DecorationPanel::all())
      if (p->level() == level && p->isVisible()) return p;
    return nullptr;
  }
  // The window the pointer is over at a point given top-left (xdotool's).
  static std::uint32_t windowAt(int x, int y) {
    Desktop::sh("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y));
    Desktop::spin(0.2);
    return std::uint32_t(std::stoul(Desktop::sh("xdotool getmouselocation --shell | sed -n 's/^WINDOW=//p'")));
  }
};

TEST_F(AuroraDesktopTest, BackSkyUnderTheWindowsFrontSkyOverThemAndClicksGoThrough) {
  const auto terms = Desktop::placeTerms();
  ASSERT_TRUE(terms[0] && terms[2]);
  ASSERT_TRUE(Desktop::waitFor([] { return sky(AuroraController::level) && sky(WindowLevel::floating); }, 6));
  const auto back = sky(AuroraController::level), front = sky(WindowLevel::floating);
  EXPECT_TRUE(Desktop::waitFor([&] {
    return Desktop::stackedInOrder({back->windowNumber(), Desktop::frameOf(terms[0]), front->windowNumber()}) &&
           Desktop::stackedInOrder({back->windowNumber(), Desktop::frameOf(terms[2]), front->windowNumber()});
  }));
  Desktop::spin(1.2);  // past the welcome fade
  // Both skies let the pointer through: over an xterm it is on the xterm, beside it on neither sky.
  const std::uint32_t onTerm = windowAt(150, 150);
  EXPECT_TRUE(onTerm == terms[0] || onTerm == Desktop::frameOf(terms[0])) << onTerm;
  const std::uint32_t beside = windowAt(1400, 150);
  EXPECT_NE(beside, back->windowNumber());
  EXPECT_NE(beside, front->windowNumber());
  Desktop::screenshot("aurora-over-wallpaper-and-xterms");

  // The page open: only the back sky shows, lifted over the windows.
  store().editingDay.set(Day::aurora);
  EXPECT_TRUE(Desktop::waitFor([] { return !sky(WindowLevel::floating) && sky(WindowLevel::status); }));
  store().editingDay.set(std::nullopt);
  EXPECT_TRUE(Desktop::waitFor([] { return sky(AuroraController::level) && sky(WindowLevel::floating); }));
}

}  // namespace
}  // namespace bk
