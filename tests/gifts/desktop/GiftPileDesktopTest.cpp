/*
 * Runs against the real app on a desktop and checks that the window with the presents stays just
 * above the tree's, moves with it, shows a tag under the pointer and plays an opening. The suite
 * fills the store once; the test then changes store values or the tree's frame and polls until the
 * panels catch up. Its stages run in order on the same two panels, so the later ones work with the
 * moved tree and all 24 presents.
 */
#include <gtest/gtest.h>

#include "AppDesktopTest.h"
#include "Desktop.h"
#include "platform/layers/Layer.h"
#include "runtime/DecorationPanel.h"
#include "store/Day.h"

namespace bk {
namespace {

using test::Desktop;

class GiftPileDesktopTest : public test::AppDesktopTest {
 protected:
  static void SetUpTestSuite() {
    AppDesktopTest::SetUpTestSuite();
    if (!app) return;
    std::vector<GiftItem> list;
    const char* people[] = {"Grandma", "Dad", "Lily"};
    for (int i = 0; i < 24; ++i)
      list.push_back(
          {QUuid::createUuid(), people[i % 3], QString("Gift %1").arg(i), GiftStatus(i % 3), QUuid::createUuid()});
    app->store().gifts.set(list);
    app->store().opened.set({Day::tree, Day::gifts});
  }
  static std::shared_ptr<DecorationPanel> withRole(CardRole role) {
    for (const auto& p : DecorationPanel::all())
      if (p->cardRole == role && p->displayIndex == 0 && p->isVisible()) return p;
    return nullptr;
  }
  static void pointTo(QPointF p) {
    // Frames count y upwards and xdotool downwards, so on a desktop 1000 high a y of 120 becomes
    // 880. Landing two pixels short and then stepping right ends on the point with a real
    // movement.
    Desktop::sh("xdotool mousemove " + std::to_string(int(p.x()) - 2) + " " + std::to_string(int(1000 - p.y())) +
                " mousemove_relative 2 0");
    Desktop::spin(0.3);
  }
};

TEST_F(GiftPileDesktopTest, ThePileFollowsTheTreeShowsTagsAndOpens) {
  ASSERT_TRUE(Desktop::waitFor([] { return withRole(CardRole::presents) && withRole(CardRole::tree); }, 5));
  const auto pile = withRole(CardRole::presents), tree = withRole(CardRole::tree);
  EXPECT_TRUE(pile->ignoresMouseEvents());
  EXPECT_TRUE(Desktop::waitFor([&] { return Desktop::justAbove(pile->windowNumber(), tree->windowNumber()); }, 2));

  // More presents on the switch.
  const auto presents = [&] { return pile->contentLayer()->sublayers().front()->sublayers().size(); };
  EXPECT_EQ(presents(), 20u);
  app->store().giftPileShowAll.set(true);
  ASSERT_TRUE(Desktop::waitFor([&] { return presents() == 24u; }, 2));

  // The tree moves; the pile follows it within a tick.
  tree->setFrame(QRectF(500, 120, tree->frame().width(), tree->frame().height()));
  const double w = tree->frame().width();
  // The pile is 1.5 tree widths wide and centred on x 650, the tree's own middle when w is 300:
  // the frame is then 425, 105, 450 by 210.
  ASSERT_TRUE(
      Desktop::waitFor([&] { return pile->frame() == QRectF(650 - 0.75 * w, 120 - 0.05 * w, 1.5 * w, 0.7 * w); }, 2));
  EXPECT_TRUE(Desktop::waitFor([&] { return Desktop::justAbove(pile->windowNumber(), tree->windowNumber()); }, 2));

  // Resting on the front present shows its tag.
  const auto& tag = pile->contentLayer()->sublayers().back();
  // The highest zPosition is the present no other one covers.
  Layer* front = nullptr;
  for (const auto& l : pile->contentLayer()->sublayers().front()->sublayers())
    if (!front || l->zPosition() > front->zPosition()) front = l.get();
  pointTo(front->frame().center() + pile->frame().topLeft());
  EXPECT_TRUE(Desktop::waitFor([&] { return tag->opacity() == 1; }, 2));
  Desktop::screenshot("gift-pile-tag");

  app->store().morningEncore.set(true);
  EXPECT_TRUE(Desktop::waitFor([&] { return front->sublayers().size() > 1; }));  // body, glow and lid over the box
  Desktop::spin(1.2);
  Desktop::screenshot("gift-pile-opening");
  app->store().morningEncore.set(false);
  EXPECT_TRUE(Desktop::waitFor([&] { return front->sublayers().size() == 1; }, 10));  // the bow alone again
}

}  // namespace
}  // namespace bk
