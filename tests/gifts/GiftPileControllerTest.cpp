/*
 * Runs the pile controller against a real panel standing in for the tree, with screens, pointer
 * and time under the test's control. Gifts go into the store, refresh() turns them into present
 * layers, and RunLoop::advance() lets the controller's ticks follow the tree, the pointer and the
 * animations. The cases cover the pile's frame, the pictures and bows, reuse of loaded pictures,
 * bounces, name tags, the encore, and when ticking stops.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "gifts/GiftLook.h"
#include "gifts/GiftPileController.h"
#include "platform/WindowLevel.h"
#include "platform/layers/Layer.h"
#include "platform/layers/TextLayer.h"
#include "runtime/Art.h"
#include "runtime/DecorationPanel.h"
#include "runtime/RuntimeFixture.h"
#include "store/Day.h"

namespace bk {
namespace {

class GiftPileTest : public test::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    // The screen is set before the pile is made, since its edges limit where the pile may stand.
    screens.set({screen("main", {0, 0, 1600, 1000}, 60)});
    store->opened.set({Day::tree, Day::gifts});
    tree = DecorationPanel::make(QRectF(500, 100, 300, 420), false, WindowLevel::normal);
    tree->orderFront();
    pile = std::make_unique<GiftPileController>(*store, 0);
    // The pile asks for the tree's panel through this callback, so a test moves the pile by
    // changing the tree's frame.
    pile->treeWindow = [this] { return tree; };
  }
  void TearDown() override {
    // The pile goes first, while the tree its callback returns and the store it was built on still
    // exist.
    pile.reset();
    tree.reset();
    StoreTest::TearDown();
  }
  // Gifts for the people in order, each with the status given.
  void gifts(std::vector<std::pair<QString, GiftStatus>> people, const QString& idea = "Idea") {
    // Each entry gets a new personID, even when names repeat, and new gift identifiers, so shapes
    // and papers differ from run to run. Checks must work the expected look out from the
    // identifier.
    std::vector<GiftItem> list;
    for (auto& [who, status] : people) list.push_back({QUuid::createUuid(), who, idea, status, QUuid::createUuid()});
    store->gifts.set(list);
    pile->refresh();
  }
  std::shared_ptr<DecorationPanel> tree;
  std::unique_ptr<GiftPileController> pile;
};

TEST_F(GiftPileTest, PresentsStandUnderTheTreeInTheirStatesPictures) {
  gifts({{"Ann", GiftStatus::idea}, {"Ben", GiftStatus::bought}, {"Cy", GiftStatus::wrapped}});
  ASSERT_TRUE(pile->panel()->isVisible());
  // The pile is 1.5 times as wide as the tree and 0.7 times as high, centred on it and 5 % of its
  // width lower: 650 - 225 = 425 and 100 - 15 = 85.
  EXPECT_EQ(pile->panel()->frame(), QRectF(425, 85, 450, 210));
  EXPECT_TRUE(pile->panel()->ignoresMouseEvents());
  ASSERT_EQ(pile->presents().size(), 3u);
  const auto& p = pile->presents();
  const QUuid cy = store->gifts()[2].id;
  // In gifts::shapeOf the name means the namespace, although the fixture has a method called
  // gifts: C++ ignores functions when it looks up a name before "::".
  EXPECT_EQ(p[0]->art, "gift_plain_" + gifts::shapeOf(p[0]->id));
  EXPECT_EQ(p[2]->art, "gift_" + gifts::paperOf(cy) + "_" + gifts::shapeOf(cy));
  EXPECT_TRUE(p[0]->bow->isHidden());
  EXPECT_FALSE(p[1]->bow->isHidden());
  EXPECT_TRUE(p[2]->bow->isHidden());
  ASSERT_TRUE(Art::has(p[0]->art));
  // A 431-unit picture at spot size 1 takes 26 % of the tree's width (cube) or its own share.
  const double wide = gifts::lid(p[0]->shape).wide;
  EXPECT_NEAR(p[0]->layer->bounds().width(), wide / 2 * 0.26 * 300 / 216, 0.5);

  // The tree moves: the pile follows within a tick.
  tree->setFrame(QRectF(900, 300, 380, 532));
  RunLoop::advance(0.25);
  // The same proportions for a width of 380: 1090 - 285 = 805, 300 - 19 = 281, and a size of 570
  // by 266.
  EXPECT_EQ(pile->panel()->frame(), QRectF(805, 281, 570, 266));
}

TEST_F(GiftPileTest, ThePileStaysOnTheTreesScreenByItsEdges) {
  gifts({{"Ann", GiftStatus::idea}, {"Ben", GiftStatus::bought}, {"Cy", GiftStatus::wrapped}});
  struct Case {
    QRectF tree, pile;
  } cases[] = {
      {{1300, 100, 300, 420}, {1150, 85, 450, 210}},  // at the right edge
      {{0, 100, 300, 420}, {0, 85, 450, 210}},        // at the left edge
      {{600, 0, 300, 420}, {525, 0, 450, 210}},       // standing on the bottom edge
  };
  // Centring alone would give x = 1225 in the first case, ending at 1675 on a screen 1600 wide, so
  // the pile is pushed back to 1150. In the others, -75 and -15 become 0.
  for (const Case& c : cases) {
    tree->setFrame(c.tree);
    RunLoop::advance(0.25);
    EXPECT_EQ(pile->panel()->frame(), c.pile) << c.tree.x() << "," << c.tree.y();
  }
}

TEST_F(GiftPileTest, PresentsHoldTheirPicturesAtTheSizeTheyShowSoALayoutReadsNoFileAgain) {
  std::vector<std::pair<QString, GiftStatus>> many;
  for (int i = 0; i < 60; ++i) many.push_back({"Ann", GiftStatus(i % 3)});
  store->giftPileShowAll.set(true);
  gifts(many);
  const auto turn = [&] {
    auto list = store->gifts();
    // Moves each gift on to the next status, wrapping round after the third. The casts need the
    // statuses to be numbered 0 to 2.
    for (auto& g : list) g.status = GiftStatus((int(g.status) + 1) % 3);
    store->gifts.set(list);
    pile->refresh();
  };
  // Three turns take each gift through all three statuses, so every picture needed has been read
  // by now. Three more must leave the count of files read unchanged.
  for (int i = 0; i < 3; ++i) turn();
  const int read = Art::filesRead();
  for (int i = 0; i < 3; ++i) turn();
  EXPECT_EQ(Art::filesRead(), read);
  for (const auto& p : pile->presents()) {
    ASSERT_TRUE(p->picture);
    // Equal cache keys mean that the layer shows the very image the present holds, not a copy or a
    // newly scaled one. The width check makes sure that image is not kept larger than it is shown.
    EXPECT_EQ(p->layer->contents().cacheKey(), p->picture->cacheKey());
    EXPECT_LE(p->picture->width(), std::ceil(p->layer->bounds().width()));
  }
}

TEST_F(GiftPileTest, TheTwentyFirstShowsOnlyWithShowMore) {
  std::vector<std::pair<QString, GiftStatus>> many(21, {"Ann", GiftStatus::idea});
  gifts(many);
  EXPECT_EQ(pile->presents().size(), 20u);
  store->giftPileShowAll.set(true);
  pile->refresh();
  ASSERT_EQ(pile->presents().size(), 21u);
  const auto& last = *pile->presents()[20]->layer;
  // -216 + 225 = 9, near the pile's left edge. Its z position of 0 puts it behind the rest.
  EXPECT_NEAR(last.position().x(), -0.72 * 300 + 225, 1e-6);
  EXPECT_EQ(last.zPosition(), 0);
}

TEST_F(GiftPileTest, ChangesOfStatusBounceButANewIdeaDoesNot) {
  gifts({{"Ann", GiftStatus::idea}});
  const auto present = pile->presents()[0];
  EXPECT_FALSE(present->layer->animationForKey("bounce"));
  auto list = store->gifts();
  list[0].status = GiftStatus::bought;
  store->gifts.set(list);
  pile->refresh();
  // The list was copied from the store, so the gift keeps its identifier and the controller must
  // keep the same present object. A new object would have no earlier status to compare with.
  EXPECT_EQ(pile->presents()[0], present);
  EXPECT_TRUE(present->layer->animationForKey("bounce"));
  EXPECT_FALSE(present->bow->isHidden());
  // Clears the first bounce, so that an animation found later could only come from the rename.
  present->layer->removeAllAnimations();
  list[0].person = "Annie";  // a new name changes neither look nor bounce
  store->gifts.set(list);
  pile->refresh();
  EXPECT_FALSE(present->layer->animationForKey("bounce"));
  EXPECT_EQ(present->person, "Annie");
}

TEST_F(GiftPileTest, TheTagNamesThePresentUnderThePointer) {
  gifts({{"  Ann ", GiftStatus::idea}, {"", GiftStatus::wrapped}});
  const QPointF origin = pile->panel()->frame().topLeft();
  // Layer frames are relative to the panel, while the pointer is in screen coordinates, so the
  // panel's origin is added.
  const auto over = [&](int i) { return pile->presents()[i]->layer->frame().center() + origin; };
  events.pointerAt = over(0);
  RunLoop::advance(0.25);
  ASSERT_EQ(pile->hovered(), pile->presents()[0]->id);
  // The name is trimmed for the tag, and a gift without a name gets a general text.
  EXPECT_EQ(pile->tagText()->string(), "For Ann");
  EXPECT_GT(pile->tag()->bounds().width(), 22);
  EXPECT_EQ(pile->tag()->opacity(), 1);
  events.pointerAt = over(1);
  RunLoop::advance(0.25);
  EXPECT_EQ(pile->tagText()->string(), "A gift");
  // The corner of a picture, outside its inset, shows no tag.
  events.pointerAt = pile->presents()[1]->layer->frame().topLeft() + origin + QPointF(2, 2);
  RunLoop::advance(0.25);
  EXPECT_FALSE(pile->hovered());
  EXPECT_EQ(pile->tag()->opacity(), 0);
  events.pointerAt = over(0);
  RunLoop::advance(0.25);
  store->giftPileNames.set(false);
  RunLoop::advance(0.25);
  // The pointer has not moved off the present; turning the names off is enough to end the hover.
  EXPECT_FALSE(pile->hovered());
}

TEST_F(GiftPileTest, TheEncoreOpensEveryPresentAndClosesThemAgain) {
  gifts({{"Ann", GiftStatus::bought}, {"Ben", GiftStatus::wrapped}});
  store->morningEncore.set(true);
  pile->refresh();
  ASSERT_EQ(pile->openings(), 2u);
  const auto& bought = *pile->presents()[0];
  // While a present opens, its own picture and bow are taken away and a further sublayer at the
  // end of the list carries the "rise" animation.
  EXPECT_TRUE(bought.bow->isHidden());
  EXPECT_TRUE(bought.layer->contents().isNull());
  EXPECT_TRUE(bought.layer->sublayers().back()->animationForKey("rise"));
  pile->refresh();  // the flag still up: no second opening
  // For two presents the whole opening lasts 2 * 0.14 + 4.9 = 5.18 seconds. The checks fall just
  // before and just after, at 5.13 and 5.23.
  RunLoop::advance(2 * 0.14 + 4.9 - 0.05);
  EXPECT_EQ(pile->openings(), 2u);
  RunLoop::advance(0.1);
  EXPECT_EQ(pile->openings(), 0u);
  EXPECT_FALSE(bought.bow->isHidden());
  EXPECT_FALSE(bought.layer->contents().isNull());
  EXPECT_EQ(bought.layer->sublayers().size(), 1u);  // the bow alone

  // With reduce motion the next rise opens nothing.
  store->morningEncore.set(false);
  // The flag has to be seen down before it can rise again, because only the rise starts an
  // opening. Without this refresh the next check would pass whatever reduce motion did.
  pile->refresh();
  reduceMotion(true);
  store->morningEncore.set(true);
  pile->refresh();
  EXPECT_EQ(pile->openings(), 0u);
  reduceMotion(false);
}

TEST_F(GiftPileTest, AtRestNothingTicksUntilThePointerComesNear) {
  events.pointerAt = QPointF(100, 900);
  gifts({{"Ann", GiftStatus::idea}});
  // Long enough for the pile to find nothing to do and stop its ticks. From here only a pointer
  // event can wake it, so the test sends one as well as setting the position.
  RunLoop::advance(5);
  EXPECT_FALSE(pile->isRunning());
  events.pointerAt = QPointF(110, 900);
  events.pointerMoved.send(events.pointerAt);
  EXPECT_FALSE(pile->isRunning());
  events.pointerAt = pile->presents()[0]->layer->frame().center() + pile->panel()->frame().topLeft();
  events.pointerMoved.send(events.pointerAt);
  EXPECT_TRUE(pile->isRunning());
  // No time has passed since the event, so the tag must be set while the event is handled and not
  // at a later tick.
  EXPECT_EQ(pile->tagText()->string(), "For Ann");
  // A tag showing keeps the pile awake.
  RunLoop::advance(6);
  EXPECT_TRUE(pile->isRunning());
}

// (That it shows only while its display is there is Decorations' part, tested for every decoration.)
TEST_F(GiftPileTest, AFurtherDisplaysPileStandsByThatDisplaysTreeAndLetsClicksThrough) {
  GiftPileController side(*store, 1);
  auto sideTree = DecorationPanel::make(QRectF(2000, 100, 220, 308), true, WindowLevel::normal);
  side.treeWindow = [&] { return sideTree; };
  gifts({{"Ann", GiftStatus::idea}});
  screens.set({screen("main", {0, 0, 1600, 1000}, 60), screen("side", {1600, 0, 1280, 800})});
  defaults->set("decorationDisplay", "every");
  // The helper gifts() refreshes only the fixture's own pile, so this one needs its own call,
  // after the second screen and the display setting are in place.
  side.refresh();
  ASSERT_TRUE(side.panel()->isVisible());
  EXPECT_TRUE(side.panel()->ignoresMouseEvents());
  // The usual proportions for a tree 220 wide: its middle is at 2110, half of 330 is 165, and 5 %
  // of 220 is 11.
  EXPECT_EQ(side.panel()->frame(), QRectF(2110 - 165, 100 - 11, 330, 154));
}

TEST_F(GiftPileTest, HiddenPileLeavesAndStopsItsPacer) {
  gifts({{"Ann", GiftStatus::idea}});
  // The pile ticks right after a refresh, so the stop checked below is caused by the hiding and
  // not by the pile having come to rest.
  EXPECT_TRUE(pile->isRunning());
  store->hidden.set({Day::gifts});
  pile->refresh();
  EXPECT_FALSE(pile->panel()->isVisible());
  EXPECT_FALSE(pile->isRunning());
}

}  // namespace
}  // namespace bk
