/*
 * Checks where the gingerbread house's panel stands, which clicks it takes and when its place is
 * saved. Store changes reach the panel through refresh(), while a press goes through the panel and
 * ends as a knock or as a move written to houseOriginX and houseOriginY. Panel coordinates run
 * upwards from the bottom of the screen, so a frame's topLeft() is its lower left corner on the
 * screen.
 */
#include "desk/GingerHouseController.h"

#include <algorithm>

#include "DeskFixture.h"
#include "platform/WindowLevel.h"
#include "platform/layers/Layer.h"
#include "runtime/DecorationPanel.h"

namespace bk {
namespace {

class GingerHouseControllerTest : public test::DeskTest {
 protected:
  // A left-button press at `at` (panel points), moved by `by`, then released.
  static void press(GingerHouseController& house, QPointF at, QPointF by) {
    // `at` is counted from the panel's lower left corner, the same way round as knockSpot(), so
    // the spot's centre can be passed as it is.
    drag(*house.panel, house.panel->frame().topLeft() + at, by);
  }
};

TEST_F(GingerHouseControllerTest, FirstShownAtTheBottomLeftOfTheVisibleArea) {
  GingerHouseController house(*store, 0);
  house.refresh();
  // The dock takes the lowest 60 points, so a y of 84 leaves 24 above it. The larger size below
  // grows from the same corner.
  EXPECT_EQ(house.panel->frame(), QRectF(60, 84, 360, 360));
  EXPECT_TRUE(house.panel->isVisible());
  EXPECT_EQ(house.panel->level(), WindowLevel::normal);
  EXPECT_EQ(house.panel->mirrorKey, "house");
  EXPECT_TRUE(house.isTicking());
  store->houseSize.set(HouseSize::large);
  house.refresh();
  EXPECT_EQ(house.panel->frame(), QRectF(60, 84, 430, 430));
  // Neither showing nor resizing the house saves a place; a key here would pin a house that was
  // never moved.
  EXPECT_FALSE(defaults->has("houseOriginX"));
  store->editingDay.set(Day::gingerHouse);
  house.refresh();
  EXPECT_TRUE(house.panel->isLifted());
  store->hidden.set({Day::gingerHouse});
  house.refresh();
  EXPECT_FALSE(house.panel->isVisible());
  EXPECT_FALSE(house.isTicking());
}

TEST_F(GingerHouseControllerTest, APressOnTheDoorKnocksUnlessItTravels) {
  GingerHouseController house(*store, 0);
  house.refresh();
  const QPointF door = house.house().knockSpot().center();
  const QPointF start = house.panel->frame().topLeft();
  // Two points of travel still count as a knock and leave the panel where it was; four, further
  // down, are a drag.
  press(house, door, {2, 0});
  EXPECT_TRUE(house.house().isVisiting());
  EXPECT_EQ(house.panel->frame().topLeft(), start);
  EXPECT_FALSE(defaults->has("houseOriginX"));
  // Lets the visit end, as the longest takes 14 seconds. Otherwise isVisiting() would still be
  // true after the next press and say nothing about it.
  RunLoop::advance(15);

  press(house, door, {4, 0});
  EXPECT_FALSE(house.house().isVisiting());
  // The drag counts from where the press began: the house moves the full 4 points, with nothing
  // lost to the travel that was waited for.
  EXPECT_EQ(house.panel->frame().topLeft(), start + QPointF(4, 0));
  EXPECT_DOUBLE_EQ(defaults->number("houseOriginX"), start.x() + 4);

  press(house, {40, 200}, {1, 1});  // off the door: drags at once, never knocks
  EXPECT_FALSE(house.house().isVisiting());
  EXPECT_EQ(house.panel->frame().topLeft(), start + QPointF(5, 1));
  EXPECT_DOUBLE_EQ(defaults->number("houseOriginY"), start.y() + 1);
}

// Clicks are taken over the house's pictures, worked out once, not over its smoke or the
// bare corners of its square; a copy on another display takes none.
TEST_F(GingerHouseControllerTest, TakesClicksOverTheHouseOnly) {
  GingerHouseController house(*store, 0);
  house.refresh();
  const auto& region = house.panel->window().inputRegion();
  ASSERT_TRUE(region);
  const double s = house.panel->frame().width();
  auto takes = [&](QPointF yUp) {
    // Flips y, since the region is measured from the top: at a side of 360, a point 342 up lies 18
    // below the top edge.
    const QPoint at(int(yUp.x()), int(s - yUp.y()));
    return std::any_of(region->begin(), region->end(), [&](const QRect& r) { return r.contains(at); });
  };
  EXPECT_TRUE(takes(house.house().knockSpot().center()));
  EXPECT_TRUE(takes({0.5 * s, 0.5 * s}));
  EXPECT_FALSE(takes({0.628 * s, 0.95 * s}));  // where the smoke rises
  EXPECT_FALSE(takes({2, s - 2}));
  EXPECT_LT(region->size(), 150u);
  // A copy, as `region` may refer to the window's own value, and comparing that with itself would
  // prove nothing.
  const auto before = *region;
  house.refresh();
  EXPECT_EQ(*house.panel->window().inputRegion(), before);
}

TEST_F(GingerHouseControllerTest, APlaceOnAScreenThatIsGoneComesBackWithinReach) {
  // The whole house would lie off the screen from here. It comes back at the bottom right, with
  // its corner at (1020, 80), not at the bottom left where a first showing puts it.
  defaults->set("houseOriginX", -900.0);
  defaults->set("houseOriginY", -500.0);
  GingerHouseController house(*store, 0);
  house.refresh();
  // At the bottom right of the visible frame (x 0-1440, from y 60): 60 points in, 20 up.
  EXPECT_EQ(house.panel->frame(), QRectF(1440 - 360 - 60, 60 + 20, 360, 360));
}

TEST_F(GingerHouseControllerTest, SavedOriginIsUsedAndACopyNeverSaves) {
  defaults->set("houseOriginX", 300.0);
  defaults->set("houseOriginY", 120.0);
  screens.set({screen("main", {0, 0, 1440, 900}, 60), screen("side", {1440, 0, 1280, 800})});
  defaults->set("decorationDisplay", std::string("every"));
  GingerHouseController house(*store, 0), copy(*store, 1);
  house.refresh();
  copy.refresh();
  EXPECT_EQ(house.panel->frame().topLeft(), QPointF(300, 120));
  EXPECT_TRUE(copy.panel->ignoresMouseEvents());
  // The copy ignores the mouse, so its move is made by hand. Had windowMoved() saved it, the
  // stored x would be 1600 instead of 300.
  copy.panel->setFrameOrigin({1600, 100});
  copy.windowMoved();
  EXPECT_DOUBLE_EQ(defaults->number("houseOriginX"), 300);
}

}  // namespace
}  // namespace bk
