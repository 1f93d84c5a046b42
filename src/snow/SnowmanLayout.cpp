#include "snow/SnowmanLayout.h"

#include <algorithm>
#include <cmath>

namespace bk {

SnowmanLayout::SnowmanLayout(double requestedScale) {
  // A stored size that is not a number counts as the smallest.
  scale = std::isnan(requestedScale) ? 0.25 : std::clamp(requestedScale, 0.25, 0.62);
  const double t = std::max(scale, 0.42);
  const double width = std::max(520 * scale, 440 * t + 12);
  size = QSizeF(width, 470 * scale + 6 + 60 * t + 4);
  yardLeft = (width - 520 * scale) / 2;
  tray = QRectF((width - 440 * t) / 2, 470 * scale + 6, 440 * t, 60 * t);
}

}  // namespace bk
