/*
 * Records the box of each alpha value in one sweep, then joins the boxes from 255 downward, so
 * that over() needs a single table lookup.
 */
#include "platform/layers/AlphaBoxes.h"

#include <cmath>

namespace bk {

AlphaBoxes::AlphaBoxes(const QImage& picture) {
  const QImage argb = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  std::array<QRect, 256> at;
  for (int y = 0; y < argb.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    for (int x = 0; x < argb.width(); ++x)
      if (const int a = qAlpha(row[x]); a > 0) at[size_t(a)] |= QRect(x, y, 1, 1);
  }
  QRect box;
  for (int level = 255; level >= 0; --level) {
    over_[size_t(level)] = box;
    box |= at[size_t(level)];
  }
}

QRect AlphaBoxes::over(double alpha) const {
  if (alpha <= 0) return over_[0];
  // An alpha of 0.5 gives 127.5, floored to 127: the box of pixels at 128 and up.
  const double level = std::floor(alpha * 255);
  return level >= 255 ? QRect() : over_[size_t(level)];
}

}  // namespace bk
