/*
 * Paints each moment of a flickering fire once and replays the bitmaps. drawContent() turns the
 * layer time into a frame index and asks frame() for that picture, which calls render() only when
 * the slot is empty. Finished frames sit in a cache shared with the layer's copies and valid for
 * one look, one scale and one bounds: setFlames() swaps in a new cache when the look changes, and
 * frame() empties it when either of the others does. contentExtent() reads the drawn area gathered
 * there.
 */
#include "focus/FlameLoop.h"

#include <QPainter>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <span>

namespace bk {
namespace {

// Each flame grows taller and shorter, wider and narrower, and leans, each on its own
// beat: whole cycles a loop, about 1.15, 0.8 and 0.55 s for the tall beat of the three
// flames, the other two about 1.37 and 1.83 times as long.
constexpr double kTall[] = {1.0, 1.08, 0.94, 1.05, 0.97, 1.0};
// Each table, kTall included, ends on the value it starts with, so one cycle runs into the next
// without a jump.
constexpr double kWide[] = {1.0, 0.96, 1.04, 0.98, 1.0};
constexpr double kLean[] = {0.0, 0.03, -0.035, 0.02, 0.0};
constexpr int kTallCycles[] = {4, 5, 8};
constexpr int kWideCycles[] = {3, 4, 6};
constexpr int kLeanCycles[] = {2, 3, 4};

// Evenly spaced key values, straight lines between them, `cycles` times a loop.
double wobble(std::span<const double> values, int cycles, double loopPhase) {
  // Frame 33 of 66 has phase 0.5: with kWide at 3 cycles, f is 1.5, its fraction 0.5 times 4 steps
  // gives 2, so the width is 1.04.
  double f = loopPhase * cycles;
  f = (f - std::floor(f)) * double(values.size() - 1);
  // Keeps i + 1 inside the table even if rounding puts f on the last key.
  const auto i = std::min(std::size_t(f), values.size() - 2);
  return values[i] + (values[i + 1] - values[i]) * (f - double(i));
}

}  // namespace

void FlameLoop::setFlames(std::vector<Flame> flames, QPointF pivot) {
  const auto same = [&] {
    if (!look_ || look_->pivot != pivot || look_->flames.size() != flames.size()) return false;
    for (std::size_t i = 0; i < flames.size(); ++i)
      if (look_->flames[i].picture.cacheKey() != flames[i].picture.cacheKey() ||
          look_->flames[i].placed != flames[i].placed)
        return false;
    return true;
  };
  if (same()) return;
  look_ = std::make_shared<const Look>(Look{std::move(flames), pivot});
  // A new cache, not a cleared one: copies still holding the old look keep the frames that match
  // it.
  frames_ = std::make_shared<Frames>();
  changed();
}

void FlameLoop::setRunning(bool running) { assign(running_, running, "running"); }

void FlameLoop::copyInto(Layer& into) const {
  Layer::copyInto(into);
  auto& o = static_cast<FlameLoop&>(into);
  o.look_ = look_;
  o.running_ = running_;
  o.frames_ = frames_;
}

int FlameLoop::frameIndex(double layerTime) const {
  if (!running_ || !std::isfinite(layerTime)) return 0;
  const double f = std::floor(layerTime * kRate);
  // Floored division wraps times before zero too: at 4.5 s, frame 67 becomes 1; at -0.1 s, frame
  // -2 becomes 64.
  return int(f - std::floor(f / kFrames) * kFrames) % kFrames;
}

const FlameLoop::Frame& FlameLoop::frame(int index, double scale, const QRectF& bounds) const {
  // The returned reference points into this cache, so it holds only until the scale, bounds or
  // look changes.
  if (frames_->scale != scale || frames_->bounds != bounds) *frames_ = Frames{scale, bounds, {}};
  Frame& f = frames_->frames[size_t(index)];
  if (f.image.isNull()) {
    f = render(index, scale, bounds);
    ++frames_->made;
    if (f.image.width() > 1 || f.image.height() > 1) frames_->drawn |= QRect(f.at, f.image.size());
  }
  return f;
}

QRectF FlameLoop::contentExtent(const Layer& p) const {
  const QRectF b = p.bounds();
  if (frames_->made < kFrames || frames_->bounds != b || frames_->scale <= 0) return b;
  // One pixel of margin on each side, then back to points with y turned up: at scale 2 in bounds
  // 100 high from 0, pixel rows 20 to 70 widen to 19 to 71 and span 64.5 to 90.5.
  const QRectF px = QRectF(frames_->drawn).adjusted(-1, -1, 1, 1);
  const double s = frames_->scale;
  return QRectF(b.x() + px.x() / s, b.y() + b.height() - px.bottom() / s, px.width() / s, px.height() / s);
}

FlameLoop::Frame FlameLoop::render(int index, double scale, const QRectF& b) const {
  const QSize px(std::max(1, int(std::ceil(b.width() * scale))), std::max(1, int(std::ceil(b.height() * scale))));
  QImage image(px, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  if (look_) {
    QPainter g(&image);
    g.setRenderHint(QPainter::SmoothPixmapTransform);
    g.setRenderHint(QPainter::Antialiasing);
    // The layer's coordinates (y up) onto the frame's pixels (y down).
    const QTransform toPixels = QTransform::fromTranslate(-b.x(), -b.y()) * QTransform::fromScale(scale, -scale) *
                                QTransform::fromTranslate(0, b.height() * scale);
    const double phase = double(index) / kFrames;
    const QPointF c = look_->pivot;
    for (std::size_t i = 0; i < look_->flames.size(); ++i) {
      const QImage& pic = look_->flames[i].picture;
      const QRectF r = look_->flames[i].placed;
      const std::size_t k = i % 3;
      QTransform sway;
      // The last call acts first on a point: the pivot moves to the origin, the flame is
      // stretched, then turned, then moved back.
      sway.translate(c.x(), c.y());
      sway.rotateRadians(wobble(kLean, kLeanCycles[k], phase));
      sway.scale(wobble(kWide, kWideCycles[k], phase), wobble(kTall, kTallCycles[k], phase));
      sway.translate(-c.x(), -c.y());
      // Pictures are stored y down: flipped within their rect.
      g.setTransform(QTransform(1, 0, 0, -1, 0, 2 * r.y() + r.height()) * sway * toPixels);
      g.drawImage(r, pic, QRectF(pic.rect()));
    }
  }
  // Only the drawn pixels are kept and copied.
  int top = px.height(), bottom = -1, left = px.width(), right = -1;
  for (int y = 0; y < px.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < px.width(); ++x) {
      if (qAlpha(line[x]) == 0) continue;
      top = std::min(top, y);
      bottom = y;
      left = std::min(left, x);
      right = std::max(right, x);
    }
  }
  if (bottom < 0) {
    // A single clear pixel rather than a null image, which frame() would take for an unmade slot
    // and render again at every showing.
    QImage none(1, 1, QImage::Format_ARGB32_Premultiplied);
    none.fill(Qt::transparent);
    return {none, {}};
  }
  const QRect drawn(QPoint(left, top), QPoint(right, bottom));
  return {image.copy(drawn), drawn.topLeft()};
}

QImage FlameLoop::frameAt(double layerTime, double scale) const {
  const QRectF b = bounds();
  const Frame& f = frame(frameIndex(layerTime), scale, b);
  QImage out(QSize(int(std::ceil(b.width() * scale)), int(std::ceil(b.height() * scale))),
             QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  QPainter(&out).drawImage(f.at, f.image);
  return out;
}

void FlameLoop::drawContent(QPainter& q, const Layer& p, double scale, double layerTime, bool) const {
  // Frames are made at whole pixels a point; a fire burnt down smaller is scaled from them.
  const double made = std::max(1.0, std::ceil(scale - 0.01));
  const QRectF b = p.bounds();
  const Frame& f = frame(frameIndex(layerTime), made, b);
  if (f.image.width() <= 1 && f.image.height() <= 1) return;
  const QTransform w = q.transform();
  const QTransform fromFrame =
      QTransform::fromScale(1 / made, -1 / made) * QTransform::fromTranslate(b.x(), b.y() + b.height()) * w;
  q.save();
  // Only a shift is left when the painter's scale equals the frame's and its y axis points up; any
  // other scale or a turn goes through the transform below.
  if (fromFrame.type() <= QTransform::TxTranslate) {
    // At the frame's own size: copied whole pixels, not filtered.
    q.resetTransform();
    q.drawImage(QPoint(int(std::lround(fromFrame.dx())), int(std::lround(fromFrame.dy()))) + f.at, f.image);
  } else {
    q.setTransform(fromFrame);
    q.drawImage(QPointF(f.at), f.image);
  }
  q.restore();
}

}  // namespace bk
