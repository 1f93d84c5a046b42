#include "platform/ui/Canvas.h"

#include <QPainter>
#include <cmath>

namespace bk::ui {

QRegion Canvas::update(Stage& stage, Size size, double scale, bool liveFields, double now) {
  if (!fits(size, scale) || liveFields != liveFields_) {
    const QSize px(std::max(1, int(std::ceil(size.w * scale))), std::max(1, int(std::ceil(size.h * scale))));
    image_ = QImage(px, QImage::Format_ARGB32_Premultiplied);
    image_.setDevicePixelRatio(scale);
    image_.fill(Qt::transparent);
    size_ = size;
    scale_ = scale;
    liveFields_ = liveFields;
    shown_ = {};
    fresh_ = true;
  }
  Recorder recorder;
  stage.draw(recorder.painter(), scale, liveFields, now, &recorder);
  pending_ = recorder.finish();
  pendingNow_ = now;
  hasPending_ = true;
  const QRect bounds(0, 0, int(std::ceil(size.w)), int(std::ceil(size.h)));
  QRegion changed;
  for (const QRectF& r : DisplayList::simplify(DisplayList::changes(shown_, pending_)))
    changed += r.toAlignedRect() & bounds;
  if (fresh_) changed = bounds;
  damage_ = changed;
  return changed;
}

void Canvas::render(Stage& stage) {
  if (!hasPending_) return;
  hasPending_ = false;
  if (damage_.isEmpty()) {
    shown_ = std::move(pending_);
    return;
  }
  QPainter p(&image_);
  p.setClipRegion(damage_);
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.fillRect(damage_.boundingRect(), Qt::transparent);
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  stage.draw(p, scale_, liveFields_, pendingNow_);
  p.end();
  for (const QRect& r : damage_) area_ += double(r.width()) * r.height();
  ++frames_;
  shown_ = std::move(pending_);
  damage_ = {};
  fresh_ = false;
}

}  // namespace bk::ui
