/*
 * Repaints only what changed in a page's picture. update() records the stage into a pending
 * display list and diffs it against the list the picture shows; render() clears and redraws that
 * damage, then makes the pending list the shown one. Several updates may precede one rendering,
 * since each compares with the shown list and replaces the damage.
 */
#include "platform/ui/Canvas.h"

#include <QPainter>
#include <algorithm>
#include <atomic>
#include <cmath>

#include "platform/ui/Node.h"

namespace bk::ui {

QRegion Canvas::update(Stage& stage, Size size, double scale, bool liveFields, double now) {
  if (!fits(size, scale) || liveFields != liveFields_) {
    // At least one pixel each way, since an empty image is null and would never fit.
    const QSize px(std::max(1, int(std::ceil(size.w * scale))), std::max(1, int(std::ceil(size.h * scale))));
    image_ = QImage(px, QImage::Format_ARGB32_Premultiplied);
    image_.setDevicePixelRatio(scale);
    image_.fill(Qt::transparent);
    size_ = size;
    scale_ = scale;
    liveFields_ = liveFields;
    shown_ = {};
    pending_ = {};
    recordingId_ = 0;
    fresh_ = true;
  }
  static std::atomic<std::uint64_t> recordings{0};
  Renderer frames;
  // The latest recording sits in pending_ until render() moves it to shown_. It must outlive the
  // draw below, which may copy from it.
  const DisplayList& last = hasPending_ ? pending_ : shown_;
  if (recordingId_ && stage.version() == recordedVersion_) {
    frames.previous = &last.items;
    frames.previousId = recordingId_;
  }
  frames.recordingId = ++recordings;
  Recorder recorder;
  stage.draw(recorder.painter(), scale, liveFields, now, &recorder, &frames);
  pending_ = recorder.finish();
  recordingId_ = frames.recordingId;
  recordedVersion_ = stage.version();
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

namespace {
// An item that paints all of `damage` opaque, the last such for the area covered least
// far: the items before it are hidden; 0 when an area has none.
std::size_t coveredBefore(const DisplayList& list, const QRegion& damage) {
  // Areas covered last by items 7 and 3 give 3: only items 0 to 2 are hidden everywhere.
  std::size_t least = list.items.size();
  for (const QRect& area : damage) {
    const QRectF a(area);
    std::size_t i = list.items.size();
    while (i > 0 && !list.items[i - 1].cover.contains(a)) --i;
    least = std::min(least, i == 0 ? 0 : i - 1);
    if (least == 0) break;
  }
  return least;
}
}  // namespace

void Canvas::render(Stage& stage, int bandRows) {
  if (!hasPending_) return;
  hasPending_ = false;
  if (damage_.isEmpty()) {
    shown_ = std::move(pending_);
    return;
  }
  QPainter p(&image_);
  // If the stage changed since update(), the recorded items no longer describe it, so nothing is
  // skipped by them.
  const bool recorded = stage.version() == recordedVersion_;
  const auto draw = [&](const QRegion& area) {
    p.setClipRegion(area);
    // Source mode overwrites with transparency; otherwise translucent drawing would build up over
    // the old pixels.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(area.boundingRect(), Qt::transparent);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    Renderer frames;
    frames.inBands = bandRows > 0;
    if (recorded) {
      frames.recordingId = recordingId_;
      frames.damage = &area;
      frames.coveredBefore = coveredBefore(pending_, area);
      frames.items = &pending_.items;
    }
    stage.draw(p, scale_, liveFields_, pendingNow_, nullptr, &frames);
  };
  if (bandRows <= 0) {
    draw(damage_);
  } else {
    // Bands of whole points: at a scale that is not whole, one may begin and end within a row.
    const double rows = scale_ == std::floor(scale_) ? bandRows : bandRows - 2;
    // With 64 rows at scale 1.5, 62 / 1.5 gives 41 points, or 61.5 rows, leaving room for partial
    // rows at both ends. The minimum of 1 keeps the loop advancing.
    const int step = std::max(1, int(std::floor(rows / scale_)));
    for (const QRect& r : damage_)
      for (int y = r.top(); y <= r.bottom(); y += step)
        draw(QRegion(r.left(), y, r.width(), std::min(step, r.bottom() + 1 - y)));
  }
  p.end();
  for (const QRect& r : damage_) area_ += double(r.width()) * r.height();
  ++frames_;
  shown_ = std::move(pending_);
  damage_ = {};
  fresh_ = false;
}

}  // namespace bk::ui
