#include <QPainter>
#include <cmath>

#include "LayerTestSupport.h"
#include "platform/layers/SmoothTurn.h"

namespace bk::test {
namespace {

// A soft sprite as art is: a round glow of varying colour, clear towards its edges.
QImage sprite(int w, int h) {
  QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double dx = (x + 0.5) / w - 0.5, dy = (y + 0.5) / h - 0.5;
      const int a = int(255 * std::clamp(1.2 - 2.6 * std::hypot(dx, dy), 0.0, 1.0));
      img.setPixel(x, y, qPremultiply(qRgba(120 + x * 3, 200 - y * 4, x * y / 8, a)));
    }
  return img;
}

// A background of every colour and strength, so a wrong blend shows.
QImage backdrop(QSize size) {
  QImage img(size, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < size.height(); ++y)
    for (int x = 0; x < size.width(); ++x)
      img.setPixel(x, y, qPremultiply(qRgba((x * 7) % 256, (y * 5) % 256, 90, (x + 2 * y) % 256)));
  return img;
}

int largestDifference(const QImage& a, const QImage& b, QRect* where = nullptr) {
  int most = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
      if (d > 0 && where) *where |= QRect(x, y, 1, 1);
      most = std::max(most, d);
    }
  return most;
}

// Turned, sheared, mirrored, faded, clipped and a part of the picture: the painter's own
// antialiased smooth drawing and ours differ by no more than their weights' precision, and
// nothing lands outside the clip.
TEST(SmoothTurn, MatchesThePaintersTurnedDrawingWithinTheClip) {
  struct Case {
    const char* what;
    QTransform turn;
    double opacity;
    QRect clip, part;
  };
  const QRect all(0, 0, 48, 40), whole(0, 0, 160, 140);
  const Case cases[] = {
      {"a small turn", QTransform().translate(60.3, 40.7).rotate(7), 1, whole, all},
      {"a quarter turn and more, scaled", QTransform().translate(90.5, 30.2).rotate(101).scale(1.6, 1.3), 1, whole, all},
      {"faded, turned back", QTransform().translate(40, 70).rotate(-33), 0.45, whole, all},
      {"sheared and mirrored", QTransform(0.9, 0.3, -0.2, -1.1, 50, 110), 1, whole, all},
      {"clipped to a band", QTransform().translate(60.3, 40.7).rotate(21), 1, QRect(50, 55, 70, 9), all},
      {"a part of it", QTransform().translate(60.3, 40.7).rotate(12), 0.8, whole, QRect(8, 6, 30, 20)},
  };
  const QImage source = sprite(48, 40);
  const QImage under = backdrop(whole.size());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QImage painted = under.copy(), ours = under.copy();
    {
      QPainter p(&painted);
      p.setRenderHint(QPainter::Antialiasing);
      p.setRenderHint(QPainter::SmoothPixmapTransform);
      p.setClipRect(c.clip);
      p.setTransform(c.turn);
      p.setOpacity(c.opacity);
      p.drawImage(QPointF(c.part.topLeft()), source, QRectF(c.part));
    }
    smoothTurnOver(ours, c.clip, source, c.part, c.turn, c.opacity);
    QRect changed;
    EXPECT_LE(largestDifference(painted, ours), 3);
    largestDifference(under, ours, &changed);
    EXPECT_FALSE(changed.isEmpty());
    EXPECT_TRUE(c.clip.contains(changed)) << "drew outside the clip";
  }
}

// An opaque picture without an alpha channel lands whole inside, and its edges fade over
// about a pixel, as the painter's antialiased edges do.
TEST(SmoothTurn, AnOpaquePictureWithoutAlphaIsLaidWholeWithSoftEdges) {
  QImage photo(40, 30, QImage::Format_RGB32);
  photo.fill(QColor(30, 140, 220));
  QImage ours(120, 100, QImage::Format_ARGB32_Premultiplied), painted(120, 100, QImage::Format_ARGB32_Premultiplied);
  ours.fill(Qt::transparent);
  painted.fill(Qt::transparent);
  const QTransform turn = QTransform().translate(50.4, 20.6).rotate(17);
  smoothTurnOver(ours, ours.rect(), photo, photo.rect(), turn, 1);
  {
    QPainter p(&painted);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setTransform(turn);
    p.drawImage(QPointF(0, 0), photo);
  }
  const QPoint middle = turn.map(QPointF(20, 15)).toPoint();
  EXPECT_EQ(ours.pixel(middle), qRgb(30, 140, 220));
  // Edge pixels take part of the colour; the painter covers them by about as much.
  EXPECT_LE(largestDifference(painted, ours), 40);
  int partial = 0;
  for (int y = 0; y < ours.height(); ++y)
    for (int x = 0; x < ours.width(); ++x) {
      const int a = qAlpha(ours.pixel(x, y));
      partial += a > 0 && a < 255;
    }
  EXPECT_GT(partial, 100);  // the outline, about 140 pixels long
  EXPECT_LT(partial, 400);
}

}  // namespace
}  // namespace bk::test
