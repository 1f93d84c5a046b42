#include "platform/layers/LayerRenderer.h"

#include <algorithm>
#include <memory>

#include "platform/OneThreadPaint.h"
#include "platform/layers/BlendOver.h"
#include "platform/layers/GradientLayer.h"
#include "platform/layers/LayerCache.h"
#include "platform/layers/LayerRendererDetail.h"
#include "platform/layers/ReplicatorLayer.h"

namespace bk {

using namespace detail;

// A subtree that stayed still for two frames and is drawn again a second time, still and in
// place, is drawn once, whole, into a bitmap at the host's pixels and composited from then on,
// while it stays still and in place.
bool LayerRenderer::drawFromDeviceCache(QPainter& q, const Layer& l, const Layer& p, const Transform3D& w, double t,
                                        double alpha) {
  // A lone rounded fill (a star, a dot) costs the rasteriser a curve each frame; its bitmap a copy.
  const bool dot = l.sublayers_.empty() && p.contents_.isNull() && !l.drawsContent() && !l.isLive() &&
                   p.backgroundColor_.alpha() > 0 && p.pattern_.isNull() && p.cornerRadius_ > 0 && p.borderWidth_ <= 0;
  // A lone axial gradient fills at a table look-up a pixel, what compositing its bitmap
  // costs, so it keeps none (a sky's night is as large as the sky).
  // (Its type looked up last: this runs for every layer drawn in every area of a frame.)
  const bool fill = l.sublayers_.empty() && !l.mask_ && p.contents_.isNull() && p.backgroundColor_.alpha() == 0 &&
                    p.pattern_.isNull() && p.cornerRadius_ <= 0 && p.borderWidth_ <= 0 && p.shadowOpacity_ <= 0 &&
                    p.filters_.empty() && [&] {
                      const auto* gradient = dynamic_cast<const GradientLayer*>(&p);
                      return gradient && gradient->type() == GradientType::Axial;
                    }();
  const bool shadowed = p.shadowOpacity_ > 0 && p.shadowColor_.alpha() > 0;
  // A bare holder of one layer (a photo turning on its peg) would keep the same pixels as
  // that layer's own bitmap: it leaves the bitmap to that layer, fading too when that layer
  // is rasterized (laid as its one bitmap at the holder's opacity).
  const bool holder = l.sublayers_.size() == 1 && !l.mask_ && p.contents_.isNull() && !l.drawsContent() &&
                      p.backgroundColor_.alpha() == 0 && p.borderWidth_ <= 0 && !shadowed && p.filters_.empty() &&
                      !p.masksToBounds_ && !p.shouldRasterize_ &&
                      (p.opacity_ >= 1 || l.sublayers_.front()->shouldRasterize_) &&
                      p.compositingFilter_ == BlendMode::Normal && !l.drawsSublayersInContent() &&
                      !dynamic_cast<const ReplicatorLayer*>(&l);
  const bool plain = laidPlainly(l, p);
  const bool picture = dot || (l.sublayers_.empty() && !p.contents_.isNull() && !l.drawsContent() &&
                               p.backgroundColor_.alpha() == 0 && p.pattern_.isNull() && p.borderWidth_ <= 0);
  // A lone picture laid at its own size on whole pixels is composited from its own pixels as
  // cheaply as from a bitmap of it, which would hold them twice. (Worked out last: this runs
  // for every layer drawn in every area of a frame.)
  const bool worth =
      !fill && !holder &&
      (dot || !l.sublayers_.empty() || !p.contents_.isNull() || l.drawsContent() || shadowed || !p.filters_.empty() ||
       l.mask_) &&
      !(picture && !dot && plain && !p.masksToBounds_ && !l.isLive() && clipped_ == 0 && placeContents(p, w).asItIs);
  const bool fades = keepsFading(l, p, plain, picture);
  const std::uint64_t since = fades ? l.lookSince_ : l.stillSince_;
  const double baked = fades ? 1.0 : alpha;
  // A group fading as one, drawn whole this frame, is drawn offscreen whole anyway: its bitmap
  // costs no more, and the frames after only lay it at their opacity, from the first frame
  // its look holds.
  const bool wholeGroup = fades && worth && fadesAsGroup(l, p) && clip_.contains(keptRect(l));
  if (!worth || l.blendsBelow_ || frame_ < since + (wholeGroup ? 1 : 2)) {
    if (l.cache_) l.cache_->still.drop();
    return false;
  }
  StillBitmap& still = cacheOf(l).still;
  if (!still.holds(since, w, baked)) {
    if (!still.wanted(since, w, baked, frame_, wholeGroup)) return false;
    const QRect r = keptRect(l);
    if (r.isEmpty() || double(r.width()) * r.height() > 4096.0 * 4096.0) return false;
    if (p.shouldRasterize_ && w.toQTransform().type() >= QTransform::TxRotate) {
      // Drawn straight, a turned layer kept as a bitmap of its own costs one turned draw of
      // that bitmap over the area asked for, what making this one would cost over the whole
      // of it: made once redraws at this turn have covered as much (a photo turning a step at
      // a time is redrawn in slivers under twinkling lights, and steps again before that).
      const QRect drawn = clip_ & r;
      if (!still.spent(double(drawn.width()) * drawn.height(), double(r.width()) * r.height())) return false;
    }
    still.begin(r, since, w, baked);
    drawIntoDevice(still, l, p, w, t, baked, QRect(QPoint(0, 0), r.size()));
  }
  blit(q, still.rect().topLeft(), still.image(), alpha / baked);
  return true;
}

bool LayerRenderer::laidPlainly(const Layer& l, const Layer& p) {
  return !l.mask_ && p.shadowOpacity_ <= 0 && p.filters_.empty() && !p.shouldRasterize_ &&
         p.compositingFilter_ == BlendMode::Normal;
}

bool LayerRenderer::keepsFading(const Layer& l, const Layer& p, bool plain, bool picture) {
  return plain && (picture || (!l.sublayers_.empty() && p.allowsGroupOpacity_)) &&
         std::none_of(l.animations_.begin(), l.animations_.end(),
                      [](const auto& e) { return dynamic_cast<const Transition*>(e.animation.get()) != nullptr; });
}

QRect LayerRenderer::keptRect(const Layer& l) const {
  return l.lastDeviceRect_.toAlignedRect().adjusted(-1, -1, 1, 1).intersected(hostRect_);
}

void LayerRenderer::drawIntoDevice(StillBitmap& still, const Layer& l, const Layer& p, const Transform3D& w, double t,
                                   double baked, const QRect& band) {
  paintInOneThread(band.height(), [&] {
    QPainter g(&still.image());
    g.setCompositionMode(QPainter::CompositionMode_Source);
    g.fillRect(band, Qt::transparent);
    g.setCompositionMode(QPainter::CompositionMode_SourceOver);
    g.setRenderHint(QPainter::Antialiasing);
    g.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect savedClip = clip_;
    const QPainter* savedHost = host_;
    clip_ = band;
    // A band is clipped as the host's painter is to an area: what draws straight onto the
    // bitmap keeps to clip_.
    if (band.size() != still.image().size()) {
      g.setClipRect(band);
      host_ = &g;
    }
    direct_ = false;
    drawPresented(g, l, p, w * Transform3D::translation(-still.rect().x(), -still.rect().y()), t, baked);
    direct_ = true;
    clip_ = savedClip;
    host_ = savedHost;
  });
  still.drawnTo(band.bottom() + 1);
  // What lies inside is composited from this bitmap once it is whole: its own bitmaps are not needed.
  if (still.whole()) releaseDeviceBelow(l);
}

// A band of rows a call: about a megabyte of the bitmap, a few milliseconds of drawing.
constexpr int kAheadPixels = 1 << 18;

bool LayerRenderer::keepAhead(const Layer& l) {
  const double t = l.drawnTime_;
  const Layer& p = presentation(l, t);
  const Transform3D& w = l.drawnWorld_;
  if (p.hidden_ || p.opacity_ < 1 || l.sublayers_.empty() || l.blendsBelow_ ||
      !keepsFading(l, p, laidPlainly(l, p), false))
    return false;
  const QRect r = keptRect(l);
  if (r.isEmpty() || double(r.width()) * r.height() > 4096.0 * 4096.0) return false;
  StillBitmap& still = cacheOf(l).still;
  if (!still.begun(r, l.lookSince_, w, 1)) still.begin(r, l.lookSince_, w, 1);
  // A blur within reaches across a band's edge: such a subtree is drawn whole at once.
  const auto blurs = [](auto& self, const Layer& x) -> bool {
    if (!x.filters_.empty()) return true;
    if (x.mask_ && self(self, *x.mask_)) return true;
    return std::any_of(x.sublayers_.begin(), x.sublayers_.end(), [&](const auto& c) { return self(self, *c); });
  };
  const int rows = blurs(blurs, l) ? r.height() : std::max(1, kAheadPixels / r.width());
  const int from = still.rows();
  if (from < r.height())
    drawIntoDevice(still, l, p, w, t, 1, QRect(0, from, r.width(), std::min(rows, r.height() - from)));
  return still.whole();
}

// A layer of a run whose own bitmap still holds it as it is now, at the host's pixels, is laid
// from that bitmap into the run's (at `origin` on the host): a run made again after a
// neighbour changed resamples none of its turned or scaled pictures again.
bool LayerRenderer::drawKeptIntoRun(QImage& run, QPoint origin, const Layer& l, const Transform3D& parentWorld,
                                    double t, double opacity) {
  if (!l.cache_ || !l.cache_->still.whole()) return false;
  const StillBitmap& still = l.cache_->still;
  const Layer& p = shown(l, layerTime(l, t));
  if (p.hidden_ || p.opacity_ <= 0.001) return false;
  const double alpha = opacity * std::min(1.0, p.opacity_);
  if (!still.holds(l.stillSince_, p.transformToSuperlayer() * parentWorld, alpha)) return false;
  blendOver(run, still.rect().topLeft() - origin, still.image(), QRect(QPoint(0, 0), run.size()), 1);
  return true;
}

void LayerRenderer::releaseDeviceBelow(const Layer& l) {
  for (const auto& c : l.sublayers_) {
    if (c->cache_) c->cache_->still.drop();
    releaseDeviceBelow(*c);
  }
  if (l.mask_) releaseDeviceBelow(*l.mask_);
}

}  // namespace bk
