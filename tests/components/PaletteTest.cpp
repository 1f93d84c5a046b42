/*
 * Checks brand colours, art pictures and button styles by comparing colours, reading rendered
 * pixels and measuring frames. Styles and pictures are drawn into images, where alpha tells what
 * was drawn and how strongly. The aspect ratio test replaces the shared picture source and has to
 * clear it again after use.
 */
#include <gtest/gtest.h>

#include <QPainter>

#include "ComponentTest.h"
#include "components/ArtImage.h"
#include "components/ButtonStyles.h"
#include "components/Palette.h"

using namespace bk;
using namespace bk::ui;

TEST(BrandTest, DoorPaintsFollowTheDoorNumberModuloThree) {
  struct Case {
    int door;
    Color lightPaint, darkNumber;
  } cases[] = {
      {3, {0.949, 0.871, 0.847}, {0.902, 0.663, 0.627}}, {6, {0.949, 0.871, 0.847}, {0.902, 0.663, 0.627}},
      {4, {0.863, 0.91, 0.875}, {0.6, 0.784, 0.682}},    {7, {0.863, 0.91, 0.875}, {0.6, 0.784, 0.682}},
      {2, {0.953, 0.91, 0.808}, {0.886, 0.769, 0.494}},  {23, {0.953, 0.91, 0.808}, {0.886, 0.769, 0.494}},
  };
  // Remainder 0 covers doors 3 and 6, 1 covers 4 and 7, and 2 covers 2 and 23; each pair must give
  // the same colours.
  for (const Case& c : cases) {
    EXPECT_EQ(Brand::closed(c.door, false), c.lightPaint) << c.door;
    EXPECT_EQ(Brand::number(c.door, true), c.darkNumber) << c.door;
  }
  for (int door = 2; door <= 24; ++door) {
    EXPECT_NE(Brand::closed(door, false), Brand::closed(door, true)) << door;
    EXPECT_NE(Brand::number(door, false), Brand::number(door, true)) << door;
  }
}

class StyleTest : public test::ComponentTest {
 protected:
  // Highest alpha drawn anywhere: the opacity of a style's strongest ink.
  int strongest(const QImage& img) {
    int best = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) best = std::max(best, qAlpha(img.pixel(x, y)));
    return best;
  }
};

TEST_F(StyleTest, AMissingPictureIsGrayAtThirtyPercentOfTheGivenSize) {
  show([] { return ArtImage("no_such_picture").frame(40.0, 20.0).id(1); }, {40, 20});
  const QImage img = picture();
  const QColor c = img.pixelColor(20, 10);
  EXPECT_NEAR(c.alphaF(), 0.3, 0.01);
  // The corner is read as well, since the placeholder must fill the frame and not just its middle.
  EXPECT_NEAR(img.pixelColor(1, 1).alphaF(), 0.3, 0.01);
}

TEST_F(StyleTest, APictureKeepsItsAspectRatioLetterboxedInItsFrame) {
  QImage wide(40, 20, QImage::Format_ARGB32_Premultiplied);
  wide.fill(Qt::red);
  setPictureSource([wide](const QString& name) { return name == "wide" ? wide : QImage(); });
  // Held whole, or reduced to a quarter of its pixels: the layout and the look are the same.
  for (const View& art : {ArtImage("wide"), ArtImage("wide", 10)}) {
    show([art] { return art.frame(40.0, 40.0); }, {40, 40});
    const QImage img = picture();
    // A 40 by 20 picture in a 40 by 40 frame leaves 10 empty rows above and below, so rows 4 and
    // 35 stay transparent.
    EXPECT_EQ(qAlpha(img.pixel(20, 4)), 0);  // above the picture
    EXPECT_EQ(img.pixelColor(20, 20), QColor(Qt::red));
    EXPECT_EQ(qAlpha(img.pixel(20, 35)), 0);  // below it
  }
  // The source is not tied to this stage or view, so it is cleared here to keep the picture out of
  // later tests.
  setPictureSource({});
}

TEST(ArtImageTest, ReducedPictureKeepsItsSizeInPointsWithNoMorePixelsThanTheScreensNeed) {
  struct Case {
    QSize pixels;
    double ratio, largest, scale;
    QSize reduced;
  } cases[] = {
      {{400, 400}, 1, 128, 1, {128, 128}}, {{400, 400}, 1, 128, 2, {256, 256}},
      {{800, 800}, 2, 128, 1, {256, 256}},                                     // a 2x picture keeps its own density
      {{400, 200}, 1, 100, 1, {100, 50}},  {{100, 50}, 1, 128, 1, {100, 50}},  // already small enough
  };
  for (const Case& c : cases) {
    QImage image(c.pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::red);
    image.setDevicePixelRatio(c.ratio);
    // The longer side is held to largest times the greater of scale and ratio: 128 at ratio 2
    // gives 256 pixels. Smaller pictures are not enlarged.
    const QImage small = art_image::reduced(image, c.largest, c.scale);
    EXPECT_EQ(small.size(), c.reduced) << c.pixels.width() << " " << c.scale;
    // Fewer pixels cover the same points: 400 pixels at ratio 1 cut to 128 still measure 400
    // points, at ratio 0.32.
    EXPECT_EQ(small.deviceIndependentSize(), image.deviceIndependentSize()) << c.pixels.width() << " " << c.scale;
  }
}

TEST_F(StyleTest, FestiveButtonIsThirtySixWiderThanItsLabelAndAtLeastThirtySixHigh) {
  for (const char* title : {"Wrap", "Wrap every window now"}) {
    show(
        [title] {
          return HStack({Button([] {}, Text(title).font(Fonts::text(14, Fonts::TextWeight::bold)).id(2))
                             .buttonStyle(FestiveButtonStyle())
                             .id(1),
                         Spacer()});
        },
        {400, 80});
    EXPECT_NEAR(frameOf(1).w, frameOf(2).w + 36, 0.01) << title;
    EXPECT_GE(frameOf(1).h, 36) << title;
  }
}

TEST_F(StyleTest, OutlineDimsWhenDisabledEvenWhilePressedAndSolidNever) {
  struct Case {
    ButtonStyle style;
    bool pressed, enabled;
    double alpha;
  } cases[] = {
      {OutlineButtonStyle(), false, true, 1.0}, {OutlineButtonStyle(), true, true, 0.6},
      {OutlineButtonStyle(), true, false, 0.4}, {OutlineButtonStyle(), false, false, 0.4},
      {SolidButtonStyle(), false, false, 1.0},  {SolidButtonStyle(), true, false, 0.8},
  };
  // Empty labels: only the style's own shape is drawn (opacity reaches each drawn
  // layer, so a label over a fill would add up).
  for (const Case& c : cases) {
    const ButtonConfiguration config{Empty(), c.pressed, c.enabled}, full{Empty(), false, true};
    // Each state is measured against the same style at rest and enabled, so the quotient is the
    // dimming itself, whatever alpha the style starts from.
    const int drawn = strongest(renderImage(c.style(config).frame(120.0, 44.0), {120, 44}));
    const int plain = strongest(renderImage(c.style(full).frame(120.0, 44.0), {120, 44}));
    // Disabled takes precedence in the outline style: pressed as well it is 0.4, not 0.6 or their
    // product 0.24. The message is the row's index in the table.
    EXPECT_NEAR(drawn / double(plain), c.alpha, 0.02) << &c - cases;
  }
}
