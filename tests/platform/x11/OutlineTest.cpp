#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "platform/x11/Outline.h"

namespace bk {
namespace {

using x11::Outline;
constexpr int T = Outline::kTile;

QRect area(const std::vector<QRect>& rects) {
  QRect all;
  for (const QRect& r : rects) all |= r;
  return all;
}

long pixels(const std::vector<QRect>& rects) {
  long n = 0;
  for (const QRect& r : rects) n += long(r.width()) * r.height();
  return n;
}

TEST(Outline, KeepsToTheTilesDrawnInGrowingWithARingAndTrimmingLater) {
  // A window of 10 x 6 tiles and a bit, with a dot in tile (4, 2).
  const QSize size(10 * T + 20, 6 * T + 10);
  QImage backing(size, QImage::Format_ARGB32_Premultiplied);
  backing.fill(Qt::transparent);
  backing.setPixel(4 * T + 5, 2 * T + 7, qRgba(0, 0, 0, 1));  // faint still counts
  Outline o;
  o.reset(size);
  EXPECT_TRUE(o.rects().empty());
  o.read(backing, backing.rect());
  const std::vector<QRect> first = o.grow();
  EXPECT_EQ(area(first), QRect(3 * T, 1 * T, 3 * T, 3 * T));  // the tile and its ring
  EXPECT_EQ(pixels(o.rects()), 9L * T * T);
  EXPECT_TRUE(o.slack());
  o.trim();
  EXPECT_EQ(o.rects(), std::vector<QRect>{QRect(4 * T, 2 * T, T, T)});
  EXPECT_FALSE(o.slack());

  // The dot moves one tile right: only the tiles not in the shape yet are added.
  backing.fill(Qt::transparent);
  backing.setPixel(5 * T + 5, 2 * T + 7, qRgb(255, 0, 0));
  o.read(backing, QRect(4 * T + 5, 2 * T + 7, T + 1, 1));
  const std::vector<QRect> added = o.grow();
  EXPECT_EQ(pixels(added), 8L * T * T);
  for (const QRect& r : added) EXPECT_FALSE(r.intersects(QRect(4 * T, 2 * T, T, T))) << r.x() << "," << r.y();
  EXPECT_TRUE(o.grow().empty());  // nothing new
  o.trim();
  EXPECT_EQ(o.rects(), std::vector<QRect>{QRect(5 * T, 2 * T, T, T)});

  // Drawn into the last, partial tiles: clipped to the window.
  backing.setPixel(size.width() - 1, size.height() - 1, qRgb(0, 0, 255));
  o.read(backing, QRect(size.width() - 1, size.height() - 1, 1, 1));
  const QRect edge = area(o.grow());
  EXPECT_EQ(edge.bottomRight(), QPoint(size.width() - 1, size.height() - 1));
  EXPECT_EQ(edge.topLeft(), QPoint(9 * T, 5 * T));
  // Wiped: everything trims away.
  backing.fill(Qt::transparent);
  o.read(backing, backing.rect());
  EXPECT_TRUE(o.slack());
  o.trim();
  EXPECT_TRUE(o.rects().empty());
}

TEST(Outline, APartPaintedKeepsWhatTheRestOfItsTilesHeld) {
  Outline o;
  o.reset(QSize(4 * T, 2 * T));
  QImage part(T / 2, T, QImage::Format_ARGB32_Premultiplied);
  part.fill(Qt::red);
  o.note(part, part.rect(), QPoint(T + 10, 0));
  o.grow();
  o.trim();
  ASSERT_EQ(o.rects(), std::vector<QRect>{QRect(T, 0, T, T)});
  // A clear part over half of that tile leaves it drawn in (its other half was not looked at);
  // a clear whole tile is known to be clear.
  part.fill(Qt::transparent);
  o.note(part, part.rect(), QPoint(T, 0));
  EXPECT_FALSE(o.slack());
  QImage whole(2 * T, T, QImage::Format_ARGB32_Premultiplied);
  whole.fill(Qt::transparent);
  o.note(whole, whole.rect(), QPoint(0, 0));
  EXPECT_TRUE(o.slack());
  // Painted in bands that each cover a tile in part: cleared first, what each shows is added.
  o.mark(QRect(0, 0, 2 * T, T));
  QRegion painted(QRect(0, 0, 2 * T, T));
  painted += QRect(2 * T, 0, 10, 10);
  o.clearWithin(painted);
  QImage band(2 * T, T / 2, QImage::Format_ARGB32_Premultiplied);
  band.fill(Qt::transparent);
  o.note(band, band.rect(), QPoint(0, 0));
  band.setPixel(T + 3, 5, qRgb(0, 255, 0));
  o.note(band, band.rect(), QPoint(0, T / 2));
  o.trim();
  EXPECT_EQ(o.rects(), std::vector<QRect>{QRect(T, 0, T, T)});
  // Marked tiles count as drawn in whatever they hold.
  o.mark(QRect(3 * T + 1, T + 1, 2, 2));
  o.grow();
  o.trim();
  const std::vector<QRect> both = {QRect(T, 0, T, T), QRect(3 * T, T, T, T)};
  EXPECT_EQ(o.rects(), both);
}

TEST(Outline, ListsTheShapeInBandsOfRowsAlike) {
  Outline o;
  o.reset(QSize(6 * T, 5 * T));
  o.mark(QRect(0, 0, 2 * T, 2 * T));  // tiles (0..1, 0..1)
  o.mark(QRect(4 * T, 0, 1, 2 * T));  // tile column 4, rows 0..1
  o.mark(QRect(T, 4 * T, 1, 1));      // tile (1, 4)
  o.grow();
  o.trim();
  const std::vector<QRect> want = {QRect(0, 0, 2 * T, 2 * T), QRect(4 * T, 0, T, 2 * T), QRect(T, 4 * T, T, T)};
  EXPECT_EQ(o.rects(), want);
}

}  // namespace
}  // namespace bk
