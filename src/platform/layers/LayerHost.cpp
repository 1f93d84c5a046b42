#include "platform/layers/LayerHost.h"

#include <cmath>

#include "platform/Clock.h"
#include "platform/layers/LayerRenderer.h"
#include "platform/layers/ReplicatorLayer.h"

namespace bk {

LayerHost::LayerHost(QSizeF size, double scale) { setSize(size, scale); }

void LayerHost::setRootLayer(std::shared_ptr<Layer> root) {
  root_ = std::move(root);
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
  return fullRepaint_ || animating_ || (root_ && root_->subtreeVersion_ != seenSubtree_);
}

void LayerHost::damage(const QRectF& r) {
  if (r.isEmpty()) return;
  const QRect px = r.toAlignedRect().adjusted(-1, -1, 1, 1).intersected(image_.rect());
  if (!px.isEmpty()) damage_.push_back(px);
}

LayerHost::Collected LayerHost::collect(const Layer& l, const Transform3D& parentWorld, double parentTime, bool record) {
  LayerRenderer& r = *renderer_;
  const double t = LayerRenderer::layerTime(l, parentTime);
  const Layer& p = r.presentation(l, t);
  bool self = l.version_ != l.seenVersion_ || !l.animations_.empty() || l.isLive();
  if (!l.animations_.empty() || l.isLive()) animating_ = true;
  Collected out;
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
          const Collected cc = collect(*c, iw, t - k * rp.instanceDelay(), false);
          out.rect = out.rect.united(clip.isNull() ? cc.rect : cc.rect.intersected(clip));
          inner |= cc.changed;
        }
      }
      self |= inner;
    } else {
      for (auto& c : l.sublayers_) {
        const Collected cc = collect(*c, cw, t, record);
        out.rect = out.rect.united(clip.isNull() ? cc.rect : cc.rect.intersected(clip));
        inner |= cc.changed;
        if (!record) self |= cc.changed;
      }
    }
    if (l.mask_) {
      const Collected m = collect(*l.mask_, w, t, false);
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
  return out;
}

QRegion LayerHost::update(double mediaTime) {
  const double t = mediaTime < 0 ? Clock::media() : mediaTime;
  LayerRenderer renderer(false, t);
  renderer_ = &renderer;
  damage_.clear();
  animating_ = false;
  const Transform3D device = deviceTransform();
  if (root_) {
    collect(*root_, device, t, true);
    seenSubtree_ = root_->subtreeVersion_;
  }
  renderer_ = nullptr;
  if (fullRepaint_) {
    damage_.assign(1, image_.rect());
    fullRepaint_ = false;
  }
  if (damage_.empty()) return {};
  // Many small areas cost more to clip than one that holds them.
  QRegion region;
  if (damage_.size() > 24) {
    QRect all;
    for (auto& d : damage_) all = all.united(d);
    region = all;
  } else {
    for (auto& d : damage_) region += d;
  }
  QPainter q(&image_);
  q.setClipRegion(region);
  q.setCompositionMode(QPainter::CompositionMode_Source);
  q.fillRect(region.boundingRect(), Qt::transparent);
  q.setCompositionMode(QPainter::CompositionMode_SourceOver);
  if (root_) {
    renderer.setDeviceClip(region.boundingRect());
    renderer.draw(q, *root_, device, t);
  }
  return region;
}

}  // namespace bk
