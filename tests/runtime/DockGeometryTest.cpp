#include "runtime/DockGeometry.h"

#include "RuntimeFixture.h"

namespace bk {
namespace {

class DockGeometryTest : public test::RuntimeTest {};

TEST_F(DockGeometryTest, EstimatedWidthFromTheDocksSettings) {
  EXPECT_DOUBLE_EQ(DockGeometry::estimatedWidth(), 616);
  dock.prefs.tileSize = 48;
  dock.prefs.persistentApps = 10;
  dock.prefs.persistentOthers = 2;
  dock.prefs.recentApps = 3;
  EXPECT_DOUBLE_EQ(DockGeometry::estimatedWidth(), 928);
}

TEST_F(DockGeometryTest, OutlineFromTheReservedBandWithoutADockWindow) {
  const QRectF f(0, 0, 1512, 982);
  EXPECT_FALSE(DockGeometry::outline(screen("a", f, 30)));
  const auto o = DockGeometry::outline(screen("a", f, 70));
  ASSERT_TRUE(o);
  EXPECT_EQ(*o, QRectF(756 - 308, 4, 616, 60));
  // An auto-hiding Dock: an 8-point strip at the very bottom, never wider than the screen less 40.
  dock.prefs.autohide = true;
  dock.prefs.persistentApps = 100;
  RunLoop::advance(3.1);  // the setting is read through a 3-second cache
  const auto strip = DockGeometry::outline(screen("a", f, 0));
  ASSERT_TRUE(strip);
  EXPECT_EQ(*strip, QRectF(20, 0, 1472, 8));
}

TEST_F(DockGeometryTest, OutlineFromTheDockWindowGrowsItsPlate) {
  screens.set({screen("a", {0, 0, 1512, 982}, 70)});
  dock.info = DockInfo{QRectF(400, 0, 700, 80), QRectF(420, 4, 660, 64)};
  EXPECT_EQ(*DockGeometry::outline(screens.screens[0]), QRectF(414, -1, 672, 74));
}

TEST_F(DockGeometryTest, ADockThatHidesNowAndThenLiesFlatOnlyWhileItIsSlidAway) {
  // Hiding when a window covers it: its setting says no auto-hide, its window says hidden.
  screens.set({screen("a", {0, 0, 1512, 982})});
  dock.prefs.autohide = false;
  dock.info = DockInfo{QRectF(0, 0, 1512, 140), QRectF(604, 0, 304, 1)};
  dock.info->hidden = true;
  auto r = DockGeometry::rest(screens.screens[0]);
  EXPECT_TRUE(r.flat);
  EXPECT_EQ(r.outline, QRectF(0, 0, 1512, 8));
  dock.info->plate = QRectF(604, 0, 304, 60);
  dock.info->hidden = false;
  DockGeometry::forgetDock();
  r = DockGeometry::rest(screens.screens[0]);
  EXPECT_FALSE(r.flat);
  EXPECT_EQ(r.outline, QRectF(598, -5, 316, 70));
}

TEST_F(DockGeometryTest, RestingFrameIsKeptWhileTheDockMagnifiesUnderThePointer) {
  screens.set({screen("a", {0, 0, 1512, 982}, 70)});
  dock.info = DockInfo{QRectF(400, 0, 700, 70), std::nullopt};
  EXPECT_EQ(*DockGeometry::listFrame(), QRectF(400, 0, 700, 70));
  dock.info->frame = QRectF(380, 0, 740, 120);
  events.pointerAt = {750, 150};
  RunLoop::advance(0.05);
  EXPECT_EQ(*DockGeometry::listFrame(), QRectF(400, 0, 700, 70));
  events.pointerAt = {750, 400};  // far above: the Dock really changed
  RunLoop::advance(0.05);
  EXPECT_EQ(*DockGeometry::listFrame(), QRectF(380, 0, 740, 120));
}

TEST_F(DockGeometryTest, ADockShrinkingBackFromItsZoomKeepsItsRestingFrame) {
  // plank's plate grows upwards while its 48-pixel icons zoom to 72 and takes a moment to
  // shrink back after the pointer left: the grown plate is no new resting place.
  dock.prefs.tileSize = 48;
  dock.prefs.largeSize = 72;
  dock.prefs.magnification = true;
  screens.set({screen("a", {0, 0, 1600, 1000})});
  dock.info = DockInfo{QRectF(0, 0, 1600, 140), QRectF(648, 0, 304, 60)};
  EXPECT_EQ(*DockGeometry::listFrame(), QRectF(648, 0, 304, 60));
  events.pointerAt = {800, 500};
  dock.info->plate = QRectF(648, 0, 304, 84);
  RunLoop::advance(0.05);
  EXPECT_EQ(*DockGeometry::listFrame(), QRectF(648, 0, 304, 60));
  dock.info->plate = QRectF(648, 0, 304, 110);  // taller than any zoom: the dock changed
  RunLoop::advance(0.05);
  EXPECT_EQ(*DockGeometry::listFrame(), QRectF(648, 0, 304, 110));
}

TEST_F(DockGeometryTest, DressScaleAndReach) {
  struct Case {
    std::optional<double> tile;
    double scale;
  };
  for (const Case c : {Case{40, 40.0 / 31}, Case{16, 0.8}, Case{64, 1.7}, Case{std::nullopt, 48.0 / 31}}) {
    dock.prefs.tileSize = c.tile;
    EXPECT_DOUBLE_EQ(DockGeometry::dressScale(), c.scale);
  }
  dock.prefs.tileSize = 64;
  dock.prefs.largeSize = 128;
  dock.prefs.magnification = true;
  EXPECT_DOUBLE_EQ(DockGeometry::widestReach(), 257.6);
  dock.prefs.magnification = false;
  EXPECT_DOUBLE_EQ(DockGeometry::widestReach(), 40);
  dock.prefs.magnification = true;
  dock.prefs.largeSize = 65;  // one point larger is no magnification
  EXPECT_DOUBLE_EQ(DockGeometry::widestReach(), 40);
}

TEST_F(DockGeometryTest, SideFollowsTheOrientationSettingExactly) {
  dock.prefs.orientation = "Left";
  EXPECT_EQ(DockGeometry::side(), DockGeometry::Side::bottom);
  dock.prefs.orientation = "left";
  RunLoop::advance(3.1);
  EXPECT_EQ(DockGeometry::side(), DockGeometry::Side::left);
}

TEST_F(DockGeometryTest, ASideBarReachesToTheDockWindowWhenNothingIsReserved) {
  // plank's hide modes other than "auto" reserve no strut: the bar is found from its window.
  struct Case {
    const char* side;
    double reserved;
    QRectF bar;
  };
  const QRectF f(0, 0, 1600, 1000);
  for (const Case c : {Case{"left", 0, QRectF(0, 294, 56, 412)}, Case{"right", 0, QRectF(1544, 294, 56, 412)},
                       Case{"left", 70, QRectF(0, 294, 70, 412)}}) {
    SCOPED_TRACE(std::string(c.side) + " " + std::to_string(c.reserved));
    const bool left = std::string(c.side) == "left";
    dock.prefs.orientation = c.side;
    dock.prefs.autohide = false;  // "intelligent": shown while nothing covers it
    dock.info = DockInfo{QRectF(left ? 0 : 1520, 280, 80, 440), QRectF(left ? 0 : 1544, 300, 56, 400),
                         left ? DockInfo::Side::left : DockInfo::Side::right, c.reserved, c.reserved == 0};
    const double inset = c.reserved;
    DockGeometry::resetForTesting();
    const Screen s = Screen{"a", f, {left ? inset : 0, 0, 1600 - inset, 976}, 1, 0};
    screens.set({s});
    EXPECT_EQ(DockGeometry::sideBar(s), c.bar);
    const auto r = DockGeometry::rest(s);
    EXPECT_FALSE(r.outline);
    EXPECT_EQ(r.bar, c.bar);
  }
  // Told it moved to the left while its window still stands at the right: no bar until
  // the window gets there (its old place would reach across the whole screen).
  dock.prefs.orientation = "left";
  dock.info = DockInfo{QRectF(1520, 280, 80, 440), QRectF(1544, 300, 56, 400), DockInfo::Side::right, 0, true};
  DockGeometry::resetForTesting();
  EXPECT_FALSE(DockGeometry::sideBar(Screen{"a", f, {0, 0, 1600, 976}, 1, 0}));
  // A side Dock with no window and no strut is no Dock to dress.
  dock.info.reset();
  DockGeometry::resetForTesting();
  EXPECT_FALSE(DockGeometry::sideBar(Screen{"a", f, {0, 0, 1600, 976}, 1, 0}));
}

TEST_F(DockGeometryTest, MagnificationOffLeavesTheSurfaceFlat) {
  const QRectF plate(200, 0, 600, 60);
  events.pointerAt = {500, 30};
  RunLoop::advance(0.1);
  const auto surface = DockGeometry::surface(plate);
  for (double x : {150.0, 500.0, 900.0}) EXPECT_DOUBLE_EQ(surface(x), 60);
  const auto r = DockGeometry::reach(plate);
  EXPECT_EQ(r, DockGeometry::Range(200, 800));
}

TEST_F(DockGeometryTest, MagnificationSwellsUnderThePointerAndEasesBack) {
  dock.prefs.tileSize = 48;
  dock.prefs.largeSize = 96;
  dock.prefs.magnification = true;
  const QRectF plate(200, 0, 600, 60);
  events.pointerAt = {500, 30};
  double peak = 0;
  for (int i = 0; i < 30; ++i) {
    RunLoop::advance(1.0 / 60);
    peak = DockGeometry::surface(plate)(500);
  }
  EXPECT_GT(peak, 60 + 40);
  EXPECT_LE(peak, 60 + 48 + 3 + 0.01);
  const auto r = DockGeometry::reach(plate);
  EXPECT_LT(r.first, 200);
  EXPECT_GT(r.second, 800);
  EXPECT_DOUBLE_EQ(DockGeometry::surface(plate)(r.second + 100), 60);
  events.pointerAt = {500, 600};
  for (int i = 0; i < 120; ++i) {
    RunLoop::advance(1.0 / 60);
    DockGeometry::surface(plate);
  }
  EXPECT_DOUBLE_EQ(DockGeometry::surface(plate)(500), 60);
}

TEST_F(DockGeometryTest, MagnificationRisesAndSpreadsAsPlanksIconsDo) {
  // plank with 48-pixel icons 60 apart zoomed to 150 %: the icon under the pointer grows by
  // about 24, one beside it by about a third of that, the next not at all, and the icons
  // beyond move out by about 19 (as measured on its screen).
  dock.prefs.tileSize = 48;
  dock.prefs.iconPitch = 60;
  dock.prefs.largeSize = 72;
  dock.prefs.magnification = true;
  const QRectF plate(648, 0, 304, 60);  // icons at 680, 740, 800, 860, 920
  events.pointerAt = {800, 30};
  for (int i = 0; i < 60; ++i) {
    RunLoop::advance(1.0 / 60);
    DockGeometry::surface(plate);
  }
  const auto surface = DockGeometry::surface(plate);
  const auto rise = [&](double x) { return surface(x) - 60; };
  EXPECT_NEAR(rise(800), 24, 1.5);
  EXPECT_GT(rise(862), 3);
  EXPECT_LT(rise(862), 11);
  EXPECT_LT(rise(940), 0.5);
  EXPECT_LT(rise(660), 0.5);
  const auto r = DockGeometry::reach(plate);
  EXPECT_NEAR(r.first, 648 - 19.2, 1);
  EXPECT_NEAR(r.second, 952 + 19.2, 1);
}

TEST_F(DockGeometryTest, IconGapsLieBetweenTheRestingIcons) {
  // A grid of 48-point tiles from 100: centres 100, 152, 204.
  dock.prefs.tileSize = 48;
  const QRectF plate(100 - 8 - 24, 0, 3 * 52 + 8, 60);
  const auto gaps = DockGeometry::iconGaps(plate);
  EXPECT_EQ(gaps, (std::vector<double>{74, 126, 178, 230}));
}

TEST_F(DockGeometryTest, IconGapsFollowTheDocksOwnPitchCentredOnItsPlate) {
  // plank: 48-pixel icons 60 apart; five of them on a plate 304 wide.
  dock.prefs.tileSize = 48;
  dock.prefs.iconPitch = 60;
  const QRectF plate(648, 0, 304, 60);
  const auto gaps = DockGeometry::iconGaps(plate);
  EXPECT_EQ(gaps, (std::vector<double>{650, 710, 770, 830, 890, 950}));
}

TEST_F(DockGeometryTest, SideShapeKeyCombinesStrengthAndPointer) {
  dock.prefs.magnification = true;
  dock.prefs.largeSize = 128;
  const QRectF bar(0, 200, 62, 400);
  events.pointerAt = {30, 400.4};
  RunLoop::advance(0.2);
  DockGeometry::SideShape shape;
  for (int i = 0; i < 20; ++i) {
    RunLoop::advance(1.0 / 60);
    shape = DockGeometry::sideShape(bar, true);
  }
  EXPECT_GT(shape.key, 0);
  EXPECT_EQ(shape.key % 10000, 400);
  EXPECT_GT(shape.growth(400.4), 3);
  EXPECT_GT(shape.shift(450), 450);
  EXPECT_LT(shape.shift(350), 350);
}

}  // namespace
}  // namespace bk
