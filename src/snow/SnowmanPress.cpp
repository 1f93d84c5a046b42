// What counts as being on the snowman: a placed piece, a ball, the ring just around his
// balls, and his mound when it shows. The same tests decide where his panel takes the
// mouse and whether a press picks him up.
#include <algorithm>
#include <cmath>

#include "platform/Clock.h"
#include "platform/layers/Layer.h"
#include "runtime/DecorationPanel.h"
#include "snow/SnowmanLayout.h"
#include "snow/SnowmanView.h"
#include "store/AdventStore.h"

namespace bk {
namespace {

// Half the picture of each kind, except the coal, whose box is a little larger so a small
// eye or button is easy to hit.
QSizeF halfBox(const QString& kind) {
  if (kind == "coal") return {12, 12};
  const auto [w, h] = SnowPiece::size(kind);
  return {w / 2, h / 2};
}

constexpr double kRing = 12;  // points around his balls that still count as him

struct Mound {
  double halfWidth, height;
};

// The mound's hit shape, yard units: the upper half of an ellipse centred at (260, 0),
// lower as its snow is rolled into balls; small settings count as 0.35.
Mound moundShape(double snow, double snowLeft) {
  const double m = snow <= 0.35 ? 0.35 : std::min(snow, 1.0);
  return {500 * m / 2 - 8, (0.25 * m + 0.75) * ((0.38 * snowLeft + 0.62) * 105)};
}

// Horizontal strips 2 points high covering the upper (or whole) part of an ellipse, in
// y-down points of a panel `height` high; the centre is given in y-up view points.
void addEllipse(std::vector<QRect>& out, QPointF centre, double rx, double ry, bool upperOnly, double height) {
  if (rx <= 0 || ry <= 0) return;
  constexpr double step = 2;
  for (double y = upperOnly ? 0 : -ry; y < ry; y += step) {
    // The strip's widest row, so the strips cover the ellipse.
    const double nearest = y < 0 && y + step > 0 ? 0 : std::min(std::abs(y), std::abs(y + step));
    const double half = rx * std::sqrt(std::max(1 - nearest * nearest / (ry * ry), 0.0));
    const double top = height - (centre.y() + y + step);
    out.push_back(QRectF(centre.x() - half, top, 2 * half, step).toAlignedRect());
  }
}

}  // namespace

const SnowPiece* SnowmanView::pieceUnder(QPointF p) const {
  for (auto it = model_.pieces.rbegin(); it != model_.pieces.rend(); ++it) {
    if (!it->placed) continue;  // the tray is never hit
    const QSizeF half = halfBox(it->kind);
    if (std::abs(p.x() - it->x) <= half.width() && std::abs(p.y() - it->y) <= half.height()) return &*it;
  }
  return nullptr;
}

const SnowBall* SnowmanView::ballUnder(QPointF p) const {
  const SnowBall* best = nullptr;
  // The highest ball wins; on equal heights the first in the model.
  for (const auto& b : model_.balls)
    if (std::hypot(p.x() - b.x, p.y() - b.y) <= b.radius && (!best || b.y > best->y)) best = &b;
  return best;
}

bool SnowmanView::nearHim(QPointF p) const {
  const double u = SnowmanLayout(store_.snowmanScale()).scale;
  return std::any_of(model_.balls.begin(), model_.balls.end(),
                     [&](const SnowBall& b) { return std::hypot(p.x() - b.x, p.y() - b.y) <= b.radius + kRing / u; });
}

bool SnowmanView::onMound(QPointF p) const {
  if (p.y() < 0) return false;
  const Mound m = moundShape(store_.snowmanSnow(), model_.snowLeft());
  const double dx = (p.x() - 260) / (m.halfWidth > 1 ? m.halfWidth : 1);
  const double dy = p.y() / (m.height > 1 ? m.height : 1);
  return dx * dx + dy * dy <= 1;
}

std::optional<bool> SnowmanView::under(QPointF p) const {
  if (pieceUnder(p) || ballUnder(p) || nearHim(p)) return true;
  if (store_.snowmanMound() && onMound(p)) return false;
  return std::nullopt;
}

bool SnowmanView::mouseDown(QPointF viewPoint) {
  if (building_) return false;
  const auto onHim = under(SnowmanLayout(store_.snowmanScale()).toYard(viewPoint));
  if (!onHim) return false;
  if (const auto w = window_.lock()) press_ = Press{Clock::media(), w->frame().topLeft(), viewPoint, *onHim};
  return true;
}

std::vector<QRect> SnowmanView::inputRegion() const {
  const SnowmanLayout L(store_.snowmanScale());
  const double s = L.scale, height = root_->bounds().height();
  std::vector<QRect> region;
  for (const auto& b : model_.balls)
    addEllipse(region, L.toView({b.x, b.y}), b.radius * s + kRing, b.radius * s + kRing, false, height);
  for (const auto& piece : model_.pieces) {
    if (!piece.placed) continue;
    const QSizeF half = halfBox(piece.kind) * s;
    const QPointF c = L.toView({piece.x, piece.y});
    region.push_back(QRectF(c.x() - half.width(), height - c.y() - half.height(), 2 * half.width(), 2 * half.height())
                         .toAlignedRect());
  }
  if (store_.snowmanMound()) {
    const Mound m = moundShape(store_.snowmanSnow(), model_.snowLeft());
    addEllipse(region, L.toView({260, 0}), m.halfWidth * s, m.height * s, true, height);
  }
  return region;
}

// The panel takes clicks only over what the tests above count; elsewhere they reach the
// windows behind him even at the moment the pointer tick lets the panel take the mouse.
void SnowmanView::updateInputRegion() {
  const auto w = window_.lock();
  if (!w || building_) return;
  std::vector<QRect> region = inputRegion();
  if (shownRegion_ == region) return;
  shownRegion_ = region;
  w->window().setInputRegion(std::move(region));
}

}  // namespace bk
