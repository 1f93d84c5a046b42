#include "components/PaperGrain.h"

#include <gtest/gtest.h>

#include <QPainter>

#include "platform/ui/Stage.h"

namespace bk {
namespace {

using namespace ui;

TEST(PaperGrainTest, OneFixedTextureForTheWholeProcess) {
  const QImage* grain = PaperGrain::image();
  ASSERT_NE(grain, nullptr);
  EXPECT_EQ(PaperGrain::image(), grain);
  EXPECT_EQ(grain->size(), QSize(256, 256));
  EXPECT_EQ(grain->format(), QImage::Format_RGBA8888_Premultiplied);
  // Made from a fixed seed: every making is the same to the byte.
  EXPECT_EQ(PaperGrain::make(), *grain);
  int light = 0, dark = 0, clear = 0;
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      const QColor c = grain->pixelColor(x, y);
      if (c.alpha() == 0)
        ++clear;
      else if (c.red() > 200)
        ++light;
      else if (c.red() < 150)
        ++dark;
    }
  EXPECT_GT(light, 2000);
  EXPECT_GT(dark, 2000);
  EXPECT_GT(clear, 10000);
}

QImage overPaper(QColor paper, Size size) {
  Stage stage;
  stage.setRoot([paper] {
    return ZStack({Fill(Color(paper.redF(), paper.greenF(), paper.blueF())), PaperGrainOverlay()});
  });
  stage.layout(size);
  QImage image(int(size.w), int(size.h), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  stage.draw(p, 1, false);
  return image;
}

TEST(PaperGrainTest, TheOverlayTilesEvery128PointsAndOnlyDarkens) {
  for (const QColor paper : {QColor(245, 235, 212), QColor(158, 46, 43)}) {
    const QImage image = overPaper(paper, {300, 300});
    bool marked = false;
    for (int y = 0; y < 300; ++y)
      for (int x = 0; x < 300; ++x) {
        const QColor c = image.pixelColor(x, y);
        // Multiplying by white changes nothing: no mark is lighter than the paper.
        EXPECT_LE(c.red(), paper.red() + 1);
        EXPECT_LE(c.green(), paper.green() + 1);
        marked |= c != paper;
        if (x + 128 < 300) {
          ASSERT_EQ(c, image.pixelColor(x + 128, y)) << x << "," << y;
        }
        if (y + 128 < 300) {
          ASSERT_EQ(c, image.pixelColor(x, y + 128)) << x << "," << y;
        }
      }
    EXPECT_TRUE(marked);
  }
  // Under a smaller frame, part of one tile at full size.
  const QImage big = overPaper(QColor(245, 235, 212), {300, 300});
  const QImage small = overPaper(QColor(245, 235, 212), {60, 40});
  EXPECT_EQ(small, big.copy(0, 0, 60, 40));
}

TEST(PaperGrainTest, AClickOnTheGrainReachesTheViewBeneath) {
  int taps = 0;
  Stage stage;
  stage.setRoot([&] { return ZStack({Rectangle().fill(Color::white()).onTap([&] { ++taps; }), PaperGrainOverlay()}); });
  stage.layout({200, 200});
  stage.pointerPressed({50, 50});
  stage.pointerReleased({50, 50});
  EXPECT_EQ(taps, 1);
}

}  // namespace
}  // namespace bk
