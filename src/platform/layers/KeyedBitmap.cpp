/*
 * Rounds an area up to whole pixels and clears the bitmap, reallocating only for a new size: 10.2
 * points at scale 2 take 21 pixels.
 */
#include "platform/layers/KeyedBitmap.h"

#include <cmath>

namespace bk {

bool KeyedBitmap::clearFor(const QRectF& area, double scale) {
  const QSize size(int(std::ceil(area.width() * scale)), int(std::ceil(area.height() * scale)));
  if (size.width() <= 0 || size.height() <= 0 || size.width() > 8192 || size.height() > 8192) return false;
  if (image_.size() != size) image_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
  image_.fill(Qt::transparent);
  return true;
}

}  // namespace bk
