#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/Clock.h"
#include "platform/layers/KeptBitmaps.h"
#include "platform/layers/LayerRenderer.h"
#include "platform/layers/LayerRendererDetail.h"
#include "platform/layers/SmoothTurn.h"

namespace bk {

using namespace detail;

namespace {
using KeptSize = KeptBitmaps::Size;
// What the kept sizes may hold: a halo of a hundred pixels across at its dozen sizes holds
// half a MiB.
constexpr qsizetype kKeptSizeBytes = 4 << 20;
}  // namespace

// A breath passes the same sizes again and again, each at the same place: the picture is
// drawn at each once, whole and at full strength, and laid from that on whole pixels after.
// The kept drawing samples exactly what drawing it afresh there samples, so the two agree.
bool LayerRenderer::drawKeptSize(QPainter& q, const QTransform& toDevice, const QImage& image, const QRect& part) {
  if (toDevice.type() > QTransform::TxShear || image.format() != QImage::Format_ARGB32_Premultiplied ||
      q.compositionMode() != QPainter::CompositionMode_SourceOver || clipped_ != 0)
    return false;
  auto& kept = KeptBitmaps::shared().sizes;
  auto it = std::find_if(kept.begin(), kept.end(), [&](const KeptSize& k) {
    return k.picture == image.cacheKey() && k.part == part && k.toDevice == toDevice;
  });
  if (it == kept.end()) {
    const QRect covered = toDevice.mapRect(QRectF(part)).toAlignedRect();
    if (covered.isEmpty() || double(covered.width()) * covered.height() > 1024.0 * 1024.0) return false;
    KeptSize made{image.cacheKey(),  part, toDevice, QImage(covered.size(), QImage::Format_ARGB32_Premultiplied),
                  covered.topLeft(), 0};
    made.image.fill(Qt::transparent);
    const QTransform shifted = toDevice * QTransform::fromTranslate(-covered.x(), -covered.y());
    smoothTurnOver(made.image, made.image.rect(), image, part, shifted, 1);
    makeRoom(kept, made.image.sizeInBytes(), kKeptSizeBytes);
    kept.push_back(std::move(made));
    it = kept.end() - 1;
  }
  it->used = Clock::media();
  blit(q, it->at, it->image, q.opacity());
  return true;
}

}  // namespace bk
