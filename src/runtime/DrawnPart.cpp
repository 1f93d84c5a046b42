/*
 * Finds the box of a picture's visible pixels and lays a layer over just that box. Boxes are
 * fractions of the picture with y up, so they scale to a square of any size.
 */
#include "runtime/DrawnPart.h"

#include <algorithm>
#include <map>
#include <utility>

#include "platform/layers/Layer.h"

namespace bk {

QRectF drawnShare(const QImage& image, int pad) {
  static std::map<std::pair<qint64, int>, QRectF> known;
  if (image.isNull()) return QRectF(0, 0, 1, 1);
  // Qt gives an altered image a new cache key, so it is measured again.
  const auto key = std::make_pair(image.cacheKey(), pad);
  if (const auto it = known.find(key); it != known.end()) return it->second;
  QRectF share(0, 0, 1, 1);
  if (image.hasAlphaChannel()) {
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    int left = argb.width(), right = -1, top = argb.height(), bottom = -1;
    for (int y = 0; y < argb.height(); ++y) {
      const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
      for (int x = 0; x < argb.width(); ++x)
        if (qAlpha(row[x]) > 0)
          left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = y;
    }
    // `right` is still -1 when every pixel is transparent, which leaves the whole picture as the
    // share.
    if (right >= 0) {
      left = std::max(0, left - pad), top = std::max(0, top - pad);
      right = std::min(argb.width() - 1, right + pad), bottom = std::min(argb.height() - 1, bottom + pad);
      const double w = argb.width(), h = argb.height();
      // Rows count down but shares count up. In a 100 by 100 picture, padded columns 18 to 41 and
      // rows 8 to 31 give x 0.18, y 0.68 and 0.24 each way.
      share = QRectF(left / w, 1 - (bottom + 1) / h, (right + 1 - left) / w, (bottom + 1 - top) / h);
    }
  }
  return known[key] = share;
}

void showDrawnPart(Layer& layer, const Art::Part& part, const QRectF& square) {
  layer.setContents(part.image ? *part.image : QImage());
  layer.setContentsRect(QRectF(0, 0, 1, 1));
  const QRectF share = part.image ? part.share : QRectF(0, 0, 1, 1);
  // The bounds keep the square's own coordinates, so sublayers stay where they lay over it.
  const QRectF local(share.x() * square.width(), share.y() * square.height(), share.width() * square.width(),
                     share.height() * square.height());
  layer.setBounds(local);
  const QPointF anchor = layer.anchorPoint();
  // The position is where the anchor point lands. For a 200-point square at (100, 50), a local box
  // of (50, 100, 100, 50) and a centred anchor give (200, 175).
  layer.setPosition(
      {square.x() + local.x() + anchor.x() * local.width(), square.y() + local.y() + anchor.y() * local.height()});
}

void showDrawnPart(Layer& layer, const QString& name, const QRectF& square, const QRectF& within) {
  showDrawnPart(layer, Art::drawnPart(name, square.size(), within), square);
}

}  // namespace bk
