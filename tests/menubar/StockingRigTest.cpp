/*
 * Checks a single stocking without a controller or a screen: how its name plate is sized and
 * coloured, how its hook and swing move from frame to frame, and how its layers hang together. The
 * motion tests keep a rig and a separate swing state and pass both to step(), which moves the hook
 * towards its home, updates the swing and returns whether anything moved. The plate tests work the
 * expected sizes out again from the side and the name, so a changed proportion must be changed
 * here too.
 */
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QImage>
#include <cmath>

#include "menubar/StockingRig.h"
#include "platform/layers/Layer.h"
#include "runtime/Fonts.h"
#include "store/Records.h"

namespace bk {
namespace {

class StockingRigTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { Fonts::registerFonts(); }
  // Hook, last hook position and home share one x, so the rig starts with no gap to glide over and
  // no hook speed to swing it. A test sets it going by changing one of them or by passing a
  // pointer speed.
  static StockingRig rigAt(double x, double side = 110) {
    StockingRig rig;
    rig.side = side;
    rig.hook = {x, 871};
    rig.lastHookX = rig.home = x;
    return rig;
  }
};

// Measures text at 72 dots an inch, where a point is a pixel: 72 / 0.0254 is about 2835 dots a
// metre. Without this the widths would follow the default resolution of the machine running the
// test.
double widthOf(const QString& text, double size) {
  QImage dpi72(1, 1, QImage::Format_ARGB32_Premultiplied);
  dpi72.setDotsPerMeterX(2835);
  dpi72.setDotsPerMeterY(2835);
  QFont f = Fonts::headingFace(size);
  f.setPointSizeF(size);
  return std::ceil(QFontMetricsF(f, &dpi72).horizontalAdvance(text));
}

TEST_F(StockingRigTest, PlateFontSizeFollowsTheNameLengthOnEverySize) {
  // Narrow letters never need shrinking: the size is the formula's, names under five
  // letters counting as five.
  const std::map<double, std::vector<double>> sizes{
      {92, {12, 12, 12, 12, 12, 10.5, 9, 8.5, 7.5, 7}},
      {110, {14.5, 14.5, 14.5, 14.5, 14.5, 12.5, 11.5, 10, 9.5, 8.5}},
      {132, {17, 17, 17, 17, 17, 15, 13.5, 12, 11, 10}},
  };
  // Side 110 gives a plate 22 high. Five letters start at 0.66 * 22 = 14.52, rounded to the half
  // point: 14.5. Six give 14.52 * (5/6)^0.75 = 12.66, so 12.5.
  for (const auto& [side, expected] : sizes) {
    for (int n = 1; n <= 10; ++n) {
      const auto plate = StockingRig::plateFor(QString(n, QLatin1Char('i')), side);
      ASSERT_TRUE(plate);
      EXPECT_EQ(plate->height, std::round(0.2 * side));
      EXPECT_EQ(plate->fontSize, expected[size_t(n - 1)]) << side << " " << n;
    }
  }
}

TEST_F(StockingRigTest, WideNamesShrinkUntilTheyFitOrReachTheFloor) {
  struct Case {
    double side;
    const char* name;
  } cases[] = {{110, "WWWWWWWWW"}, {110, "WWWWWWWWWW"}, {92, "MMMMMMM"},
               {132, "MMMMMMMM"},  {132, "Anna"},       {92, "Bartholom"}};
  for (const auto& c : cases) {
    const auto plate = StockingRig::plateFor(c.name, c.side);
    ASSERT_TRUE(plate);
    const double h = plate->height, s = c.side;
    const int n = std::max<int>(5, int(std::strlen(c.name)));
    const double start = std::round(2 * 0.66 * h * std::pow(5.0 / n, 0.75)) / 2;
    // The floor is at least 7.5 points: a plate 22 high has round(8.8) = 9, while one 18 high has
    // round(7.2) = 7 and so takes 7.5.
    const double floor = std::max(std::round(0.4 * h), 7.5);
    // The text needs 0.32 of the plate's height free at each end, within a plate of at most 0.66
    // of the side. On side 110 that leaves 72.6 - 14.08 = 58.52 points for the letters.
    const auto fits = [&](double f) { return widthOf(c.name, f) + 0.64 * h <= 0.66 * s; };
    SCOPED_TRACE(c.name);
    EXPECT_LE(plate->fontSize, start);
    // Ten letters on side 110 start at 8.5, already under the floor of 9. The floor stops the
    // shrinking but does not raise a smaller start.
    if (start <= floor)
      EXPECT_EQ(plate->fontSize, start);  // never shrunk from at or below the floor
    else
      EXPECT_GE(plate->fontSize, floor);
    // It stopped at the first size that fits, or at the floor.
    if (plate->fontSize < start) {
      // Sizes go down by half points, so the next one up must have been too wide; otherwise the
      // name was shrunk further than it needed.
      EXPECT_FALSE(fits(plate->fontSize + 0.5));
    }
    EXPECT_TRUE(fits(plate->fontSize) || plate->fontSize == floor || plate->fontSize == start);
    EXPECT_GE(plate->width, 1.6 * h - 1e-9);
    EXPECT_LE(plate->width, 0.66 * s + 1e-9);
  }
  // The narrowest plate is 1.6 h, the widest 0.66 s.
  EXPECT_DOUBLE_EQ(StockingRig::plateFor("A", 110)->width, 35.2);
  EXPECT_DOUBLE_EQ(StockingRig::plateFor("WWWWWWWWW", 110)->width, 72.6);
}

TEST_F(StockingRigTest, BlankNamesHaveNoPlateAndOuterBlanksAreTrimmed) {
  for (const char* blank : {"", "   ", "\t \t"}) {
    // A blank name gives no plate, and the label built from it is null, so callers must check both
    // before use.
    EXPECT_FALSE(StockingRig::plateFor(blank, 110)) << blank;
    EXPECT_EQ(StockingRig::makeNameLabel(blank, "st_classic", 110, 1), nullptr);
  }
  EXPECT_EQ(StockingRig::plateFor("  Ann\t", 110)->text, "Ann");
  // Markup stays text.
  EXPECT_EQ(StockingRig::plateFor("<b>Jo</b>", 110)->text, "<b>Jo</b>");
}

TEST_F(StockingRigTest, PlateColoursByDesignWithCreamAndGreenForUnknownOnes) {
  const QColor gold = QColor::fromRgbF(0.93f, 0.78f, 0.42f), cream = QColor::fromRgbF(0.985f, 0.965f, 0.91f);
  const QColor red = QColor::fromRgbF(0.66f, 0.13f, 0.13f), green = QColor::fromRgbF(0.10f, 0.36f, 0.24f);
  struct Case {
    const char* design;
    QColor fill, stitch, ink;
  } cases[] = {
      {"st_classic", QColor::fromRgbF(0.70f, 0.17f, 0.16f), gold, cream},
      {"st_candy", QColor::fromRgbF(0.70f, 0.17f, 0.16f), gold, cream},
      {"st_evergreen", QColor::fromRgbF(0.11f, 0.37f, 0.25f), gold, cream},
      {"st_midnight", QColor::fromRgbF(0.12f, 0.22f, 0.42f), gold, cream},
      {"st_nordic", cream, red, red},
      {"st_plaid", cream, green, green},
      {"", cream, green, green},
  };
  for (const auto& c : cases) {
    const auto colours = StockingRig::labelColors(c.design);
    EXPECT_EQ(colours.fill, c.fill) << c.design;
    EXPECT_EQ(colours.stitch, c.stitch) << c.design;
    EXPECT_EQ(colours.ink, c.ink) << c.design;
  }
  EXPECT_EQ(StockingRig::labelColors("st_nordic").edge, QColor::fromRgbF(0.72f, 0.66f, 0.55f));
}

TEST_F(StockingRigTest, AJumpOfTheHomeGlidesSwingsWithinTheStopAndSettlesExactlyAtRest) {
  StockingRig rig = rigAt(500);
  Swing::State st;
  // Only the home moves. The hook stays at 500 and has 100 points to glide, which makes the first
  // step 10.
  rig.home = 600;
  const double dt = 1.0 / 60;
  double widest = 0, firstStep = 0;
  int frames = 0;
  bool moved = true;
  // The cap of 3600 frames, a minute of motion, ends the loop if the rig never comes to rest; the
  // last check then fails instead of the test hanging.
  for (; moved && frames < 60 * 60; ++frames) {
    const double before = rig.hook.x();
    moved = rig.step(st, dt, 0, {0, 0}, false);
    if (frames == 0) firstStep = rig.hook.x() - before;
    widest = std::max(widest, std::abs(st.theta));
    ASSERT_LE(std::abs(st.theta), 0.45);
  }
  EXPECT_NEAR(firstStep, 10, 1e-9);  // a tenth of the gap in the first frame at 60 a second
  EXPECT_GT(widest, 0.05);           // the stocking lags behind its gliding hook
  EXPECT_FALSE(moved);
  // Compared exactly, not nearly: a leftover fraction would mean the rig had not truly come to
  // rest when step() returned false.
  EXPECT_EQ(rig.hook.x(), 600);
  EXPECT_EQ(st, Swing::State{});
  EXPECT_LT(frames, 60 * 60);
}

TEST_F(StockingRigTest, APointerBrushingPastFastPushesTheWayItMovesAndASlowOneDoesNot) {
  struct Case {
    double vx;
    int sign;
  } cases[] = {{600, 1}, {-600, -1}, {14, 0}, {-15, 0}};
  for (const auto& c : cases) {
    StockingRig rig = rigAt(500);
    Swing::State st;
    const QPointF centre = rig.centre(st);
    // The pointer is 3 points right of the middle in each case, so the sign of the push can come
    // only from its speed, not from the side it is on.
    const bool moved = rig.step(st, 1.0 / 60, c.vx, centre + QPointF(3, 0), false);
    EXPECT_EQ(moved, c.sign != 0) << c.vx;
    EXPECT_EQ(st.omega > 0 ? 1 : st.omega < 0 ? -1 : 0, c.sign) << c.vx;
  }
  // Outside 0.38 of a side from the middle nothing happens.
  StockingRig rig = rigAt(500);
  Swing::State st;
  // 900 is well above the speed that pushes, so distance alone decides: 0.39 * 110 = 42.9 points
  // lies just outside the reach of 41.8.
  EXPECT_FALSE(rig.step(st, 1.0 / 60, 900, rig.centre(st) + QPointF(0.39 * 110, 0), false));
}

TEST_F(StockingRigTest, AFastDragSwingsNoFurtherThanTheStopAndADraggedRigAlwaysMoves) {
  StockingRig rig = rigAt(200);
  Swing::State st;
  for (int i = 0; i < 30; ++i) {
    // While dragged, the caller moves the hook, here by 60 points a frame, or 3600 a second. Five
    // frames right and five left cancel out, so the hook ends at 200 again.
    rig.hook.setX(rig.hook.x() + (i % 10 < 5 ? 60 : -60));
    EXPECT_TRUE(rig.step(st, 1.0 / 60, 0, {0, 0}, true));
    EXPECT_LE(std::abs(st.theta), 0.45);
  }
  // With home at the hook there is nothing left to glide, so the ten seconds that follow test the
  // leftover swing alone.
  rig.home = rig.hook.x();
  for (int i = 0; i < 600; ++i) {
    rig.step(st, 1.0 / 60, 0, {0, 0}, false);
    EXPECT_LE(std::abs(st.theta), 0.45);
  }
}

TEST_F(StockingRigTest, ARigHangsItsPictureFromTheStringWithThePlateOnTheCuff) {
  const Stocking s{QUuid::createUuid(), "Ann", "st_classic", std::nullopt, std::nullopt};
  const auto rig = StockingRig::make(s, {300, 871}, 110, 2);
  ASSERT_EQ(rig->container->sublayers().size(), 3u);
  EXPECT_EQ(rig->container->sublayers()[1], rig->body);
  EXPECT_EQ(rig->container->position(), QPointF(300, 871));
  // The body's hanging point sits 16 points below the hook.
  const QPointF loop = rig->body->convertPointTo(QPointF(0.398 * 110, 0.953 * 110), rig->container.get());
  EXPECT_NEAR(loop.x(), 0, 1e-9);
  EXPECT_NEAR(loop.y(), -16, 1e-9);
  ASSERT_EQ(rig->body->sublayers().size(), 1u);
  const auto& face = rig->body->sublayers()[0];
  EXPECT_EQ(face->frame(), QRectF(0, 0, 110, 110));
  ASSERT_EQ(face->sublayers().size(), 1u);
  const QRectF plate = face->sublayers()[0]->frame();
  EXPECT_NEAR(plate.center().x(), 0.475 * 110, 1e-9);
  EXPECT_NEAR(plate.center().y(), 0.81 * 110, 1e-9);
  EXPECT_EQ(plate.height(), 22);
  // Rest: hanging straight, the body turned 0.27 radians clockwise.
  rig->apply(Swing::State{});
  // This point lies straight below the loop in the body's own coordinates, so its x would be 0 if
  // the body were not turned. The turn of 0.27 takes it about 104.83 * sin(0.27) = 28 points to
  // the left.
  const QPointF toe = rig->body->convertPointTo(QPointF(0.398 * 110, 0), rig->container.get());
  EXPECT_LT(toe.x(), 0);  // the bottom swings to the left of the loop
}

}  // namespace
}  // namespace bk
