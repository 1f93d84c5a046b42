/*
 * Fades decoration layers around the pointer with a radial gradient mask. add() and setMode()
 * start or stop a Pacer through restart(); its step drops dead entries, gives each visible panel
 * near the pointer a mask that follows it, and strips the mask from the others. Each step then
 * reports whether the pointer moved near a panel, which sets the pace of the next ones.
 */
#include "runtime/SeeThrough.h"

#include <cmath>

#include "platform/Events.h"
#include "platform/layers/GradientLayer.h"
#include "platform/layers/Transaction.h"
#include "runtime/DecorationPanel.h"
#include "runtime/Pacer.h"

namespace bk {
namespace {
bool inside(const QRectF& r, double margin, QPointF p) {
  return p.x() >= r.left() - margin && p.x() <= r.right() + margin && p.y() >= r.top() - margin &&
         p.y() <= r.bottom() + margin;
}
}  // namespace

SeeThrough& SeeThrough::shared() {
  static SeeThrough* s = new SeeThrough();  // lives for the process
  return *s;
}

SeeThrough::SeeThrough() = default;

void SeeThrough::add(const std::shared_ptr<Layer>& layer, const std::shared_ptr<DecorationPanel>& panel) {
  entries_.push_back({panel, layer});
  restart();
}

void SeeThrough::setMode(SeeThroughMode mode) {
  if (mode == mode_) return;
  mode_ = mode;
  for (Entry& e : entries_) removeMask(e);  // new masks take the new mode's colour
  restart();
}

void SeeThrough::removeMask(Entry& e) {
  if (!e.mask) return;
  // Only a mask that is still this entry's own is taken off, so one set on the layer in the
  // meantime stays.
  if (auto layer = e.layer.lock(); layer && layer->mask() == e.mask) layer->setMask(nullptr);
  e.mask.reset();
  // Without this reset, a new mask made at the same pointer position would be left unplaced.
  e.at = {-1, -1};
}

void SeeThrough::restart() {
  // Steps run at 1/60 s while the pointer stirs near a panel and every 0.1 s at rest, with 0.4 s
  // of grace before slowing down.
  if (!ticker_) ticker_ = std::make_unique<Pacer>([this](Timer& t) { step(t); }, 1.0 / 60, 0.1, 0.4);
  if (mode_ != SeeThroughMode::off && !entries_.empty())
    ticker_->start();
  else
    ticker_->stop();
}

void SeeThrough::step(Timer&) {
  std::erase_if(entries_, [](const Entry& e) { return e.panel.expired() || e.layer.expired(); });
  if (mode_ == SeeThroughMode::off || entries_.empty()) {
    ticker_->stop();
    return;
  }
  const QPointF p = Events::shared().pointer();
  const bool moved = p != lastPointer_;
  lastPointer_ = p;
  bool near = false;
  Transaction::withoutActions([&] {
    for (Entry& e : entries_) {
      auto panel = e.panel.lock();
      auto layer = e.layer.lock();
      if (!panel || !layer || !panel->isVisible() || panel->alpha() <= 0.01) {
        removeMask(e);
        continue;
      }
      const QRectF f = panel->frame();
      // This reach is wider than the mask's 86 points, so the steps can already be quick before a
      // mask is needed.
      if (inside(f, 258, p)) near = true;
      if (!inside(f, 86, p)) {
        removeMask(e);
        continue;
      }
      // The square of side 2R centred on the pointer covers the whole panel wherever
      // within 86 points the pointer is.
      const double r = std::ceil(std::hypot(f.width(), f.height()) + 172);
      if (!e.mask) {
        // Fading gives an alpha of 71 out of 255, clearing gives 0. The colour is fixed when the
        // mask is made, which is why setMode() discards existing masks.
        const QColor c(0, 0, 0, mode_ == SeeThroughMode::clear ? 0 : qRound(0.28 * 255));
        e.mask = GradientLayer::make();
        e.mask->setType(GradientType::Radial);
        e.mask->setStartPoint({0.5, 0.5});
        e.mask->setEndPoint({1, 1});
        e.mask->setColors({c, c, Qt::black, Qt::black});
        e.reach = 0;
        layer->setMask(e.mask);
      }
      if (e.reach != r) {
        e.reach = r;
        e.mask->setBounds(QRectF(0, 0, 2 * r, 2 * r));
        // A 300 by 400 panel has a diagonal of 500, so r is 672 and the inner stops fall near
        // 0.039 and 0.128: constant up to 26 points, then rising to opaque at 86.
        e.mask->setLocations({0, 26 / r, 86 / r, 1});
      }
      // The mask is placed relative to the panel's corner, so it also moves when the panel does
      // under a still pointer.
      const QPointF pos(p.x() - f.left(), p.y() - f.top());
      if (e.at != pos) {
        e.at = pos;
        e.mask->setPosition(pos);
      }
    }
  });
  ticker_->note(moved && near);
}

}  // namespace bk
