// The pane: its layers, the corner and edge frost by amount, and the melt hole that
// follows the pointer.
#include "windows/FrostPane.h"

#include <cmath>

#include "platform/Events.h"
#include "platform/layers/Layer.h"
#include "platform/layers/ReplicatorLayer.h"
#include "platform/layers/Transaction.h"
#include "runtime/Art.h"
#include "runtime/DecorationPanel.h"
#include "store/AdventStore.h"

namespace bk {

namespace {
constexpr double kHole = 190, kReach = 95;

std::shared_ptr<Layer> picture(const char* name) {
  auto layer = Layer::make();
  if (const auto art = Art::picture(name)) layer->setContents(*art);
  layer->setContentsGravity(ContentsGravity::Resize);
  return layer;
}
}  // namespace

FrostController::Pane::Pane()
    : root(Layer::make()),
      frost(Layer::make()),
      melt(Layer::make()),
      hole(picture("frost_hole")),
      fog(Layer::make()),
      fogHolder(Layer::make()),
      fogMask(Layer::make()),
      fogFill(Layer::make()),
      growth(Layer::make()),
      cover(Layer::make()) {
  panel = DecorationPanel::make(QRectF(0, 0, 40, 40), true, 0);
  panel->staysWherePut = true;
  root->setMasksToBounds(true);
  root->setCornerRadius(10);
  if (const auto art = Art::image("frost_full")) fogFill->setBackgroundPattern(*art, QSizeF(256, 256));
  cover->setBackgroundColor(Qt::black);
  growth->addSublayer(cover);
  fogFill->setMask(growth);
  fog->addSublayer(fogFill);
  fog->setOpacity(0);
  fogMask->setContentsGravity(ContentsGravity::Resize);
  fog->setMask(fogMask);
  fogHolder->addSublayer(fog);
  root->addSublayer(fogHolder);
  root->addSublayer(frost);
  for (std::size_t i = 0; i < 4; ++i) {
    strips[i] = Layer::make();
    strips[i]->setMasksToBounds(true);
    strips[i]->setAnchorPoint(QPointF(0.5, 1));
    runs[i] = ReplicatorLayer::make();
    tiles[i] = picture("frost_edge");
    runs[i]->addSublayer(tiles[i]);
    strips[i]->addSublayer(runs[i]);
    frost->addSublayer(strips[i]);
  }
  for (auto& corner : corners) {
    corner = picture("frost_corner");
    corner->setAnchorPoint(QPointF(0, 1));
    frost->addSublayer(corner);
  }
  for (auto& solid : solids) {
    solid = Layer::make();
    solid->setBackgroundColor(Qt::black);
    melt->addSublayer(solid);
  }
  melt->addSublayer(hole);
  frost->setMask(melt);
  // The fog's growth and fades are finite animations; 20 frames a second carries them.
  panel->setContentLayer(root, 1.0 / 20);
}

void FrostController::layout(Pane& p, const QRectF& r) {
  p.meltDrawn = false;
  p.window = r;
  if (p.panel->frame() != r) p.panel->setFrame(r);
  const double w = r.width(), h = r.height();
  const FrostAmount amount = store_.frostAmount();
  const double cap = amount == FrostAmount::light ? 130 : amount == FrostAmount::medium ? 170 : 220;
  const double t = amount == FrostAmount::light ? 0 : amount == FrostAmount::medium ? 30 : 48;
  const double c = std::min({0.42 * w, 0.42 * h, cap});
  Transaction::withoutActions([&] {
    const QRectF bounds(0, 0, w, h);
    p.root->setFrame(bounds);
    p.frost->setFrame(bounds);
    p.melt->setFrame(bounds);
    const std::array<QPointF, 4> cornerAt{QPointF(0, h), QPointF(w, h), QPointF(0, 0), QPointF(w, 0)};
    const std::array<QPointF, 4> mirror{QPointF(1, 1), QPointF(-1, 1), QPointF(1, -1), QPointF(-1, -1)};
    for (std::size_t i = 0; i < 4; ++i) {
      const double s = i == 0 ? 0.6 * c : c;
      p.corners[i]->setTransform(Transform3D::identity());
      p.corners[i]->setBounds(QRectF(0, 0, s, s));
      p.corners[i]->setPosition(cornerAt[i]);
      p.corners[i]->setTransform(Transform3D::scale(mirror[i].x(), mirror[i].y()));
    }
    const std::array<QPointF, 4> edgeAt{QPointF(w / 2, h), QPointF(w / 2, 0), QPointF(0, h / 2), QPointF(w, h / 2)};
    const std::array<double, 4> turn{0, M_PI, M_PI / 2, -M_PI / 2};
    const double L = std::max(1.0, t) * 256 / 72;
    for (std::size_t j = 0; j < 4; ++j) {
      const double length = j < 2 ? w : h;
      p.strips[j]->setHidden(amount == FrostAmount::light);
      p.strips[j]->setTransform(Transform3D::identity());
      p.strips[j]->setBounds(QRectF(0, 0, length, t));
      p.strips[j]->setPosition(edgeAt[j]);
      p.strips[j]->setTransform(Transform3D::rotation(turn[j], 0, 0, 1));
      p.runs[j]->setFrame(QRectF(0, 0, length, t));
      p.tiles[j]->setFrame(QRectF(0, 0, L, t));
      p.runs[j]->setInstanceCount(static_cast<int>(std::ceil(length / L)) + 1);
      p.runs[j]->setInstanceTransform(Transform3D::translation(L, 0));
    }
  });
  melt(p, std::nullopt);
  if (!fogged_) return;
  const double wipedWidth = p.wiped ? p.wiped->width() : 0;
  if (std::abs(wipedWidth - std::ceil(w / 2)) > 1) {
    fogOver(p, false);
    return;
  }
  Transaction::withoutActions([&] {
    const QRectF bounds = p.root->bounds();
    for (const auto& l : {p.fogHolder, p.fog, p.fogMask, p.fogFill, p.growth, p.cover}) l->setFrame(bounds);
  });
}

void FrostController::meltUnderPointer() {
  const QPointF at = pointer_;
  const bool melts = store_.frostMelts();
  for (auto& [n, pane] : panes_) {
    const QRectF frame = pane->panel->frame();
    if (melts && frame.adjusted(-kReach, -kReach, kReach, kReach).contains(at))
      melt(*pane, at - frame.topLeft());
    else
      melt(*pane, std::nullopt);
  }
}

void FrostController::melt(Pane& p, std::optional<QPointF> q) {
  if (p.meltDrawn && q == p.meltedAt) return;
  p.meltDrawn = true;
  p.meltedAt = q;
  const double w = p.root->bounds().width(), h = p.root->bounds().height();
  Transaction::withoutActions([&] {
    if (q) {
      const QRectF H(q->x() - kReach, q->y() - kReach, kHole, kHole);
      p.hole->setFrame(H);
      p.solids[0]->setFrame(QRectF(-10, -10, H.left() + 10, h + 20));
      p.solids[1]->setFrame(QRectF(H.right(), -10, w - H.right() + 10, h + 20));
      p.solids[2]->setFrame(QRectF(H.left(), -10, kHole, H.top() + 10));
      p.solids[3]->setFrame(QRectF(H.left(), H.bottom(), kHole, h - H.bottom() + 10));
    } else {
      p.solids[0]->setFrame(QRectF(0, 0, w, h));
      for (std::size_t i = 1; i < 4; ++i) p.solids[i]->setFrame(QRectF());
      p.hole->setFrame(QRectF());
    }
  });
}

}  // namespace bk
