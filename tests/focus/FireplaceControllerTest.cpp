/*
 * Drives the controller that puts the fire on the desktop, from placing its panel to saving where
 * it was dragged. Each test sets up screens, saved values or store settings, then calls refresh,
 * which carries them into the panel's frame, level and visibility and into the hearth. Index 0 is
 * the fire on the first display, which takes the mouse and saves its origin; index 1 is a copy
 * that lets clicks through and saves nothing.
 */
#include "focus/FireplaceController.h"

#include <algorithm>

#include "FocusFixture.h"
#include "platform/WindowLevel.h"
#include "platform/layers/Layer.h"
#include "runtime/DecorationPanel.h"
#include "runtime/Displays.h"
#include "runtime/DockGeometry.h"
#include "runtime/Quiet.h"

namespace bk {
namespace {

class FireplaceControllerTest : public test::FocusTest {
 protected:
  void everyScreen() {
    screens.set({screen("main", {0, 0, 1440, 900}, 60), screen("side", {1440, 0, 1280, 800})});
    defaults->set("decorationDisplay", std::string("every"));
  }
};

// Screen rectangles count y upwards here, so a frame's y is its lower edge. The panel's left edge
// is 1440 / 2 - 180 / 2 = 630, and its lower edge 84 is 24 points above the 60 kept for the dock.
TEST_F(FireplaceControllerTest, FirstShownCentredJustAboveTheDock) {
  FireplaceController fire(*store, 0);
  fire.refresh();
  // Visible frame: (0, 60) to (1440, 876); medium is 180 points.
  EXPECT_EQ(fire.panel->frame(), QRectF(720 - 90, 84, 180, 180));
  EXPECT_TRUE(fire.panel->isVisible());
  EXPECT_EQ(fire.panel->level(), WindowLevel::normal);
  EXPECT_EQ(fire.panel->mirrorKey, "fire");
  EXPECT_TRUE(fire.panel->pausesWhenHidden);
  EXPECT_TRUE(fire.panel->followsDesktopDisplay);
  EXPECT_FALSE(fire.panel->ignoresMouseEvents());
  EXPECT_FALSE(defaults->has("fireOriginX"));  // placing is no move
}

// The dock leaves the visible frame untouched, so its outline alone must keep the fire off it.
// With y upwards, outline.bottom() is the dock's upper edge; the fire, centred over the dock, has
// to start 60 to 100 points above that.
TEST_F(FireplaceControllerTest, FirstShownAboveADockThatReservesNothing) {
  screens.set({screen("main", {0, 0, 1440, 900}, 0)});
  dock.info = DockInfo{QRectF(400, 0, 640, 64), std::nullopt, DockInfo::Side::bottom, 0, false, "main"};
  DockGeometry::resetForTesting();
  FireplaceController fire(*store, 0);
  fire.refresh();
  const QRectF outline = *DockGeometry::outline(Displays::all().front());
  EXPECT_FALSE(fire.panel->frame().intersects(outline.adjusted(0, 0, 0, 60)));  // nor what rides on it
  EXPECT_LT(fire.panel->frame().y(), outline.bottom() + 100);
  EXPECT_DOUBLE_EQ(fire.panel->frame().center().x(), 720);
}

// topLeft() is the lower left corner on screen, so going from 180 to 240 points grows the fire
// right and up. The copy starts from the same saved numbers.
TEST_F(FireplaceControllerTest, SavedOriginWinsAndSizeChangesKeepTheCorner) {
  defaults->set("fireOriginX", 40.0);
  defaults->set("fireOriginY", 70.0);
  everyScreen();
  FireplaceController fire(*store, 0), copy(*store, 1);
  fire.refresh();
  copy.refresh();
  EXPECT_EQ(fire.panel->frame(), QRectF(40, 70, 180, 180));
  EXPECT_EQ(copy.panel->frame().topLeft(), QPointF(40, 70));
  EXPECT_TRUE(copy.panel->ignoresMouseEvents());
  store->fireSize.set(FireSize::large);
  fire.refresh();
  EXPECT_EQ(fire.panel->frame(), QRectF(40, 70, 240, 240));
  EXPECT_EQ(fire.hearth().layer()->bounds().size(), QSizeF(240, 240));
}

// Both coordinates are replaced, not just the one out of reach: the saved height of 400 would fit
// the screen, yet the fire lands at (1200, 80).
TEST_F(FireplaceControllerTest, APlaceOnAScreenThatIsGoneComesBackWithinReach) {
  defaults->set("fireOriginX", 3000.0);  // once on a screen to the right
  defaults->set("fireOriginY", 400.0);
  FireplaceController fire(*store, 0);
  fire.refresh();
  // At the bottom right of the visible frame (x 0-1440, from y 60): 60 points in, 20 up.
  EXPECT_EQ(fire.panel->frame(), QRectF(1440 - 180 - 60, 60 + 20, 180, 180));
  EXPECT_DOUBLE_EQ(defaults->number("fireOriginX"), 3000);  // placing writes nothing
}

TEST_F(FireplaceControllerTest, WarmthIsThePanelWhileItBurns) {
  FireplaceController fire(*store, 0);
  fire.refresh();
  EXPECT_EQ(fire.warmth(), fire.panel->frame());  // no timer: burning
  store->focusMinutes.set(25);
  // One second of 25 minutes is 1/1500 of the fuel, and even that little still counts as burning.
  store->focusEnd.set(Clock::now() + 1);
  EXPECT_EQ(fire.warmth(), fire.panel->frame());
  RunLoop::advance(1.01);
  EXPECT_FALSE(fire.warmth());  // burnt out
  // The ended timer would itself keep warmth empty, so it is cleared first; then hiding the day is
  // the sole cause left.
  store->focusEnd.set(std::nullopt);
  store->hidden.set({Day::fireplace});
  EXPECT_FALSE(fire.warmth());  // not showing
}

TEST_F(FireplaceControllerTest, TicksOnlyWhileShown) {
  FireplaceController fire(*store, 0);
  fire.refresh();
  EXPECT_TRUE(fire.isTicking());
  store->focusMinutes.set(1);
  store->focusEnd.set(Clock::now() + 32);
  RunLoop::advance(2.5);  // the ticks alone burn it down
  // Ticks come a second apart, so the last one before 2.5 s sees 30 of 60 seconds left. Charring
  // is 0.62 times the fuel burnt, hence 0.31; a reading at 2.5 s itself would give about 0.315 and
  // miss the tolerance.
  EXPECT_NEAR(fire.hearth().charLayer()->opacity(), 0.31, 0.001);
  store->hidden.set({Day::fireplace});
  fire.refresh();
  EXPECT_FALSE(fire.isTicking());
  EXPECT_FALSE(fire.panel->isVisible());
  store->hidden.set({});
  fire.refresh();
  EXPECT_TRUE(fire.isTicking());
}

TEST_F(FireplaceControllerTest, ACopyForAGoneDisplayHides) {
  FireplaceController copy(*store, 1);
  // Set before the refresh, which acts on it when it decides whether to show the panel and tick.
  copy.displayPresent = false;
  copy.refresh();
  EXPECT_FALSE(copy.panel->isVisible());
  EXPECT_FALSE(copy.isTicking());
}

// Any one of the three conditions lifts the panel. A single controller runs through the cases in
// order, so the countdown case, coming after a lifted one, also proves that the panel goes back
// down.
TEST_F(FireplaceControllerTest, LiftedInFrontOfWindowsOnItsPageOrWhenAsked) {
  FireplaceController fire(*store, 0);
  struct Case {
    bool onTop;
    std::optional<Day::Id> editing;
    bool morning, lifted;
  };
  for (const Case& c :
       {Case{false, {}, false, false}, Case{true, {}, false, true}, Case{false, Day::fireplace, false, true},
        Case{false, Day::countdown, false, false}, Case{false, {}, true, true}}) {
    store->fireOnTop.set(c.onTop);
    store->editingDay.set(c.editing);
    store->morningPlaying.set(c.morning);
    fire.refresh();
    EXPECT_EQ(fire.panel->isLifted(), c.lifted);
  }
}

// Clicks land on the fire anywhere over its glow, which fills the panel.
TEST_F(FireplaceControllerTest, TakesClicksOverTheGlow) {
  FireplaceController fire(*store, 0);
  fire.refresh();
  // Points are in the window's own space, with y down from its top left corner. An input region
  // that was not set counts as taking nothing, so the test needs a real region rather than a
  // default.
  const auto takes = [&](QPoint at) {
    const auto& region = fire.panel->window().inputRegion();
    return region && std::any_of(region->begin(), region->end(), [&](const QRect& r) { return r.contains(at); });
  };
  const int side = int(fire.panel->frame().width());
  EXPECT_TRUE(takes({2, 2}));         // a top corner, y down
  EXPECT_TRUE(takes({90, 150}));      // the logs
  EXPECT_TRUE(takes({side - 2, 2}));  // the other corner
  EXPECT_FALSE(takes({side + 2, 2}));
}

// From the first place at (630, 84) the drag by (-200, 150) ends at (430, 234), and those numbers
// are saved. The later move by code to (10, 10) must leave the saved 430 alone, or a placement
// would pass for the user's choice.
TEST_F(FireplaceControllerTest, ADragOnTheFirstDisplaySavesOnce) {
  FireplaceController fire(*store, 0);
  fire.refresh();
  const QPointF start = fire.panel->frame().topLeft();
  fire.panel->window().mouse.send(
      Panel::MouseEvent{Panel::MouseEvent::Type::down, 1, {90, 60}, start + QPointF(90, 60)});
  fire.panel->window().mouse.send(Panel::MouseEvent{Panel::MouseEvent::Type::up, 1, {90, 60}, start + QPointF(90, 60)});
  EXPECT_FALSE(defaults->has("fireOriginX"));  // a click moves nothing and saves nothing
  drag(*fire.panel, start + QPointF(90, 60), {-200, 150});
  EXPECT_EQ(fire.panel->frame().topLeft(), start + QPointF(-200, 150));
  EXPECT_DOUBLE_EQ(defaults->number("fireOriginX"), start.x() - 200);
  EXPECT_DOUBLE_EQ(defaults->number("fireOriginY"), start.y() + 150);
  fire.panel->setFrameOrigin({10, 10});  // a move by code
  fire.refresh();
  EXPECT_DOUBLE_EQ(defaults->number("fireOriginX"), start.x() - 200);
}

TEST_F(FireplaceControllerTest, ACopyNeverSaves) {
  everyScreen();
  FireplaceController copy(*store, 1);
  copy.refresh();
  copy.panel->setFrameOrigin({1600, 200});
  // Reports the move directly, so the missing key shows that the copy declines to save, not that
  // it never heard of the move.
  copy.windowMoved();
  EXPECT_FALSE(defaults->has("fireOriginX"));
}

}  // namespace
}  // namespace bk
