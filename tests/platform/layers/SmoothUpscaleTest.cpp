#include <QPainter>
#include <cmath>

#include "LayerTestSupport.h"
#include "platform/layers/LayerHost.h"
#include "platform/layers/SmoothUpscale.h"

namespace bk::test {
namespace {

// A soft premultiplied picture: every channel and the alpha vary across it, and its two
// top rows are clear.
QImage softPicture(int w, int h) {
  QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int a = y < 2 ? 0 : int(127.5 + 127.5 * std::sin(0.9 * x + 0.4 * y));
      img.setPixel(x, y, qPremultiply(qRgba((x * 37) % 256, (y * 53) % 256, (x * y * 11) % 256, a)));
    }
  return img;
}

TEST(SmoothUpscale, MatchesThePaintersSmoothScalingInsideAndAtTheEdges) {
  struct Case {
    const char* what;
    double sx, sy;
    QPointF origin;
    QRect target;  // device pixels asked for
  };
  const Case cases[] = {
      {"a quarter-size light, whole", 4, 4, {0, 0}, {0, 0, 48, 32}},
      {"placed away from the corner, a part", 4, 4, {8, 4}, {10, 9, 30, 17}},
      {"uneven factors", 2.5, 3, {0, 0}, {0, 0, 30, 36}},
      {"beyond the picture's edges (clamped)", 3, 3, {5, 5}, {0, 0, 46, 46}},
  };
  const QImage source = softPicture(12, 8);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QImage painted(c.target.size(), QImage::Format_ARGB32_Premultiplied);
    painted.fill(Qt::transparent);
    {
      QPainter p(&painted);
      p.setCompositionMode(QPainter::CompositionMode_Source);
      p.setRenderHint(QPainter::SmoothPixmapTransform);
      p.translate(-c.target.x(), -c.target.y());
      p.setClipRect(QRectF(c.origin, QSizeF(source.width() * c.sx, source.height() * c.sy)));
      p.setTransform(QTransform(c.sx, 0, 0, c.sy, c.origin.x(), c.origin.y()), true);
      p.drawImage(QPointF(0, 0), source);
    }
    QImage ours(c.target.size(), QImage::Format_ARGB32_Premultiplied);
    ours.fill(Qt::red);  // every pixel is written, clear rows too
    smoothUpscale(source, c.origin, c.sx, c.sy, c.target, ours);
    // Outside the picture's own area the painter draws nothing; compare where it does.
    const QRect inside = QRectF(c.origin, QSizeF(source.width() * c.sx, source.height() * c.sy))
                             .toAlignedRect()
                             .intersected(c.target)
                             .translated(-c.target.topLeft());
    EXPECT_LE(largestDifference(painted.copy(inside), ours.copy(inside)), 3);  // weights of another precision
    for (int y = 0; y < ours.height(); ++y)
      for (int x = 0; x < ours.width(); ++x) {
        const QRgb px = ours.pixel(x, y);
        ASSERT_LE(std::max({qRed(px), qGreen(px), qBlue(px)}), qAlpha(px)) << "not premultiplied at " << x << "," << y;
      }
  }
}

QImage transposed(const QImage& img) {
  QImage out(img.height(), img.width(), img.format());
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) out.setPixel(y, x, img.pixel(x, y));
  return out;
}

// Four times across takes a quicker path over each row than down, whose rows are blended
// tap by tap: the same picture turned on its side and scaled down instead gives the same
// pixels, whatever the phase and the part asked.
TEST(SmoothUpscale, FourTimesAcrossGivesThePixelsOfFourTimesDown) {
  const QImage source = softPicture(12, 8);
  const struct {
    double x;
    QRect target;
  } cases[] = {{0, {0, 0, 48, 8}}, {8, {10, 2, 30, 5}}, {1, {3, 0, 41, 8}}, {5, {0, 0, 62, 8}}, {-7, {0, 0, 33, 8}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    QImage across(c.target.size(), QImage::Format_ARGB32_Premultiplied);
    smoothUpscale(source, {c.x, 0}, 4, 1, c.target, across);
    QImage down(c.target.height(), c.target.width(), QImage::Format_ARGB32_Premultiplied);
    const QRect& t = c.target;
    smoothUpscale(transposed(source), {0, c.x}, 1, 4, {t.y(), t.x(), t.height(), t.width()}, down);
    EXPECT_EQ(across, transposed(down));
  }
}

// Laid straight over a frame's pixels, at an opacity: as the painter composites it.
TEST(SmoothUpscale, OverAFrameAsThePainterCompositesIt) {
  const QImage source = softPicture(12, 8);
  QImage base(60, 40, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x) base.setPixel(x, y, qPremultiply(qRgba(20 + 3 * x, 200 - 4 * y, 90, 40 + 5 * y)));
  const QRect target(6, 3, 41, 30);  // a part, away from the corner
  QImage painted = base.copy();
  {
    QPainter p(&painted);
    p.setClipRect(target);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setOpacity(0.7);
    p.setTransform(QTransform(4, 0, 0, 4, 2, 1));
    p.drawImage(QPointF(0, 0), source);
  }
  QImage ours = base.copy();
  smoothUpscaleOver(source, QPointF(2, 1), 4, 4, target, ours, 0.7);
  EXPECT_LE(largestDifference(painted, ours), 3);
}

// Magnified four times, the light is laid over the frame as it is scaled (clear runs left
// out): the same pixels, to the bit, as scaling it into a bitmap and laying that at its
// own size, at full and part opacity, whole and in a part with edges on the general path.
TEST(SmoothUpscale, MagnifiedLaidOverAsScaledThenLaid) {
  QImage source = softPicture(24, 10);
  for (int y = 0; y < source.height(); ++y)  // clear runs in the lit rows too
    for (int x = 6; x < 15; ++x) source.setPixel(x, y, 0);
  QImage base(104, 44, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < base.height(); ++y)
    for (int x = 0; x < base.width(); ++x)
      base.setPixel(x, y, qPremultiply(qRgba(20 + 2 * x, 200 - 4 * y, 90, 40 + 4 * y)));
  // Four times takes the four-pixel path; eight and 5.5 times the general one, which leaves
  // the clear middle out.
  for (const double k : {4.0, 8.0, 5.5})
    for (const QRect target : {QRect(0, 0, 96, 40), QRect(5, 3, 77, 33)})
      for (const double opacity : {1.0, 0.7}) {
        QImage scaled(target.size(), QImage::Format_ARGB32_Premultiplied);
        smoothUpscale(source, QPointF(0, 0), k, k, target, scaled);
        QImage expected = base.copy();
        smoothUpscaleOver(scaled, QPointF(target.topLeft()), 1, 1, target, expected, opacity);
        QImage ours = base.copy();
        smoothUpscaleOver(source, QPointF(0, 0), k, k, target, ours, opacity);
        EXPECT_EQ(ours, expected) << k << " " << target.x() << " " << opacity;
      }
}

// A layer drawn small and magnified on a host looks as the painter's own scaling drew it.
TEST(SmoothUpscale, RasterizedLayerOnAHostLooksAsScaledByThePainter) {
  auto root = Layer::make();
  root->setFrame({0, 0, 64, 40});
  auto soft = Layer::make();
  soft->setFrame({0, 0, 64, 40});
  soft->setContents(softPicture(16, 10));
  soft->setShouldRasterize(true);
  soft->setRasterizationScale(0.25);
  soft->setOpacity(0.8);
  root->addSublayer(soft);
  LayerHost host({64, 40}, 1);
  host.setRootLayer(root);
  host.update(0);
  // The raster itself is the picture at its own size, so the expected frame is the picture
  // magnified four times at 0.8.
  QImage expected(64, 40, QImage::Format_ARGB32_Premultiplied);
  expected.fill(Qt::transparent);
  {
    QPainter p(&expected);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setOpacity(0.8);
    p.scale(4, 4);
    p.drawImage(QPointF(0, 0), softPicture(16, 10));
  }
  EXPECT_LE(largestDifference(host.image(), expected), 3);
}

}  // namespace
}  // namespace bk::test
