#include <cmath>
#include <limits>

#include "platform/Clock.h"
#include "platform/OneThreadPaint.h"
#include "platform/layers/Layer.h"
#include "platform/layers/LayerRenderer.h"

namespace bk {

QImage renderImage(const Layer& layer, double scale, const RenderOptions& options) {
  const QRectF b = layer.bounds();
  const int w = int(std::ceil(b.width() * scale - 1e-6)), h = int(std::ceil(b.height() * scale - 1e-6));
  if (w <= 0 || h <= 0 || w > 16384 || h > 16384) return {};
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  renderLayer(layer, painter, scale, b.height(), options);
  return image;
}

void renderLayer(const Layer& layer, QPainter& painter, double scale, double heightPoints,
                 const RenderOptions& options) {
  const double t = options.mediaTime < 0 ? Clock::media() : options.mediaTime;
  const QRectF b = layer.bounds();
  const Transform3D world = Transform3D::translation(-b.x(), -b.y()) * Transform3D::scale(scale, -scale) *
                            Transform3D::translation(0, heightPoints * scale) *
                            Transform3D::fromAffine(painter.transform());
  LayerRenderer renderer(options.modelOnly, t);
  // On the painting thread, like a panel's frame: the raster painter would otherwise slice
  // each larger drawing of a picture (a hit mask, a kept bitmap) across the pool's threads.
  const QPaintDevice* device = painter.device();
  paintInOneThread(device ? device->height() : std::numeric_limits<int>::max(),
                   [&] { renderer.drawAt(painter, layer, world, layer.convertTime(t, nullptr)); });
}

}  // namespace bk
