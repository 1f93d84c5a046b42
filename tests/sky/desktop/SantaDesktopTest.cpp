#include <gtest/gtest.h>

#include "AppDesktopTest.h"
#include "Desktop.h"
#include "runtime/DecorationPanel.h"
#include "sky/SantaController.h"
#include "store/Day.h"

namespace bk {
namespace {

using test::Desktop;

// The application over in-memory settings with the tree's and Santa's doors open.
class SantaDesktopTest : public test::AppDesktopTest {
 protected:
  static void SetUpTestSuite() {
    AppDesktopTest::SetUpTestSuite();
    if (!app) return;
    app->store().opened.set({Day::tree, Day::santa});
  }
  // Landed presents of side 40 on the Dock or the screen bottom: 96 by 112 panels at the
  // Dock decorations' level.
  static std::vector<std::shared_ptr<DecorationPanel>> groundPresents() {
    std::vector<std::shared_ptr<DecorationPanel>> all;
    for (const auto& p : DecorationPanel::all())
      if (p->isVisible() && p->level() == SantaController::dockLevel() && p->frame().size() == QSizeF(96, 112))
        all.push_back(p);
    return all;
  }
  // Moves the pointer to a global y-up point as a mouse would.
  static void pointTo(QPointF p) {
    const int y = int(1000 - p.y());
    Desktop::sh("xdotool mousemove " + std::to_string(int(p.x()) - 2) + " " + std::to_string(y) +
                " mousemove_relative 2 0");
    Desktop::spin(0.3);
  }
};

TEST_F(SantaDesktopTest, FliesPastDropsPresentsOnTheDockAndOneOpensOnAClick) {
  auto& store = app->store();
  pointTo({5, 500});
  store.santaFlights.set(store.santaFlights() + 1);
  ASSERT_TRUE(Desktop::waitFor([&] { return store.santaFlying(); }, 3));
  Desktop::spin(4);
  Desktop::screenshot("santa-mid-flight");
  ASSERT_TRUE(Desktop::waitFor([] { return groundPresents().size() >= 2; }, 12));
  Desktop::spin(0.6);  // the parachute folds
  Desktop::screenshot("santa-presents-landed");
  EXPECT_TRUE(Desktop::waitFor([&] { return !store.santaFlying(); }, 10));

  const std::size_t landed = groundPresents().size();
  const auto present = groundPresents().front();
  const QRectF f = present->frame();
  // Beside the box the desktop keeps the clicks; over its lower middle the present takes them.
  pointTo(f.topLeft() + QPointF(4, 60));
  EXPECT_TRUE(present->ignoresMouseEvents());
  const QPointF box = f.topLeft() + QPointF(48, 6 + 20);
  pointTo(box);
  EXPECT_TRUE(Desktop::waitFor([&] { return !present->ignoresMouseEvents(); }, 2));
  Desktop::sh("xdotool click 1");
  Desktop::spin(0.3);
  Desktop::screenshot("santa-present-opening");
  EXPECT_TRUE(Desktop::waitFor([&] { return !present->isVisible(); }, 3));
  EXPECT_EQ(groundPresents().size(), landed - 1);
}

}  // namespace
}  // namespace bk
