/*
 * Drives the snowman's controllers and checks where the panel stands, when it is lifted, shown or
 * hidden, and where it takes the mouse. The tests change the shared store, defaults or screens and
 * then call refresh() by hand, because the controller's answer is read straight after it. The
 * controllers for display 0 and display 1 work from one store, but only the first asks for a new
 * snowman. The last test needs no controller: it loads a second store from the same defaults.
 */
#include <gtest/gtest.h>

#include "SnowmanFixture.h"
#include "platform/WindowLevel.h"
#include "snow/SnowmanLayout.h"

namespace bk::test {
namespace {

using SnowmanPanel = SnowmanTest;

TEST_F(SnowmanPanel, DesktopPlaceIsRestoredOnlyWhenItIsOnAScreen) {
  struct Case {
    std::optional<QPointF> saved;
    QPointF expected;
  };
  for (const Case& k :
       {Case{std::nullopt, {60, 80}}, Case{QPointF(700, 300), {700, 300}}, Case{QPointF(3000, 300), {60, 80}}}) {
    // A new controller is needed for each case, as the saved place must be in the defaults before
    // make() shows the panel. The place at x 3000 is beyond the only screen, 1440 wide, so he
    // falls back to (60, 80), just as with nothing saved.
    controllers.clear();
    defaults->remove("snowmanOriginX");
    defaults->remove("snowmanOriginY");
    if (k.saved) {
      defaults->set("snowmanOriginX", k.saved->x());
      defaults->set("snowmanOriginY", k.saved->y());
    }
    auto& c = make();
    EXPECT_EQ(c.panel()->frame().topLeft(), k.expected);
    EXPECT_EQ(c.panel()->level(), WindowLevel::normal);
    EXPECT_EQ(defaults->has("snowmanOriginX"), k.saved.has_value());  // nothing saved until he is moved
  }
}

TEST_F(SnowmanPanel, UserMovesAreSaved) {
  auto& c = make();
  c.panel()->setFrameOrigin({500, 400});
  // The test reports the move itself; this call writes the panel's new origin to the defaults.
  c.windowMoved();
  EXPECT_EQ(defaults->number("snowmanOriginX"), 500);
  EXPECT_EQ(defaults->number("snowmanOriginY"), 400);
}

TEST_F(SnowmanPanel, StepsAsideFromThePopoverWhileHisPageIsOpen) {
  defaults->set("snowmanOriginX", 1000.0);
  defaults->set("snowmanOriginY", 500.0);
  std::optional<QRectF> menu = QRectF(1100, 300, 360, 560);
  auto& c = make();
  // The lambda holds menu by reference, so assigning or resetting it later changes what the
  // controller sees at its next refresh.
  c.menuFrame = [&] { return menu; };
  const double w = c.panel()->frame().width();
  c.refresh();
  EXPECT_EQ(c.panel()->frame().x(), 1000);  // only while his page is open

  store->editingDay.set(Day::snowman);
  c.refresh();
  // A gap of 16 points stays between him and the popover: a panel 218.4 wide would stand at 1100 -
  // 218.4 - 16 = 865.6.
  EXPECT_NEAR(c.panel()->frame().x(), 1100 - w - 16, 1e-9);
  EXPECT_EQ(c.panel()->frame().y(), 500);
  EXPECT_TRUE(c.panel()->isLifted());

  // No room on the left: to the popover's right, as far as the screen allows.
  menu = QRectF(100, 300, 360, 560);
  c.panel()->setFrameOrigin({150, 500});
  controllers.clear();
  defaults->set("snowmanOriginX", 150.0);
  // Made after the saved x became 150, so that is the place he steps aside from and later returns
  // to. To the left, 100 - w - 16 would be off the screen, so he goes right, to 100 + 360 + 16 =
  // 476.
  auto& d = make();
  d.menuFrame = [&] { return menu; };
  d.refresh();
  EXPECT_EQ(d.panel()->frame().x(), 476);

  menu.reset();
  d.refresh();
  EXPECT_EQ(d.panel()->frame().x(), 150);
  EXPECT_FALSE(d.shiftedFrom());
}

TEST_F(SnowmanPanel, DebutTakesTheMiddleOfTheScreenOnceAndIsNotSaved) {
  auto& c = make();
  store->snowmanDebut.set(true);
  c.refresh();
  const QSizeF size = c.panel()->frame().size();
  // Screen y grows upward, so topLeft() is the panel's lower left corner. It stands 0.12 x 816 =
  // 97.92 points above the 60-point Dock band, at y 157.92, and is centred on 720, half the
  // screen's width.
  const QPointF debut(720 - size.width() / 2, 60 + 0.12 * 816);
  EXPECT_EQ(c.panel()->frame().topLeft(), debut);
  EXPECT_TRUE(c.panel()->isLifted());
  // A place given during the debut must survive the next refresh: the middle is taken once, not at
  // each refresh.
  c.panel()->setFrameOrigin({300, 300});
  c.refresh();
  EXPECT_EQ(c.panel()->frame().topLeft(), QPointF(300, 300));
  store->snowmanDebut.set(false);
  c.refresh();
  EXPECT_FALSE(c.panel()->isLifted());
  EXPECT_FALSE(defaults->has("snowmanOriginX"));
}

TEST_F(SnowmanPanel, ShowingAsksDisplayZeroForOneBuildAndHidingShowsFreshSnow) {
  twoDisplays();
  const int builds = store->snowmanBuilds();
  auto& first = make(0);
  auto& copy = make(1);
  // Both controllers were refreshed inside make(), yet the count rose by one, so the copy added
  // nothing.
  EXPECT_EQ(store->snowmanBuilds(), builds + 1);
  EXPECT_TRUE(first.panel()->isVisible());
  EXPECT_TRUE(copy.panel()->isVisible());
  finishBuilding();
  first.refresh();
  copy.refresh();
  EXPECT_EQ(store->snowmanBuilds(), builds + 1);
  EXPECT_EQ(first.yard().model(), store->snowman());
  EXPECT_EQ(copy.yard().model(), store->snowman());

  // Hiding empties the yard's view only; the stored snowman must stay as it was.
  const Snowman stored = store->snowman();
  store->hidden.set({Day::snowman});
  first.refresh();
  copy.refresh();
  EXPECT_FALSE(first.panel()->isVisible());
  EXPECT_TRUE(first.yard().model().balls.empty());
  EXPECT_TRUE(first.yard().pieceLayers().empty());
  EXPECT_EQ(store->snowman(), stored);
  EXPECT_FALSE(first.yard().isRunning());

  store->hidden.set({});
  // The copy is refreshed first so that its effect on the count can be read before display 0 adds
  // its own request.
  copy.refresh();
  EXPECT_EQ(store->snowmanBuilds(), builds + 1);  // copies never ask
  first.refresh();
  EXPECT_EQ(store->snowmanBuilds(), builds + 2);
  finishBuilding();
  EXPECT_NE(store->snowman(), stored);
  EXPECT_FALSE(defaults->has("snowmanOriginX"));

  // A display that went away hides its copy.
  screens.set({screen("main", {0, 0, 1440, 900}, 60)});
  // The flag is set by hand, as make() does at the start; the refresh then hides the panel.
  copy.displayPresent = false;
  copy.refresh();
  EXPECT_FALSE(copy.panel()->isVisible());
}

TEST_F(SnowmanPanel, TakesTheMouseOnlyOverHimAndHisMound) {
  twoDisplays();
  auto& first = make(0);
  auto& copy = make(1);
  finishBuilding();
  // Without hat, scarf and arms, which a built snowman wears wherever chance puts them,
  // only his balls and the mound take the mouse.
  Snowman bare = store->snowman();
  bare.pieces.clear();
  store->snowman.set(bare);
  first.refresh();
  live(0.5);
  const QPointF origin = first.panel()->frame().topLeft();
  const SnowmanLayout L(store->snowmanScale());
  const SnowBall head = first.yard().model().balls[2];
  struct Case {
    QPointF yard;
    bool takes;
  };
  // The reach around his head ends between 20 and 40 units beyond its rim. The point (60, 10) is
  // on the mound and (10, 400) is in empty air.
  for (const Case& c :
       {Case{{head.x, head.y}, true}, Case{{head.x + head.radius + 20, head.y}, true},
        Case{{head.x + head.radius + 40, head.y}, false}, Case{{60, 10}, true}, Case{{10, 400}, false}}) {
    // toView() turns yard units into points inside the panel; adding the panel's origin gives the
    // screen position the pointer events use.
    events.pointerAt = origin + L.toView(c.yard);
    events.pointerMoved.send(events.pointerAt);
    RunLoop::advance(0.3);
    EXPECT_EQ(first.panel()->ignoresMouseEvents(), !c.takes) << c.yard.x() << "," << c.yard.y();
  }
  // Without the mound, the same point (60, 10) that took the mouse above must let it through.
  store->snowmanMound.set(false);
  first.refresh();
  events.pointerAt = origin + L.toView({60, 10});
  events.pointerMoved.send(events.pointerAt);
  RunLoop::advance(0.3);
  EXPECT_TRUE(first.panel()->ignoresMouseEvents());
  // A copy lets every click through.
  events.pointerAt = copy.panel()->frame().topLeft() + L.toView({head.x, head.y});
  events.pointerMoved.send(events.pointerAt);
  RunLoop::advance(0.3);
  EXPECT_TRUE(copy.panel()->ignoresMouseEvents());
}

TEST_F(SnowmanPanel, AnUnreadableStoredSnowmanIsKeptAside) {
  // The JSON breaks off after a key, so it can't be decoded. The new store starts with a finished
  // snowman, and the raw bytes are kept under another name instead of being lost.
  defaults->set("snowman", Data{"{\"balls\":"});
  AdventStore reloaded(*defaults);
  EXPECT_TRUE(reloaded.snowman().isFinished());
  ASSERT_TRUE(defaults->besideFiles().count("snowman.unreadable"));
  EXPECT_EQ(defaults->besideFiles().at("snowman.unreadable"), "{\"balls\":");
}

}  // namespace
}  // namespace bk::test
