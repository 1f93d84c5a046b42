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

QRegion region(const std::vector<QRect>& rects) {
  QRegion all;
  for (const QRect& r : rects) all += r;
  return all;
}

// As the panel trims: the unsure tiles read from the backing first.
bool trim(Outline& o, const QImage& backing) {
  for (const QRect& r : o.unsure()) o.note(backing, r, r.topLeft());
  return o.trim();
}

// The tiles drawn in, as a fresh outline reads them.
QRegion freshlyRead(const QImage& backing) {
  Outline fresh;
  fresh.reset(backing.size());
  fresh.note(backing, backing.rect(), QPoint(0, 0));
  fresh.grow();
  fresh.trim();
  return region(fresh.rects());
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
  o.note(backing, backing.rect(), QPoint(0, 0));
  const std::vector<QRect> first = o.grow();
  EXPECT_EQ(area(first), QRect(3 * T, 1 * T, 3 * T, 3 * T));  // the tile and its ring
  EXPECT_EQ(pixels(o.rects()), 9L * T * T);
  EXPECT_TRUE(o.slack());
  EXPECT_TRUE(o.trim());
  EXPECT_EQ(o.rects(), std::vector<QRect>{QRect(4 * T, 2 * T, T, T)});
  EXPECT_FALSE(o.slack());
  EXPECT_FALSE(o.trim());

  // The dot moves one tile right: only the tiles not in the shape yet are added.
  backing.fill(Qt::transparent);
  backing.setPixel(5 * T + 5, 2 * T + 7, qRgb(255, 0, 0));
  o.note(backing, QRect(4 * T + 5, 2 * T + 7, T + 1, 1), QPoint(4 * T + 5, 2 * T + 7));
  const std::vector<QRect> added = o.grow();
  EXPECT_EQ(pixels(added), 8L * T * T);
  for (const QRect& r : added) EXPECT_FALSE(r.intersects(QRect(4 * T, 2 * T, T, T))) << r.x() << "," << r.y();
  EXPECT_TRUE(o.grow().empty());  // nothing new
  trim(o, backing);
  EXPECT_EQ(o.rects(), std::vector<QRect>{QRect(5 * T, 2 * T, T, T)});

  // Drawn into the last, partial tiles: clipped to the window.
  backing.setPixel(size.width() - 1, size.height() - 1, qRgb(0, 0, 255));
  o.note(backing, QRect(size.width() - 1, size.height() - 1, 1, 1), QPoint(size.width() - 1, size.height() - 1));
  const QRect edge = area(o.grow());
  EXPECT_EQ(edge.bottomRight(), QPoint(size.width() - 1, size.height() - 1));
  EXPECT_EQ(edge.topLeft(), QPoint(9 * T, 5 * T));
  // Wiped: everything trims away.
  backing.fill(Qt::transparent);
  o.note(backing, backing.rect(), QPoint(0, 0));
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
  // A clear part over half of that tile leaves it unsure, in the shape (its other half was
  // not looked at); a clear whole tile is known to be clear.
  part.fill(Qt::transparent);
  o.note(part, part.rect(), QPoint(T, 0));
  EXPECT_EQ(o.unsure(), std::vector<QRect>{QRect(T, 0, T, T)});
  EXPECT_TRUE(o.slack());
  EXPECT_FALSE(o.trim());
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

// Paints as a host makes them: an area painted anew (cleared, then what shows there drawn),
// noted by that area only. The shape holds every tile drawn in after each, and a trim leaves
// just those.
TEST(Outline, PaintsThatClearOrMovePixelsKeepTheShapeOverWhatIsDrawn) {
  const QSize size(6 * T + 17, 4 * T + 9);
  QImage backing(size, QImage::Format_ARGB32_Premultiplied);
  backing.fill(Qt::transparent);
  Outline o;
  o.reset(size);
  o.note(backing, backing.rect(), QPoint(0, 0));
  struct Paint {
    const char* what;
    QRect area;
    std::vector<QRect> shows;  // within the area
    bool trims;
  };
  const Paint paints[] = {
      {"a square across four tiles", QRect(T - 5, T - 5, 10, 10), {QRect(T - 5, T - 5, 10, 10)}, false},
      {"moved on, the area both places", QRect(T - 5, T - 5, 30, 10), {QRect(T + 15, T - 5, 10, 10)}, false},
      {"trimmed there", QRect(T + 15, T - 5, 10, 10), {QRect(T + 15, T - 5, 10, 10)}, true},
      {"a dot in the middle of a tile",
       QRect(3 * T + 30, 2 * T + 30, 4, 4),
       {QRect(3 * T + 30, 2 * T + 30, 4, 4)},
       false},
      {"a corner of its tile cleared, the dot kept", QRect(3 * T, 2 * T, 20, 20), {}, true},
      {"the dot cleared by an area around it", QRect(3 * T + 20, 2 * T + 20, 30, 30), {}, false},
      {"the square cleared in part", QRect(T + 15, T - 5, 10, 5), {}, true},
      {"drawn into the partial corner tile",
       QRect(6 * T + 10, 4 * T, 7, 9),
       {QRect(6 * T + 16, 4 * T + 8, 1, 1)},
       false},
      {"moved within it", QRect(6 * T + 10, 4 * T, 7, 9), {QRect(6 * T + 10, 4 * T, 1, 1)}, true},
      {"everything cleared in one area", QRect(QPoint(0, 0), size), {}, true},
  };
  for (const Paint& p : paints) {
    SCOPED_TRACE(p.what);
    QPainter g(&backing);
    g.setCompositionMode(QPainter::CompositionMode_Source);
    g.fillRect(p.area, Qt::transparent);
    for (const QRect& r : p.shows) g.fillRect(r, QColor(200, 30, 30, 40));
    g.end();
    o.note(backing, p.area, p.area.topLeft());
    o.grow();
    const QRegion drawn = freshlyRead(backing);
    EXPECT_TRUE(drawn.subtracted(region(o.rects())).isEmpty());
    if (!p.trims) continue;
    trim(o, backing);
    EXPECT_EQ(region(o.rects()), drawn);
    EXPECT_FALSE(o.slack());
  }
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
