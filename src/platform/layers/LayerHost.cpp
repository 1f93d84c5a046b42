#include "platform/layers/LayerHost.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/Clock.h"
#include "platform/layers/LayerRenderer.h"
#include "platform/layers/ReplicatorLayer.h"

namespace bk {

namespace {

long long area(const QRect& r) { return r.isEmpty() ? 0 : static_cast<long long>(r.width()) * r.height(); }

// Whether the animation's value may differ between the layer times `from` and `to`:
// before its begin and after its end it holds still (or has no effect).
bool movesBetween(const Animation& a, double from, double to) {
  if (std::isnan(from)) return true;
  const double lo = std::min(from, to), hi = std::max(from, to);
  return hi >= a.beginTime && lo < a.beginTime + a.activeDuration();
}

}  // namespace

LayerHost::LayerHost(QSizeF size, double scale) { setSize(size, scale); }

LayerHost::~LayerHost() {
  if (root_ && root_->host_ == this) root_->host_ = nullptr;
}

void LayerHost::setRootLayer(std::shared_ptr<Layer> root) {
  if (root_ && root_->host_ == this) root_->host_ = nullptr;
  root_ = std::move(root);
  if (root_) root_->host_ = this;
  fullRepaint_ = true;
}

void LayerHost::setSize(QSizeF size, double scale) {
  size_ = size;
  scale_ = scale > 0 ? scale : 1;
  const QSize px(std::max(1, int(std::ceil(size.width() * scale_))), std::max(1, int(std::ceil(size.height() * scale_))));
  if (image_.size() != px) image_ = QImage(px, QImage::Format_ARGB32_Premultiplied);
  image_.fill(Qt::transparent);
  fullRepaint_ = true;
}

Transform3D LayerHost::deviceTransform() const {
  return Transform3D::scale(scale_, -scale_) * Transform3D::translation(0, size_.height() * scale_);
}

bool LayerHost::needsUpdate() const {
  if (fullRepaint_ || isAnimating() || (root_ && root_->subtreeVersion_ != seenSubtree_)) return true;
  return activity_.nextStart && Clock::media() >= *activity_.nextStart;
}

void LayerHost::treeChanged() {
  if (notified_) return;
  notified_ = true;
  if (onChange_) onChange_();
}

void LayerHost::damage(const QRectF& r) {
  if (r.isEmpty()) return;
  const QRect px = r.toAlignedRect().adjusted(-1, -1, 1, 1).intersected(image_.rect());
  if (!px.isEmpty()) damage_.push_back(px);
}

void LayerHost::noteAnimations(const Layer& l, double t, double rate) {
  if (rate == 0) return;  // a paused subtree holds still
  if (l.isLive()) activity_.moving = true;
  for (const auto& e : l.animations_) {
    const Animation& a = *e.animation;
    const double end = a.beginTime + a.activeDuration();
    if (t < a.beginTime) {
      if (rate < 0) {
        activity_.moving = true;
        continue;
      }
      const double at = now_ + (a.beginTime - t) / rate;
      activity_.nextStart = activity_.nextStart ? std::min(*activity_.nextStart, at) : at;
    } else if (t < end || rate < 0) {
      (std::isinf(end) ? activity_.repeating : activity_.moving) = true;
    }
  }
}

LayerHost::Collected LayerHost::collect(const Layer& l, const Transform3D& parentWorld, double parentTime, double rate,
                                        bool record) {
  LayerRenderer& r = *renderer_;
  const double t = LayerRenderer::layerTime(l, parentTime);
  rate *= l.speed_;
  const Layer& p = r.presentation(l, t);
  // A layer needs drawing again when its model changed, or time moved it: a running
  // animation, or live particles.
  bool self = l.version_ != l.seenVersion_;
  if (!self && t != l.seenTime_) {
    self = l.isLive() && rate != 0;
    for (const auto& e : l.animations_)
      if (self || (self = movesBetween(*e.animation, l.seenTime_, t))) break;
  }
  noteAnimations(l, t, rate);
  Collected out;
  out.blends = p.compositingFilter_ != BlendMode::Normal;
  if (!p.hidden_) {
    const Transform3D w = p.transformToSuperlayer() * parentWorld;
    out.rect = LayerRenderer::mapRect(w, r.ownExtent(l, p));
    const QRectF clip = p.masksToBounds_ ? LayerRenderer::mapRect(w, p.bounds_) : QRectF();
    const Transform3D cw = LayerRenderer::childParentWorld(l, p, w);
    auto* rep = dynamic_cast<const ReplicatorLayer*>(&l);
    bool inner = false;
    if (rep) {
      // Copies share their layers, so any change inside repaints every copy.
      const auto& rp = static_cast<const ReplicatorLayer&>(p);
      for (int k = 0; k < rp.instanceCount(); ++k) {
        const Transform3D iw = rp.instanceMatrix(k) * cw;
        for (auto& c : l.sublayers_) {
          const Collected cc = collect(*c, iw, t - k * rp.instanceDelay(), rate, false);
          out.rect = out.rect.united(clip.isNull() ? cc.rect : cc.rect.intersected(clip));
          inner |= cc.changed;
          out.blends |= cc.blends;
        }
      }
      self |= inner;
    } else {
      for (auto& c : l.sublayers_) {
        const Collected cc = collect(*c, cw, t, rate, record);
        out.rect = out.rect.united(clip.isNull() ? cc.rect : cc.rect.intersected(clip));
        inner |= cc.changed;
        out.blends |= cc.blends;
        if (!record) self |= cc.changed;
      }
    }
    if (l.mask_) {
      const Collected m = collect(*l.mask_, w, t, rate, false);
      out.rect = out.rect.intersected(m.rect);
      self |= m.changed;
    }
    out.changed = self || inner;
  } else {
    out.changed = self;
  }
  if (record && self) {
    damage(l.lastDeviceRect_);
    damage(out.rect);
  }
  Layer& m = const_cast<Layer&>(l);
  m.lastDeviceRect_ = out.rect;
  m.seenVersion_ = l.version_;
  m.seenTime_ = t;
  m.blendsBelow_ = out.blends;
  if (out.changed) m.stillSince_ = frame_;
  return out;
}

std::vector<QRect> LayerHost::mergeDamage(std::vector<QRect> rects, size_t most) {
  std::erase_if(rects, [](const QRect& r) { return r.isEmpty(); });
  // Very many areas are first gathered by where they lie, so the pairing below stays cheap.
  if (rects.size() > 128) {
    QRect all;
    for (const QRect& r : rects) all = all.united(r);
    std::map<int, QRect> cells;
    for (const QRect& r : rects) {
      const int cx = int(std::min(7LL, 8LL * (r.center().x() - all.left()) / std::max(1, all.width())));
      const int cy = int(std::min(7LL, 8LL * (r.center().y() - all.top()) / std::max(1, all.height())));
      QRect& c = cells[cy * 8 + cx];
      c = c.united(r);
    }
    rects.clear();
    for (auto& [k, r] : cells) rects.push_back(r);
  }
  // Fold pairs whose union wastes least, until none would come free and there are few enough.
  for (;;) {
    long long best = -1;
    size_t bi = 0, bj = 0;
    for (size_t i = 0; i < rects.size(); ++i)
      for (size_t j = i + 1; j < rects.size(); ++j) {
        const long long waste = area(rects[i].united(rects[j])) - area(rects[i]) - area(rects[j]) +
                                area(rects[i].intersected(rects[j]));
        if (best < 0 || waste < best) best = waste, bi = i, bj = j;
      }
    if (best < 0 || (best > 0 && rects.size() <= most)) break;
    rects[bi] = rects[bi].united(rects[bj]);
    rects.erase(rects.begin() + long(bj));
  }
  return rects;
}

QRegion LayerHost::update(double mediaTime) {
  const double t = mediaTime < 0 ? Clock::media() : mediaTime;
  now_ = t;
  ++frame_;
  notified_ = false;
  LayerRenderer renderer(false, t);
  renderer_ = &renderer;
  damage_.clear();
  activity_ = {};
  const Transform3D device = deviceTransform();
  if (root_) {
    collect(*root_, device, t, 1.0, true);
    seenSubtree_ = root_->subtreeVersion_;
  }
  renderer_ = nullptr;
  if (fullRepaint_) {
    damage_.assign(1, image_.rect());
    fullRepaint_ = false;
  }
  lastPaintedArea_ = 0;
  if (damage_.empty()) return {};
  QRegion region;
  for (const QRect& r : mergeDamage(std::move(damage_))) {
    region += r;
    lastPaintedArea_ += area(r);
  }
  damage_.clear();
  QPainter q(&image_);
  q.setClipRegion(region);
  q.setCompositionMode(QPainter::CompositionMode_Source);
  for (const QRect& r : region) q.fillRect(r, Qt::transparent);
  q.setCompositionMode(QPainter::CompositionMode_SourceOver);
  if (root_) {
    renderer.setDeviceRegion(region, image_.rect(), frame_);
    renderer.draw(q, *root_, device, t);
  }
  return region;
}

}  // namespace bk
