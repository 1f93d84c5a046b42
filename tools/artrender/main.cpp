// artrender <source.svg> <out.png> <out@2x.png>
// The SVG's own width and height are the picture's size in points.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

namespace {
// Rasterises one SVG at 1x and then at 2x, on a transparent canvas sized from the SVG's default
// size times the scale. main turns away an invalid or empty SVG first, since an empty size would
// give a null image with nothing to paint on.
bool render(QSvgRenderer& svg, double scale, const QString& out) {
  const QSizeF size = QSizeF(svg.defaultSize()) * scale;
  QImage image(size.toSize(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  svg.render(&painter, QRectF(QPointF(0, 0), size));
  painter.end();
  return image.save(out, "PNG");
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: artrender <source.svg> <out.png> <out@2x.png>\n");
    return 2;
  }
  // Must come before the application object, which picks its platform plugin while it is
  // constructed; offscreen needs no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QSvgRenderer svg(QString::fromLocal8Bit(argv[1]));
  if (!svg.isValid() || svg.defaultSize().isEmpty()) {
    std::fprintf(stderr, "artrender: %s is not a drawable SVG picture\n", argv[1]);
    return 1;
  }
  if (!render(svg, 1, QString::fromLocal8Bit(argv[2])) || !render(svg, 2, QString::fromLocal8Bit(argv[3]))) {
    std::fprintf(stderr, "artrender: cannot write the pictures of %s\n", argv[1]);
    return 1;
  }
  return 0;
}
