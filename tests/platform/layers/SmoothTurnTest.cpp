#include <QPainter>
#include <cmath>

#include "LayerTestSupport.h"
#include "platform/layers/BlendOver.h"
#include "platform/layers/SmoothTurn.h"

namespace bk::test {
namespace {

// A soft sprite as art is: a round glow of varying colour, clear towards its edges.
QImage softSprite(int w, int h) {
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
QImage everyColour(QSize size) {
  QImage img(size, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < size.height(); ++y)
    for (int x = 0; x < size.width(); ++x)
      img.setPixel(x, y, qPremultiply(qRgba((x * 7) % 256, (y * 5) % 256, 90, (x + 2 * y) % 256)));
  return img;
}

// The bounds of the pixels that differ between two images of one size.
QRect changedArea(const QImage& a, const QImage& b) {
  QRect changed;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.pixel(x, y) != b.pixel(x, y)) changed |= QRect(x, y, 1, 1);
  return changed;
}

// What the painter itself lays: `part` of `source` through `turn` at `opacity`, within `clip`.
QImage paintedOver(const QImage& under, const QRect& clip, const QImage& source, const QRect& part,
                   const QTransform& turn, double opacity) {
  QImage painted = under.copy();
  QPainter p(&painted);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.setClipRect(clip);
  p.setTransform(turn);
  p.setOpacity(opacity);
  p.drawImage(QPointF(part.topLeft()), source, QRectF(part));
  return painted;
}

// Scaled, turned, sheared, mirrored, faded, clipped and a part of the picture: the painter's own
// antialiased smooth drawing and ours differ by no more than their weights' precision, and
// nothing lands outside the clip.
TEST(SmoothTurn, MatchesThePaintersSmoothDrawingWithinTheClip) {
  struct Case {
    const char* what;
    QTransform turn;
    double opacity;
    QRect clip, part;
  };
  const QRect all(0, 0, 48, 40), whole(0, 0, 160, 140);
  const Case cases[] = {
      {"upright, reduced", QTransform().translate(20.3, 30.6).scale(0.6, 0.8), 1, whole, all},
      {"upright, magnified", QTransform().translate(20.3, 30.6).scale(2.3, 1.7), 0.7, whole, all},
      {"a small turn", QTransform().translate(60.3, 40.7).rotate(7), 1, whole, all},
      {"a quarter turn and more, scaled", QTransform().translate(90.5, 30.2).rotate(101).scale(1.6, 1.3), 1, whole,
       all},
      {"faded, turned back", QTransform().translate(40, 70).rotate(-33), 0.45, whole, all},
      {"sheared and mirrored", QTransform(0.9, 0.3, -0.2, -1.1, 50, 110), 1, whole, all},
      {"clipped to a band", QTransform().translate(60.3, 40.7).rotate(21), 1, QRect(50, 55, 70, 9), all},
      {"a part of it", QTransform().translate(60.3, 40.7).rotate(12), 0.8, whole, QRect(8, 6, 30, 20)},
  };
  const QImage source = softSprite(48, 40);
  const QImage under = everyColour(whole.size());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QImage painted = paintedOver(under, c.clip, source, c.part, c.turn, c.opacity);
    QImage ours = under.copy();
    smoothTurnOver(ours, c.clip, source, c.part, c.turn, c.opacity);
    EXPECT_LE(largestDifference(painted, ours), 3);
    const QRect changed = changedArea(under, ours);
    EXPECT_FALSE(changed.isEmpty());
    EXPECT_TRUE(c.clip.contains(changed)) << "drew outside the clip";
  }
}

// Laid upright on whole pixels, every device pixel samples one texel at its centre: the
// picture lands exactly as blending it straight over lays it, in rows long and short, within
// a clip and through a part of the picture (eight pixels at a time or one by one alike).
TEST(SmoothTurn, UprightOnWholePixelsLaysThePictureExactly) {
  const QImage source = softSprite(37, 23);
  const QImage under = everyColour(QSize(90, 70));
  const struct {
    const char* what;
    QRect clip, part;
  } cases[] = {
      {"whole", under.rect(), source.rect()},
      {"clipped", QRect(15, 20, 19, 9), source.rect()},
      {"a part", under.rect(), QRect(3, 2, 29, 17)},
  };
  const QPoint at(11, 9);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QImage ours = under.copy(), straight = under.copy();
    smoothTurnOver(ours, c.clip, source, c.part, QTransform::fromTranslate(at.x(), at.y()), 1);
    blendOver(straight, at + c.part.topLeft(), source.copy(c.part), c.clip, 1);
    EXPECT_EQ(largestDifference(straight, ours), 0);
  }
}

// An opaque picture without an alpha channel, turned, magnified or reduced: inside it is the
// painter's to its weights' precision, and along its outline, where texels beyond the edge
// take the edge's and the pixel shows as much as the picture covers, within a few levels of
// the painter's antialiased edge (more at a turned corner).
TEST(SmoothTurn, AnOpaquePictureWithoutAlphaHasThePaintersOutline) {
  QImage photo(40, 30, QImage::Format_RGB32);
  for (int y = 0; y < photo.height(); ++y)
    for (int x = 0; x < photo.width(); ++x) photo.setPixel(x, y, qRgb(30 + x * 4, 140 + y * 2, 220 - x * 2));
  const struct {
    const char* what;
    QTransform place;
    int most;
  } cases[] = {
      {"turned", QTransform().translate(50.4, 20.6).rotate(17), 10},
      {"magnified", QTransform().translate(10.3, 12.6).scale(2.5, 2.2), 3},
      {"reduced", QTransform().translate(10.3, 12.6).scale(0.45, 0.6), 3},
      {"turned and magnified", QTransform().translate(80.3, 12.6).rotate(40).scale(2.1, 1.7), 16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QImage ours(200, 160, QImage::Format_ARGB32_Premultiplied);
    ours.fill(Qt::transparent);
    const QImage painted = paintedOver(ours, ours.rect(), photo, photo.rect(), c.place, 1);
    smoothTurnOver(ours, ours.rect(), photo, photo.rect(), c.place, 1);
    EXPECT_EQ(qAlpha(ours.pixel(c.place.map(QPointF(20, 15)).toPoint())), 255);
    EXPECT_LE(largestDifference(painted, ours), c.most);
  }
}

// A picture turned in depth about an upright line through it and seen in perspective, as a
// card's cover opens: `degrees` about the line at `hinge` pixels in, then placed at `at`.
// The eye stands 160 pixels before the picture.
QTransform seenTurned(double degrees, bool aboutUpright) {
  const double c = std::cos(degrees * M_PI / 180), s = std::sin(degrees * M_PI / 180) / 160;
  return aboutUpright ? QTransform(c, 0, -s, 0, 1, 0, 0, 0, 1) : QTransform(1, 0, 0, 0, c, -s, 0, 0, 1);
}

QTransform turnedInDepth(double hinge, double degrees, QPointF at, double scale = 1) {
  return QTransform::fromTranslate(-hinge, -20) * seenTurned(degrees, true) * QTransform::fromScale(scale, scale) *
         QTransform::fromTranslate(at.x(), at.y());
}

// Opening, near edge-on, past a quarter turn (seen from behind), magnified, faded, clipped and
// a part of it, soft or with a hard outline: within a few levels of the painter's projective
// drawing, outline included, and nothing outside the clip.
TEST(SmoothTurn, InDepthMatchesThePaintersPerspectiveDrawing) {
  struct Case {
    const char* what;
    QTransform turn;
    double opacity;
    QRect clip, part;
    bool opaque = false;  // a photo without alpha: its outline is the edge
  };
  const QRect all(0, 0, 48, 40), whole(0, 0, 160, 140);
  const Case cases[] = {
      {"opening", turnedInDepth(0, 25, {40.3, 50.6}), 1, whole, all},
      {"half open", turnedInDepth(0, 60, {40.3, 50.6}), 1, whole, all},
      {"near edge-on", turnedInDepth(0, 84, {40.3, 50.6}), 1, whole, all},
      {"seen from behind", turnedInDepth(48, 130, {90.7, 50.2}), 1, whole, all},
      {"about its middle, magnified", turnedInDepth(24, -35, {80.2, 60.4}, 2.2), 0.6, whole, all},
      {"clipped to a band", turnedInDepth(0, 40, {40.3, 50.6}), 1, QRect(30, 40, 80, 11), all},
      {"a part of it", turnedInDepth(0, 50, {40.3, 50.6}), 0.8, whole, QRect(8, 6, 30, 20)},
      {"a photo opening", turnedInDepth(0, 25, {40.3, 50.6}), 1, whole, all, true},
      {"a photo near edge-on", turnedInDepth(0, 84, {40.3, 50.6}), 1, whole, all, true},
      {"a photo seen from behind", turnedInDepth(48, 130, {90.7, 50.2}), 1, whole, all, true},
      {"a photo magnified, faded", turnedInDepth(24, -35, {80.2, 60.4}, 2.2), 0.6, whole, all, true},
  };
  QImage photo(48, 40, QImage::Format_RGB32);
  for (int y = 0; y < photo.height(); ++y)
    for (int x = 0; x < photo.width(); ++x) photo.setPixel(x, y, qRgb(30 + x * 4, 140 + y * 2, 220 - x * 2));
  const QImage sprite = softSprite(48, 40);
  const QImage under = everyColour(whole.size());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QImage& source = c.opaque ? photo : sprite;
    const QImage painted = paintedOver(under, c.clip, source, c.part, c.turn, c.opacity);
    QImage ours = under.copy();
    ASSERT_TRUE(smoothTurnInDepthOver(ours, c.clip, source, c.part, c.turn, c.opacity));
    EXPECT_LE(largestDifference(painted, ours), 4);
    const QRect changed = changedArea(under, ours);
    EXPECT_FALSE(changed.isEmpty());
    EXPECT_TRUE(c.clip.contains(changed)) << "drew outside the clip";
  }
}

// Only a turn that keeps the picture's columns upright is drawn this way; any other
// perspective (a turn about a level line, or about a leaning one) is left to the painter
// untouched.
TEST(SmoothTurn, InDepthLeavesOtherPerspectivesToThePainter) {
  const QImage source = softSprite(48, 40);
  const QTransform aboutLevel =
      QTransform::fromTranslate(0, -20) * seenTurned(40, false) * QTransform::fromTranslate(40, 60);
  const QTransform leaning = QTransform().rotate(8) * turnedInDepth(0, 40, {40.3, 50.6});
  for (const QTransform& turn : {aboutLevel, leaning}) {
    QImage device(160, 140, QImage::Format_ARGB32_Premultiplied);
    device.fill(Qt::transparent);
    EXPECT_FALSE(smoothTurnInDepthOver(device, device.rect(), source, source.rect(), turn, 1));
    for (int y = 0; y < device.height(); ++y)
      for (int x = 0; x < device.width(); ++x) ASSERT_EQ(device.pixel(x, y), 0u);
  }
}

}  // namespace
}  // namespace bk::test
