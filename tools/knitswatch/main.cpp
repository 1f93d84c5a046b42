// knitswatch <bundle folder> <pattern> <out.png> <out@2x.png>
// The blanket page's swatch of one pattern: an 82 x 52 point window onto the knit of a
// blanket over a 1200 x 800 window, its stitches at half their size, its corners
// rounded to a radius of 9. The knit tiles are read from the bundle's Art folder.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <cstdio>

#include "focus/KnitPainter.h"
#include "runtime/Bundle.h"

namespace {

constexpr QSizeF kSwatch(82, 52);
constexpr QSizeF kCloth(1200 / 1.7, 800 / 1.7);
constexpr double kStitchScale = 0.5;

// The first knit row the swatch shows: the middle of the cloth, or the rows with the
// most telling bands (the cable's red stripes, the sweaters' figures).
int firstRow(const QString& pattern, int rows, int rowsShown) {
  if (pattern == u"cable") return 3;
  if (pattern == u"candy" || pattern == u"uglylights") return 2;
  if (pattern == u"uglyclassic") return 10;
  if (pattern == u"uglyparty") return 8;
  return (rows - rowsShown) / 2;
}

bool paint(const QImage& knit, const QString& pattern, double scale, const QString& out) {
  const QSizeF pixels = kSwatch * scale;
  // The part of the knit picture (10 x 9 pixels a stitch) the swatch shows.
  const double zoom = scale * kStitchScale / 2;
  const QSizeF shown = pixels / zoom;
  const int rows = knit.height() / 9;
  const double top = 9.0 * firstRow(pattern, rows, int(shown.height() / 9));
  const QRectF source(std::round((knit.width() - shown.width()) / 2), top, shown.width(), shown.height());

  QImage image(pixels.toSize(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  QPainterPath clip;
  clip.addRoundedRect(QRectF(QPointF(0, 0), pixels), 9 * scale, 9 * scale);
  painter.setClipPath(clip);
  painter.drawImage(QRectF(QPointF(0, 0), pixels), knit, source);
  painter.end();
  return image.save(out, "PNG");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: knitswatch <bundle folder> <pattern> <out.png> <out@2x.png>\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  bk::Bundle::useForTesting(QString::fromLocal8Bit(argv[1]));
  const QString pattern = QString::fromLocal8Bit(argv[2]);
  const QImage knit = bk::KnitPainter::picture(pattern, kCloth);
  if (knit.isNull()) {
    std::fprintf(stderr, "knitswatch: no knit picture for %s\n", argv[2]);
    return 1;
  }
  if (!paint(knit, pattern, 1, QString::fromLocal8Bit(argv[3])) ||
      !paint(knit, pattern, 2, QString::fromLocal8Bit(argv[4]))) {
    std::fprintf(stderr, "knitswatch: cannot write the swatches of %s\n", argv[2]);
    return 1;
  }
  return 0;
}
