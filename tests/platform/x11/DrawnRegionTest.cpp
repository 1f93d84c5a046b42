#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "platform/x11/X11Panel.h"

namespace bk {
namespace {

TEST(DrawnRegion, MergesEqualRowsAndSkipsClearPixels) {
  QImage img(40, 30, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter g(&img);
  g.fillRect(QRect(5, 2, 10, 8), QColor(255, 0, 0, 10));  // faint still counts
  g.fillRect(QRect(20, 2, 5, 8), Qt::blue);
  g.fillRect(QRect(0, 20, 40, 10), Qt::green);
  g.end();
  const auto rects = x11::drawnRegion(img);
  ASSERT_EQ(rects.size(), 3u);
  EXPECT_EQ(rects[0], QRect(5, 2, 10, 8));
  EXPECT_EQ(rects[1], QRect(20, 2, 5, 8));
  EXPECT_EQ(rects[2], QRect(0, 20, 40, 10));
}

// Without a compositor: only pixels at least half opaque count, each shown opaque in its
// own colour, and only the repainted area is looked at.
TEST(DrawnRegion, HalfOpaquePixelsWithinAnAreaShowSolid) {
  QImage img(40, 30, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter g(&img);
  g.setCompositionMode(QPainter::CompositionMode_Source);
  g.fillRect(QRect(5, 2, 10, 8), QColor(255, 255, 255, 100));  // faint: left out
  g.fillRect(QRect(20, 2, 5, 8), QColor(200, 40, 0, 160));
  g.fillRect(QRect(0, 20, 40, 10), Qt::green);                  // outside the area
  g.end();
  const auto rects = x11::drawnRegion(img, QRect(0, 0, 40, 15), 128);
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_EQ(rects[0], QRect(20, 2, 5, 8));
  const QImage shown = x11::solidCopy(img, QRect(0, 0, 40, 15), 128);
  EXPECT_EQ(shown.pixel(8, 5), 0u);
  const QColor solid = shown.pixelColor(22, 5);
  EXPECT_EQ(solid.alpha(), 255);
  EXPECT_NEAR(solid.red(), 200, 2);
  EXPECT_NEAR(solid.green(), 40, 2);
}

TEST(DrawnRegion, ClearImageHasNone) {
  QImage img(16, 16, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  EXPECT_TRUE(x11::drawnRegion(img).empty());
}

}  // namespace
}  // namespace bk
