#include "platform/layers/KeptTurn.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/Clock.h"
#include "platform/layers/HashMix.h"
#include "platform/layers/KeptBitmaps.h"
#include "platform/layers/LayerRenderer.h"
#include "platform/layers/LayerRendererDetail.h"
#include "platform/layers/SmoothTurn.h"

namespace bk {

using namespace detail;

namespace {
using Turn = KeptBitmaps::Turn;
// What the kept turns may hold: ten stockings brushed at 1x keep about thirty turns each,
// 15 MiB in all.
constexpr qsizetype kKeptTurnBytes = 32 << 20;

// `part` of `source` scaled by `sx`, `sy` along its own axes, then turned by `a` about its
// middle, which lies `phase` into a pixel: as a turn drawn afresh with its middle there lands.
Turn make(const QImage& source, const QRect& part, double sx, double sy, double a, QPointF phase) {
  const QTransform turn =
      QTransform::fromScale(sx, sy) * QTransform(std::cos(a), std::sin(a), -std::sin(a), std::cos(a), 0, 0);
  const QPointF centre = QRectF(part).center();
  const QSizeF turned = turn.mapRect(QRectF(QPointF(0, 0), QSizeF(part.size()))).size();
  const QSize size(int(std::ceil(turned.width())) + 2, int(std::ceil(turned.height())) + 2);
  const QPointF middle(size.width() / 2 + phase.x(), size.height() / 2 + phase.y());
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  smoothTurnOver(
      image, image.rect(), source, part,
      QTransform::fromTranslate(-centre.x(), -centre.y()) * turn * QTransform::fromTranslate(middle.x(), middle.y()),
      1);
  const QRect painted = LayerRenderer::paintedBounds(image);
  Turn k;
  k.image = painted.isEmpty() ? QImage() : image.copy(painted);
  k.fromCentre = QPointF(painted.topLeft()) - middle;
  return k;
}
}  // namespace

// Each frame's angle is taken to a step of its own size, finer the less the layer turned
// since the last frame (down to half a pixel at the picture's rim), so a fast swing goes
// through a few coarse steps and a slow one stays on fine ones for several frames; a step off
// by a pixel or two at the rim of a stocking moving ten a frame is not seen. `m` may scale the
// picture along its own axes (a sprig drawn smaller than its file, snow mirrored on a branch)
// before it turns; each scale keeps turns of its own.
std::optional<KeptTurn::Laid> KeptTurn::lay(std::uint64_t serial, const QImage& source, const QRect& part,
                                            std::uint64_t key, const QTransform& m) {
  if (source.format() != QImage::Format_ARGB32_Premultiplied || part.isEmpty() || m.type() > QTransform::TxShear)
    return std::nullopt;
  const double angle = std::atan2(m.m12(), m.m11());
  const double c = std::cos(angle), s = std::sin(angle);
  // The scales read to a 65536th, so the same scale at another angle keys the same turns.
  auto fixed = [](double v) { return std::round(v * 65536) / 65536; };
  const double sx = fixed(m.m11() * c + m.m12() * s), sy = fixed(m.m22() * c - m.m21() * s);
  if (sx <= 0 || sy == 0 || std::abs(m.m21() + sy * s) > 1e-4) return std::nullopt;
  key = hashMix(hashMix(key, sx), sy);
  key = hashMix(hashMix(key, std::uint64_t(part.x())), std::uint64_t(part.y()));
  key = hashMix(hashMix(key, std::uint64_t(part.width())), std::uint64_t(part.height()));
  const double fine = 2 / std::hypot(part.width() * sx, part.height() * sy);
  const std::optional<long> at = step(key, angle, fine);
  if (!at) return std::nullopt;
  auto& kept = KeptBitmaps::shared().turns;
  auto it = std::find_if(kept.begin(), kept.end(),
                         [&](const Turn& k) { return k.serial == serial && k.sourceKey == key && k.step == *at; });
  const QPointF centre = m.map(QRectF(part).center());
  if (it == kept.end()) {
    const QPointF phase(centre.x() - std::floor(centre.x()), centre.y() - std::floor(centre.y()));
    Turn made = make(source, part, sx, sy, double(*at) * fine, phase);
    made.serial = serial, made.sourceKey = key, made.step = *at;
    makeRoom(kept, made.image.sizeInBytes(), kKeptTurnBytes);
    kept.push_back(std::move(made));
    it = kept.end() - 1;
  }
  it->used = Clock::media();
  const QPointF corner = centre + it->fromCentre;
  return Laid{&it->image, QPoint(int(std::lround(corner.x())), int(std::lround(corner.y())))};
}

// The same turn drawn again (another area of the frame, or a redraw) shows as before; the
// turn it was first drawn at (its rest) is drawn exactly.
std::optional<long> KeptTurn::step(std::uint64_t key, double angle, double fine) {
  if (key_ != key) {
    key_ = key;
    rest_ = angle_ = angle;
    step_.reset();
  } else if (angle_ != angle) {
    const double moved = std::abs(angle - angle_);
    angle_ = angle;
    long unit = 1;
    while (unit < 64 && fine * double(2 * unit) <= moved / 2) unit *= 2;
    if (angle == rest_)
      step_.reset();
    else
      step_ = unit * std::lround(angle / (fine * double(unit)));
  }
  return step_;
}

}  // namespace bk
