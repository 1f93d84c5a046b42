#include "focus/KnitPainter.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <cmath>
#include <limits>

#include "focus/BlanketDesign.h"
#include "runtime/Art.h"
#include "runtime/Bundle.h"

namespace bk {
namespace {

// The painter over a resource folder of our own, holding only the shading tiles a test
// writes, each a flat colour.
class KnitPainterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    QDir(dir.path()).mkpath(QStringLiteral("Art"));
    Bundle::useForTesting(dir.path());
    Art::clearCaches();
  }
  void TearDown() override {
    Art::clearCaches();
    Bundle::useForTesting({});
  }
  void tile(const QString& name, QColor colour) {
    QImage image(160, 144, QImage::Format_ARGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(dir.filePath(QStringLiteral("Art/") + name + QStringLiteral(".png"))));
  }
  QTemporaryDir dir;
};

TEST_F(KnitPainterTest, PictureSizeFollowsTheGridWithTheLongerSideCapped) {
  struct Case {
    QSizeF points;
    QSize pixels;
  };
  const Case cases[] = {
      {{20, 20}, {80, 72}},                      // never below 8 x 8 stitches
      {{0, 0}, {80, 72}},                        // nothing to cover
      {{-30, std::nan("")}, {80, 72}},           // a bad size falls to the smallest grid
      {{300, 200}, {600, 405}},                  // 60 x 45 stitches
      {{301, 200.5}, {610, 405}},                // a part stitch takes a whole one
      {{1200 / 1.7, 800 / 1.7}, {1420, 945}},    // blankets over windows of 1200 x 800,
      {{1600 / 1.7, 900 / 1.7}, {1890, 1062}},   // 1600 x 900,
      {{600 / 1.7, 2400 / 1.7}, {710, 2826}},    // 600 x 2400,
      {{2880 / 1.7, 1620 / 1.7}, {3200, 1801}},  // 2880 x 1620 (scaled by 3200 / 3390)
      {{5120 / 1.7, 2880 / 1.7}, {3200, 1801}},  // and 5120 x 2880 (by 3200 / 6030)
      {{1600, 900}, {3200, 1800}},               // just at the cap
      {{2000, 900}, {3200, 1440}},               // 4000 x 1800 scaled by 0.8
      {{1700, 3400}, {1599, 3200}},              // tall: 3400 x 6804 scaled to 3200 high
  };
  for (const Case& c : cases) {
    const QImage picture = KnitPainter::picture(QStringLiteral("plaid"), c.points);
    EXPECT_EQ(picture.size(), c.pixels) << c.points.width() << " x " << c.points.height();
    EXPECT_EQ(qAlpha(picture.pixel(picture.width() - 1, picture.height() - 1)), 255);
  }
}

TEST_F(KnitPainterTest, NoPictureForAGridTooLargeToMake) {
  EXPECT_TRUE(KnitPainter::picture(QStringLiteral("plaid"), {1e9, 1e9}).isNull());
  EXPECT_TRUE(KnitPainter::picture(QStringLiteral("plaid"), {std::numeric_limits<double>::infinity(), 100}).isNull());
}

TEST_F(KnitPainterTest, SamePatternAndSizeGiveTheSameBytesAndPatternsDiffer) {
  tile(QStringLiteral("knit_shade"), QColor(200, 200, 200));
  const QSizeF size(300, 200);
  const QImage plaid = KnitPainter::picture(QStringLiteral("plaid"), size);
  EXPECT_EQ(plaid, KnitPainter::picture(QStringLiteral("plaid"), size));
  for (const char* other :
       {"pineplaid", "creamplaid", "candy", "cable", "snowfall", "uglyclassic", "uglylights", "uglyparty"})
    EXPECT_NE(plaid, KnitPainter::picture(QString::fromLatin1(other), size)) << other;

  // Red and green plaid share their charcoal border yarn, but not its jitter.
  const QImage pine = KnitPainter::picture(QStringLiteral("pineplaid"), size);
  int differing = 0;
  for (int c = 0; c < 60; ++c) differing += plaid.pixel(c * 10 + 5, 4) != pine.pixel(c * 10 + 5, 4);
  EXPECT_GT(differing, 30);
}

// With no shading pictures every stitch is a sharp 10 x 9 block of its yarn, its
// brightness within 6 % either way.
TEST_F(KnitPainterTest, StitchesAreSharpBlocksOfTheirJitteredYarn) {
  const BlanketDesign design{60, 45};
  const QImage picture = KnitPainter::picture(QStringLiteral("cable"), {300, 200});
  ASSERT_EQ(picture.size(), QSize(600, 405));
  bool jittered = false;
  for (int r = 0; r < 45; ++r) {
    for (int c = 0; c < 60; ++c) {
      const QRgb first = picture.pixel(c * 10, r * 9);
      EXPECT_EQ(picture.pixel(c * 10 + 9, r * 9 + 8), first);
      EXPECT_EQ(picture.pixel(c * 10 + 4, r * 9 + 5), first);
      const BlanketDesign::Yarn yarn = design.colour(u"cable", c, r);
      for (const auto& [got, want] :
           {std::pair{qRed(first), yarn.r}, {qGreen(first), yarn.g}, {qBlue(first), yarn.b}}) {
        EXPECT_GE(got, int(want * 0.94) - 1);
        EXPECT_LE(got, std::min(255, int(want * 1.06) + 1));
        jittered = jittered || got != want;
      }
    }
  }
  EXPECT_TRUE(jittered);
}

// The knit tiles shade all but a two-stitch border (20 x 18 pixels), the rib tiles
// only that border: multiply at full strength, screen at 0.6.
TEST_F(KnitPainterTest, KnitTilesShadeTheBodyAndRibTilesTheBorder) {
  const QImage plain = KnitPainter::picture(QStringLiteral("snowfall"), {300, 200});
  tile(QStringLiteral("knit_shade"), QColor(128, 128, 128));
  tile(QStringLiteral("knit_rib_sheen"), QColor(255, 255, 255));
  Art::clearCaches();
  const QImage shaded = KnitPainter::picture(QStringLiteral("snowfall"), {300, 200});

  for (const QPoint at : {QPoint(20, 18), QPoint(300, 200), QPoint(579, 386)}) {
    const QRgb before = plain.pixel(at), after = shaded.pixel(at);
    EXPECT_NEAR(qRed(after), qRed(before) * 128 / 255.0, 1) << at.x() << "," << at.y();
    EXPECT_NEAR(qBlue(after), qBlue(before) * 128 / 255.0, 1);
  }
  for (const QPoint at : {QPoint(0, 0), QPoint(19, 200), QPoint(300, 17), QPoint(580, 387), QPoint(599, 404)}) {
    const QRgb before = plain.pixel(at), after = shaded.pixel(at);
    EXPECT_NEAR(qRed(after), qRed(before) + 0.6 * (255 - qRed(before)), 1) << at.x() << "," << at.y();
    EXPECT_NEAR(qBlue(after), qBlue(before) + 0.6 * (255 - qBlue(before)), 1);
  }
}

// A picture scaled down to the cap still shows its stitches as blocks and its shading.
TEST_F(KnitPainterTest, AScaledDownPictureKeepsItsStitchesAndShading) {
  tile(QStringLiteral("knit_shade"), QColor(128, 128, 128));
  const QImage picture = KnitPainter::picture(QStringLiteral("plaid"), {2000, 900});
  ASSERT_EQ(picture.size(), QSize(3200, 1440));
  const BlanketDesign design{400, 200};
  // Stitch (200, 100) covers pixels 1600..1607 across and 1440 * 100 / 200 = 720..727 down.
  const BlanketDesign::Yarn yarn = design.colour(u"plaid", 200, 100);
  const QRgb p = picture.pixel(1603, 723);
  EXPECT_NEAR(qRed(p), yarn.r * 128 / 255.0, yarn.r * 0.07 + 1);
  EXPECT_NEAR(qGreen(p), yarn.g * 128 / 255.0, yarn.g * 0.07 + 1);
  // The border is unshaded: no rib tiles here.
  const BlanketDesign::Yarn border = design.colour(u"plaid", 0, 0);
  EXPECT_NEAR(qRed(picture.pixel(3, 3)), border.r, border.r * 0.07 + 1);
}

// The build paints every pattern's page swatch into the program's own resources.
TEST(KnitSwatchTest, EveryPatternHasARoundedSwatchInTheBundle) {
  Art::clearCaches();
  for (const char* pattern :
       {"plaid", "pineplaid", "creamplaid", "candy", "cable", "snowfall", "uglyclassic", "uglylights", "uglyparty"}) {
    const Art::Image swatch = Art::image(QStringLiteral("blanket_swatch_") + QString::fromLatin1(pattern));
    ASSERT_TRUE(swatch) << pattern;
    EXPECT_EQ(swatch->deviceIndependentSize(), QSizeF(82, 52)) << pattern;
    EXPECT_EQ(swatch->pixelColor(0, 0).alpha(), 0) << pattern;  // outside the corner's curve
    EXPECT_EQ(swatch->pixelColor(swatch->width() / 2, swatch->height() / 2).alpha(), 255) << pattern;
  }
}

}  // namespace
}  // namespace bk
