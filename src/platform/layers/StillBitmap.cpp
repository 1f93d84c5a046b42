/*
 * Tells from repeated redraws in one unchanged state when a bitmap may be made, then allocates it
 * with no rows drawn.
 */
#include "platform/layers/StillBitmap.h"

namespace bk {

bool StillBitmap::wanted(std::uint64_t since, const Transform3D& world, double alpha, std::uint64_t frame,
                         bool atOnce) {
  image_ = QImage();
  const bool again = wantedSince_ == since + 1 && wantedWorld_ == world && wantedAlpha_ == alpha;
  // Only a changed state restarts the record: asked in frames 7, 7 and 8 without `atOnce`, it
  // answers false, false, true.
  if (!again) {
    wantedSince_ = since + 1;
    wantedFrame_ = frame;
    wantedWorld_ = world;
    wantedAlpha_ = alpha;
    wantedSpent_ = 0;
  }
  // Another area of the same frame is not a second redraw.
  return atOnce || (again && wantedFrame_ != frame);
}

void StillBitmap::begin(const QRect& rect, std::uint64_t since, const Transform3D& world, double alpha) {
  image_ = QImage(rect.size(), QImage::Format_ARGB32_Premultiplied);
  rows_ = 0;
  rect_ = rect;
  since_ = since;
  world_ = world;
  alpha_ = alpha;
}

}  // namespace bk
