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

TEST(DrawnRegion, ClearImageHasNone) {
  QImage img(16, 16, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  EXPECT_TRUE(x11::drawnRegion(img).empty());
}

}  // namespace
}  // namespace bk
