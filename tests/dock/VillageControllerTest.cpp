#include "dock/VillageController.h"

#include <QTransform>
#include <algorithm>
#include <cmath>

#include "DockFixture.h"
#include "platform/WindowLevel.h"
#include "platform/layers/Layer.h"
#include "runtime/DecorationPanel.h"
#include "runtime/Pacer.h"

namespace bk {
namespace {

class VillageTest : public test::DockTest {
 protected:
  void SetUp() override {
    DockTest::SetUp();
    store->opened.set({Day::village});
    bottomDock(QRectF(400, 0, 800, 70));
  }
  std::unique_ptr<VillageController> shown() {
    auto village = std::make_unique<VillageController>(*store);
    village->refresh();
    return village;
  }
};

TEST(VillageStreet, DropsPiecesInOrderThenShrinksToFit) {
  const double k = VillageController::scale(VillageSize::medium);
  EXPECT_NEAR(VillageController::width({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 1), 632, 1e-9);
  EXPECT_NEAR(VillageController::width({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, k), 593.7, 0.05);
  struct Case {
    double dock;
    std::vector<int> kept;
    double scale;
  };
  const Case cases[] = {
      {600, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, k},
      {400, {1, 3, 4, 5, 6, 7, 9}, k},
      {300, {1, 4, 6, 7}, k},
      {150, {1, 7}, 0.8845},  // shrunk to fit exactly
      {0, {1, 7}, 0.2 * k},   // nothing fits: at most shrunk to a fifth
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dock);
    const auto fit = VillageController::fit(c.dock - 16 - 8 * k, k);
    EXPECT_EQ(fit.kept, c.kept);
    EXPECT_NEAR(fit.scale, c.scale, 0.001);
  }
}

TEST(VillageSchedules, KindsLightInTheirHoursAndTheSameEveryTime) {
  for (int seed = 0; seed < 200; ++seed) {
    SCOPED_TRACE(seed);
    const auto shop = VillageController::times("toys", seed, nullptr);
    const auto attic = VillageController::times("attic", seed, nullptr);
    const auto home = VillageController::times("home", seed, nullptr);
    EXPECT_TRUE(shop.litAt(17 * 60, false));
    EXPECT_FALSE(attic.litAt(17 * 60, false));
    for (const auto* light : {&shop, &attic, &home}) {
      EXPECT_FALSE(light->litAt(2 * 60, false));  // every window dark in the small hours
      EXPECT_FALSE(light->litAt(12 * 60, false));
      EXPECT_TRUE(light->litAt(12 * 60, true));  // "always on"
    }
    EXPECT_GE(home.on, 990);
    EXPECT_LT(home.on, 1110);
    if (home.morning) {
      EXPECT_TRUE(home.litAt(home.morning->first, false));
      EXPECT_TRUE(home.litAt(home.morning->second, false));
    }
    const auto again = VillageController::times("home", seed, nullptr);
    EXPECT_EQ(again.on, home.on);
    EXPECT_EQ(again.off, home.off);
    EXPECT_EQ(again.morning, home.morning);
  }
  // Decorations: lit from 16:10 until 07:00 the next morning.
  const VillageController::Light decoration{nullptr, 970, 1860, {}};
  EXPECT_TRUE(decoration.litAt(2 * 60, false));
  EXPECT_TRUE(decoration.litAt(6 * 60 + 30, false));
  EXPECT_FALSE(decoration.litAt(7 * 60, false));
  EXPECT_TRUE(decoration.litAt(16 * 60 + 10, false));
}

TEST_F(VillageTest, GlowsFollowTheMinuteAndTheClockTellsIt) {
  // The street on this Dock has 32 glows: 15 lamp, roof-light and tree glows lit from 16:10 to 07:00, two
  // shops' windows lit from about 16:00, and attic and home windows on their own evenings.
  struct Case {
    const char* at;
    double hourTurns, minuteTurns;
    int lit;
    bool shopsLit;
  };
  const Case cases[] = {
      {"2025-12-05T12:00:00", 0, 0, 0, false},           // midday: every window dark
      {"2025-12-05T15:30:00", 3.5 / 12, 0.5, 0, false},  // before dusk
      {"2025-12-05T17:00:00", 5.0 / 12, 0, 21, true},    // dusk: decorations, the two shops and four early windows
      {"2025-12-05T23:59:00", (11 + 59.0 / 60) / 12, 59.0 / 60, 15, false},  // every window out
      {"2025-12-05T02:00:00", 2.0 / 12, 0, 15, false},                       // the small hours: decorations only
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at);
    startAt(c.at, "Europe/London");
    auto village = shown();
    int lit = 0, shops = 0;
    for (const auto& light : village->lights()) {
      lit += light.layer->opacity() == 1;
      if (light.on >= 945 && light.on < 965) {
        ++shops;
        EXPECT_EQ(light.layer->opacity(), c.shopsLit ? 1 : 0);
      }
    }
    EXPECT_EQ(shops, 2);  // the toy shop and the bakery on a wide Dock
    EXPECT_EQ(lit, c.lit);
    for (const auto& [hand, turns] :
         {std::pair{village->hourHand(), c.hourTurns}, {village->minuteHand(), c.minuteTurns}}) {
      ASSERT_TRUE(hand);
      const QTransform t = hand->affineTransform();
      const double angle = -turns * 2 * M_PI;
      EXPECT_NEAR(t.m11(), std::cos(angle), 1e-9);
      EXPECT_NEAR(t.m12(), std::sin(angle), 1e-9);
    }
  }
  store->villageLights.set(VillageLights::always);
  auto village = shown();
  for (const auto& light : village->lights()) EXPECT_EQ(light.layer->opacity(), 1);
}

TEST_F(VillageTest, RoofsGatherSnowAndLoseIt) {
  store->opened.set({Day::village, Day::snow});
  store->snowDepth.set(SnowDepth::medium);
  auto village = shown();
  ASSERT_FALSE(village->roofSnow().empty());
  const auto caps = [&] {
    return std::pair(village->roofSnow()[0].first->opacity(), village->roofSnow()[0].second->opacity());
  };
  RunLoop::advance(27.5);
  EXPECT_NEAR(caps().first, 1, 0.02);
  EXPECT_NEAR(caps().second, 0, 0.02);
  RunLoop::advance(63);
  EXPECT_NEAR(caps().second, 0.6, 0.02);
  store->opened.set({Day::village});
  village->refresh();
  RunLoop::advance(46);
  EXPECT_NEAR(caps().first, 0, 1e-6);
  EXPECT_NEAR(caps().second, 0, 1e-6);
}

TEST_F(VillageTest, StandsOnTheDesktopWhereItWasLeft) {
  store->villagePlace.set(VillagePlace::desktop);
  {
    auto village = shown();
    EXPECT_EQ(village->panel()->frame().topLeft(), QPointF(24, 68));  // the visible corner + (24, 8)
    EXPECT_FALSE(village->panel()->ignoresMouseEvents());
    EXPECT_EQ(village->panel()->level(), VillageController::desktopLevel());
    EXPECT_EQ(defaults->number("villageOriginX"), 24);
    village->panel()->setFrameOrigin({300, 400});
  }
  defaults->set("villageOriginX", 300.0);
  defaults->set("villageOriginY", 400.0);
  EXPECT_EQ(shown()->panel()->frame().topLeft(), QPointF(300, 400));
  // A saved place on no screen would leave the village out of reach.
  defaults->set("villageOriginX", 5000.0);
  EXPECT_EQ(shown()->panel()->frame().topLeft(), QPointF(24, 68));
}

// On the desktop it takes clicks over its pictures as they are lit, never over the smoke
// rising above the roofs, so a smoke frame need not shape the panel again.
TEST_F(VillageTest, TakesClicksOverItsPicturesAlone) {
  const auto covers = [](const std::vector<QRect>& area, QPointF p) {
    return std::any_of(area.begin(), area.end(), [&](const QRect& r) { return QRectF(r).contains(p); });
  };
  const auto sized = [](const std::vector<QRect>& area) {
    double sum = 0;
    for (const QRect& r : area) sum += double(r.width()) * r.height();
    return sum;
  };
  startAt("2025-12-05T12:00:00", "Europe/London");
  store->villagePlace.set(VillagePlace::desktop);
  auto village = shown();
  RunLoop::advance(3);  // smoke rising
  const auto& area = village->panel()->window().inputRegion();
  ASSERT_TRUE(area);
  const QSizeF size = village->panel()->frame().size();
  std::shared_ptr<Layer> hall;  // the tallest building
  for (const auto& layer : village->root()->sublayers())
    if (layer->zPosition() > -10 && (!hall || layer->frame().height() > hall->frame().height())) hall = layer;
  ASSERT_TRUE(hall);
  const QRectF f = hall->frame();  // y up
  EXPECT_TRUE(covers(*area, {f.center().x(), size.height() - f.center().y()}));
  // Above every piece (where the smoke drifts) and between the street and the panel's sides.
  for (const QRect& r : *area) {
    EXPECT_GE(r.top(), 12);
    EXPECT_GE(r.left(), 8);
    EXPECT_LE(r.right(), size.width() - 8);
  }
  EXPECT_LT(sized(*area), 0.6 * size.width() * size.height());
  const double unlit = sized(*area);
  store->villageLights.set(VillageLights::always);
  village->refresh();
  ASSERT_TRUE(village->panel()->window().inputRegion());
  EXPECT_GT(sized(*village->panel()->window().inputRegion()), unlit);  // the roof lights' glow reaches past the roofs
}

TEST_F(VillageTest, APieceStandsOnTheTallestZoomedIconUnderIt) {
  // plank: 48-pixel icons 60 apart, zoomed to 72 under the pointer.
  dock.prefs.tileSize = 48;
  dock.prefs.iconPitch = 60;
  dock.prefs.largeSize = 72;
  dock.prefs.magnification = true;
  store->villagePlace.set(VillagePlace::dock);
  events.pointerAt = {5, 900};
  auto village = shown();
  const QRectF panel = village->panel()->frame();
  std::shared_ptr<Layer> piece;  // the widest building, pointed at near its edge
  for (const auto& layer : village->root()->sublayers())
    if (layer->zPosition() > -10 && (!piece || layer->frame().width() > piece->frame().width())) piece = layer;
  ASSERT_TRUE(piece);
  const QRectF rest = piece->frame();
  ASSERT_GT(rest.width(), 70);
  events.pointerAt = {panel.x() + rest.x() + 0.15 * rest.width(), 30};
  for (int i = 0; i < 60; ++i) RunLoop::advance(1.0 / 30);
  EXPECT_GT(piece->frame().y() - rest.y(), 20);
  events.pointerAt = {5, 900};
  for (int i = 0; i < 60; ++i) RunLoop::advance(1.0 / 30);
  EXPECT_NEAR(piece->frame().y(), rest.y(), 0.01);
}

// The shared frame clock ticks at the quickest pace any decoration asks for: the village
// asks for 30 a second only while a moving pointer can change the Dock under it.
TEST_F(VillageTest, StepsQuicklyOnlyWhileThePointerStirsTheDock) {
  const auto quick = [] { return std::abs(FrameClock::shared().every() - 1.0 / 30) < 1e-6; };
  const auto settle = [] {
    for (int i = 0; i < 6 * 30; ++i) RunLoop::advance(1.0 / 30);
  };
  store->villagePlace.set(VillagePlace::desktop);
  {
    auto village = shown();
    const QRectF frame = village->panel()->frame();
    events.pointerAt = frame.center();  // over the street, resting
    settle();
    EXPECT_FALSE(quick());
    events.pointerAt = frame.topRight() + QPointF(40, 0);  // moved beside it: nothing to follow
    RunLoop::advance(0.25);
    EXPECT_FALSE(quick());
  }
  store->villagePlace.set(VillagePlace::dock);
  events.pointerAt = {5, 900};
  auto village = shown();
  settle();
  EXPECT_FALSE(quick());
  events.pointerAt = {600, 30};  // onto the Dock under the street
  RunLoop::advance(0.25);
  EXPECT_TRUE(quick());
  events.pointerAt = {640, 30};
  RunLoop::advance(2);
  EXPECT_TRUE(quick());
  settle();  // resting there past the grace
  EXPECT_FALSE(quick());
  events.buttons = 1;  // a held button (an icon dragged) may move the Dock without motion
  RunLoop::advance(0.25);
  EXPECT_TRUE(quick());
  events.buttons = 0;
}

TEST_F(VillageTest, LeavesTheDockToTheGarlandAndComesBack) {
  store->villagePlace.set(VillagePlace::dock);
  store->opened.set({Day::village, Day::dockGarland});
  auto village = shown();
  EXPECT_EQ(village->place(), VillagePlace::desktop);
  EXPECT_FALSE(village->panel()->ignoresMouseEvents());
  store->hidden.set({Day::dockGarland});
  village->refresh();
  EXPECT_EQ(village->place(), VillagePlace::dock);
  EXPECT_TRUE(village->panel()->ignoresMouseEvents());
  EXPECT_EQ(village->panel()->level(), VillageController::dockLevel());
  // The street stands on the Dock's top edge, centred on it.
  const QRectF frame = village->panel()->frame();
  EXPECT_DOUBLE_EQ(frame.y(), 70 - 12);
  EXPECT_EQ(village->kept().size(), 13u);
  // Its page open: still at Dock level.
  store->editingDay.set(Day::village);
  village->refresh();
  EXPECT_EQ(village->panel()->level(), VillageController::dockLevel());
  // A side Dock: back on the desktop.
  leftDock(600);
  village->refresh();
  EXPECT_EQ(village->place(), VillagePlace::desktop);
}

}  // namespace
}  // namespace bk
