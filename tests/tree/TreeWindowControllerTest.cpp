/*
 * Checks how a tree controller places, sizes, lifts, hides and opens its panel, with screens,
 * pointer events and settings supplied by the fixture. Tests change the store, the settings or the
 * panel, then call refresh() or windowMoved() or send a pointer event, and look at the panel or
 * the settings for the effect. Display index 0 is the main tree, whose moves are written to
 * treeOriginX and treeOriginY; index 1 is a copy that reads the same place but does not save its
 * own. Coordinates run y up, so frame().topLeft() is the panel's lower left corner.
 */
#include "tree/TreeWindowController.h"

#include <cmath>

#include "TreeFixture.h"
#include "platform/WindowLevel.h"
#include "platform/layers/Layer.h"
#include "runtime/DecorationPanel.h"
#include "runtime/Displays.h"
#include "tree/TreeGeometry.h"
#include "tree/TreeView.h"

namespace bk {
namespace {

class TreeWindowControllerTest : public test::TreeTest {};

TEST_F(TreeWindowControllerTest, FirstPlacedAboveTheBottomRightOfTheVisibleArea) {
  TreeWindowController tree(*store, 0);
  // Visible frame: (0, 60) to (1440, 876).
  EXPECT_EQ(tree.panel->frame(), QRectF(1440 - 300 - 60, 80, 300, 420));
  EXPECT_EQ(tree.panel->mirrorKey, "tree");
  EXPECT_TRUE(tree.panel->pausesWhenHidden);
  EXPECT_TRUE(tree.panel->followsDesktopDisplay);
  EXPECT_TRUE(tree.panel->ignoresMouseEvents());  // opened only over drawn pixels
  EXPECT_EQ(TreeWindowController::main(), &tree);
}

TEST_F(TreeWindowControllerTest, SavedOriginWinsOnEveryDisplay) {
  defaults->set("treeOriginX", 40.0);
  defaults->set("treeOriginY", 70.0);
  TreeWindowController tree(*store, 0), copy(*store, 1);
  EXPECT_EQ(tree.panel->frame().topLeft(), QPointF(40, 70));
  EXPECT_EQ(copy.panel->frame().topLeft(), QPointF(40, 70));
}

TEST_F(TreeWindowControllerTest, ALargerTreeGrowsFromItsBottomLeftCorner) {
  TreeWindowController tree(*store, 0);
  const QPointF corner = tree.panel->frame().topLeft();
  store->treeSize.set(TreeSize::large);
  // The default x is 1440 - 300 - 60 = 1080. At 380 wide the right edge would be 1460, so x is
  // pulled back to 1060 while y stays.
  tree.refresh();
  // At the default place it would run 20 points past the right edge: it is kept on screen.
  EXPECT_EQ(tree.panel->frame(), QRectF(QPointF(1440 - 380, corner.y()), QSizeF(380, 532)));
  EXPECT_EQ(tree.treeView().size(), QSizeF(380, 532));
  // A second refresh must not take the shift from 1080 to 1060 for a move and save it.
  tree.refresh();
  EXPECT_FALSE(defaults->has("treeOriginX"));  // only a move saves the place
}

TEST_F(TreeWindowControllerTest, OnlyTheFirstDisplaysMovesAreSaved) {
  TreeWindowController tree(*store, 0), copy(*store, 1);
  copy.panel->setFrameOrigin({500, 300});
  copy.windowMoved();
  EXPECT_FALSE(defaults->has("treeOriginX"));
  tree.panel->setFrameOrigin({200, 100});
  tree.windowMoved();
  EXPECT_DOUBLE_EQ(defaults->number("treeOriginX"), 200);
  EXPECT_DOUBLE_EQ(defaults->number("treeOriginY"), 100);
}

TEST_F(TreeWindowControllerTest, RuntimeMovesAreSeenAtTheNextRefresh) {
  TreeWindowController tree(*store, 0);
  tree.refresh();
  EXPECT_FALSE(defaults->has("treeOriginX"));  // placing it first is no move
  // The origin changes with no windowMoved() call, so refresh() has to notice by itself that the
  // panel was moved.
  tree.panel->setFrameOrigin({300, 90});
  tree.refresh();
  EXPECT_DOUBLE_EQ(defaults->number("treeOriginX"), 300);
}

TEST_F(TreeWindowControllerTest, ShownWhileTheTreeShowsAndLiftedByItsPages) {
  TreeWindowController tree(*store, 0);
  struct Case {
    std::optional<Day::Id> editing;
    bool playing, lifted;
  };
  // The pages of the tree, its lights, gifts and top lift it; the snow page does not. The last row
  // has no page open and is lifted by the morning alone.
  const Case cases[] = {{std::nullopt, false, false}, {Day::tree, false, true},    {Day::treeLights, false, true},
                        {Day::gifts, false, true},    {Day::treeTop, false, true}, {Day::snow, false, false},
                        {std::nullopt, true, true}};
  for (const auto& c : cases) {
    store->editingDay.set(c.editing);
    store->morningPlaying.set(c.playing);
    tree.refresh();
    EXPECT_TRUE(tree.panel->isVisible());
    EXPECT_EQ(tree.panel->isLifted(), c.lifted) << c.editing.value_or(Day::Id(0)) << " " << c.playing;
    EXPECT_EQ(tree.panel->level(), c.lifted ? WindowLevel::status : WindowLevel::normal);
  }
  store->hidden.set({Day::tree});
  tree.refresh();
  EXPECT_FALSE(tree.panel->isVisible());
}

TEST_F(TreeWindowControllerTest, ACopyWithoutItsDisplayIsOrderedOutAndComesBack) {
  defaults->set("decorationDisplay", std::string("every"));
  Displays::useDefaults(defaults.get());
  TreeWindowController tree(*store, 0), copy(*store, 1);
  EXPECT_TRUE(copy.panel->ignoresMouseEvents());
  copy.displayPresent = false;
  copy.refresh();
  EXPECT_FALSE(copy.panel->isVisible());
  screens.set({screen("main", {0, 0, 1440, 900}, 60), screen("side", {1440, 0, 1280, 800})});
  copy.displayPresent = true;
  copy.refresh();
  EXPECT_TRUE(copy.panel->isVisible());
  // Displays was given a raw pointer to the fixture's settings, so it is cleared here. The checks
  // above are EXPECTs, which carry on after a failure; a failing ASSERT would return early and
  // skip this line.
  Displays::useDefaults(nullptr);
}

TEST_F(TreeWindowControllerTest, PictureIsTwiceThePointSize) {
  TreeWindowController tree(*store, 0);
  auto image = tree.likeness();
  ASSERT_TRUE(image);
  EXPECT_EQ(image->size(), QSize(600, 840));
  // A view one point wide gives no picture, so callers must be ready for an empty result.
  tree.treeView().setSize({1, 400});
  EXPECT_FALSE(tree.likeness());
}

TEST_F(TreeWindowControllerTest, PointerOpensThePanelOverDrawnPixelsOnly) {
  TreeWindowController tree(*store, 0);
  tree.refresh();
  if (tree.treeView().potLayer()->contents().isNull()) GTEST_SKIP() << "pot picture not drawn yet";
  ASSERT_TRUE(events.isWatchingPointer());  // motion is followed from events, not polled
  const QPointF origin = tree.panel->frame().topLeft();
  events.pointerAt = origin + QPointF(150, 40);  // the pot
  events.pointerMoved.send(events.pointerAt);
  EXPECT_FALSE(tree.panel->ignoresMouseEvents());
  events.pointerAt = origin + QPointF(153, 40);  // brushing over the tree moves nothing that is not there
  events.pointerMoved.send(events.pointerAt);
  EXPECT_FALSE(tree.panel->ignoresMouseEvents());
  events.buttons = Events::leftButton;  // a drag that started on the tree keeps its grip
  // Near the top left corner of the 300 by 420 panel, where nothing is drawn: the held button
  // alone keeps the panel open.
  events.pointerAt = origin + QPointF(4, 410);
  events.pointerMoved.send(events.pointerAt);
  EXPECT_FALSE(tree.panel->ignoresMouseEvents());
  events.buttons = 0;
  // The pointer has not moved since the last event; the released button is what lets clicks
  // through again.
  events.pointerMoved.send(events.pointerAt);
  EXPECT_TRUE(tree.panel->ignoresMouseEvents());
}

TEST_F(TreeWindowControllerTest, BrushingReachesBranchesAnywhereInTheView) {
  TreeWindowController tree(*store, 0);
  tree.refresh();
  TreeView& view = tree.treeView();
  // A point beside a branch tip, within its brushing reach but over no drawn pixel.
  std::optional<std::pair<size_t, QPointF>> spot;
  const auto& sprigs = Sprig::all();
  for (size_t i = 0; i < sprigs.size() && !spot; ++i) {
    const auto& s = sprigs[i];
    const double L = s.length * 300, c = std::cos(s.rest), sn = std::sin(s.rest);
    for (double across : {-12.0, 12.0}) {
      // The tip lies L along the branch from its base, then 12 points to either side at right
      // angles. For a rest angle of 0 that is (L, -12) or (L, 12) from the base.
      const QPointF p = QPointF(s.x * 300, s.y * 420) + QPointF(c * L - sn * across, sn * L + c * across);
      if (QRectF(0, 0, 300, 420).contains(p) && !view.isDrawn(p)) {
        spot = std::pair(i, p);
        break;
      }
    }
  }
  ASSERT_TRUE(spot);
  const QPointF at = tree.panel->frame().topLeft() + spot->second;
  // Two events 10 points apart give the pointer a path that ends at the spot.
  events.pointerAt = at - QPointF(0, 10);
  events.pointerMoved.send(events.pointerAt);
  events.pointerAt = at;
  events.pointerMoved.send(at);
  EXPECT_NE(view.bends()[spot->first].speed, 0);
  EXPECT_TRUE(tree.panel->ignoresMouseEvents());  // clicks there still reach the desktop
}

}  // namespace
}  // namespace bk
