#include "platform/layers/LayerRenderer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <deque>
#include <memory>

#include "platform/Clock.h"
#include "platform/OneThreadPaint.h"
#include "platform/layers/Backing.h"
#include "platform/layers/BlendOver.h"
#include "platform/layers/Blur.h"
#include "platform/layers/GradientLayer.h"
#include "platform/layers/LayerCache.h"
#include "platform/layers/ReplicatorLayer.h"
#include "platform/layers/SmoothTurn.h"
#include "platform/layers/SmoothUpscale.h"

namespace bk {

namespace {

QPainter::CompositionMode compositionFor(BlendMode m) {
  switch (m) {
    case BlendMode::Multiply: return QPainter::CompositionMode_Multiply;
    case BlendMode::Screen: return QPainter::CompositionMode_Screen;
    case BlendMode::Plus: return QPainter::CompositionMode_Plus;
    case BlendMode::Overlay: return QPainter::CompositionMode_Overlay;
    case BlendMode::Darken: return QPainter::CompositionMode_Darken;
    case BlendMode::Lighten: return QPainter::CompositionMode_Lighten;
    case BlendMode::Normal: break;
  }
  return QPainter::CompositionMode_SourceOver;
}

double det2(const QTransform& t) { return t.determinant(); }

// Kept bitmaps (still runs, blurs, shadows, rasters) are drawn whole, beyond the frame's
// areas, so their drawings may reach the spans from which Qt's painter slices them across the
// pool: each is made through paintInOneThread with its own height, so one of more than a few
// rows goes to the painting thread even when the frame is painted in the tick.

// Drawing into a bitmap of a layer, where the host's measures of where layers lie do not hold.
struct Indirect {
  explicit Indirect(bool& direct) : direct_(direct), saved_(direct) { direct = false; }
  ~Indirect() { direct_ = saved_; }
  bool& direct_;
  bool saved_;
};

// Pixels y down from the top-left of an image covering `area` (layer space, y up) at `ps`.
Transform3D localToImage(const QRectF& area, double ps) {
  return Transform3D::translation(-area.x(), -area.y() - area.height()) * Transform3D::scale(ps, -ps);
}

}  // namespace

double LayerRenderer::deviceScale(const Transform3D& w) {
  const double sx = std::hypot(w.m11, w.m12), sy = std::hypot(w.m21, w.m22);
  const double s = std::max(sx, sy) / std::max(1e-9, std::abs(w.m44));
  return std::clamp(s, 0.01, 64.0);
}

QRectF LayerRenderer::mapRect(const Transform3D& m, const QRectF& r) {
  if (r.isNull() && r.width() == 0 && r.height() == 0) return {};
  const QPointF c[4] = {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()};
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  for (const auto& p : c) {
    const double w = p.x() * m.m14 + p.y() * m.m24 + m.m44;
    if (w <= 1e-9) return {-1e6, -1e6, 2e6, 2e6};
    const QPointF q = m.map(p);
    x0 = std::min(x0, q.x()), y0 = std::min(y0, q.y()), x1 = std::max(x1, q.x()), y1 = std::max(y1, q.y());
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

QPainterPath LayerRenderer::roundedBounds(const Layer& p) {
  QPainterPath path;
  const QRectF b = p.bounds_;
  const double r = std::min({p.cornerRadius_, b.width() / 2, b.height() / 2});
  if (r <= 0) {
    path.addRect(b);
    return path;
  }
  const unsigned m = p.maskedCorners_;
  const double x0 = b.left(), x1 = b.right(), y0 = b.top(), y1 = b.bottom();  // y0 is the bottom edge (y up)
  const double rBL = (m & MinXMinYCorner) ? r : 0, rBR = (m & MaxXMinYCorner) ? r : 0;
  const double rTL = (m & MinXMaxYCorner) ? r : 0, rTR = (m & MaxXMaxYCorner) ? r : 0;
  path.moveTo(x0 + rBL, y0);
  path.lineTo(x1 - rBR, y0);
  if (rBR > 0) path.arcTo(x1 - 2 * rBR, y0, 2 * rBR, 2 * rBR, 90, -90);
  path.lineTo(x1, y1 - rTR);
  if (rTR > 0) path.arcTo(x1 - 2 * rTR, y1 - 2 * rTR, 2 * rTR, 2 * rTR, 0, -90);
  path.lineTo(x0 + rTL, y1);
  if (rTL > 0) path.arcTo(x0, y1 - 2 * rTL, 2 * rTL, 2 * rTL, 270, -90);
  path.lineTo(x0, y0 + rBL);
  if (rBL > 0) path.arcTo(x0, y0, 2 * rBL, 2 * rBL, 180, -90);
  path.closeSubpath();
  return path;
}

bool LayerRenderer::frontFacingSign(const Transform3D& w) const {
  const double d = det2(w.toQTransform());
  return (d < 0 ? -1 : 1) == frontSign_;
}

LayerRenderer::LayerRenderer(bool modelOnly, double mediaTime) : modelOnly_(modelOnly), mediaTime_(mediaTime) {
  static std::atomic<std::uint64_t> passes{0};
  pass_ = ++passes;
}

void LayerRenderer::restart(double mediaTime) {
  std::deque<Plan> plans = std::move(plans_);
  std::deque<std::vector<const Layer*>> order = std::move(order_);
  *this = LayerRenderer(modelOnly_, mediaTime);
  plans_ = std::move(plans);
  order_ = std::move(order);
}

const Layer& LayerRenderer::presentation(const Layer& l, double t) {
  if (modelOnly_) return l;
  if (l.animations_.empty()) {
    l.prepare(l, t);
    return l;
  }
  if (!l.presentationCache_) {
    l.presentationCache_ = l.makeEmpty();
    l.presentationCache_->isPresentation_ = true;
  } else if (l.presentedPass_ == pass_ && l.presentedTime_ == t && l.presentedVersion_ == l.version_) {
    return *l.presentationCache_;
  }
  l.presentedPass_ = pass_;
  l.presentedTime_ = t;
  l.presentedVersion_ = l.version_;
  Layer& p = *l.presentationCache_;
  l.copyInto(p);
  l.applyAnimations(p, t);
  l.prepare(p, t);
  return p;
}

Transform3D LayerRenderer::childParentWorld(const Layer& parent, const Layer& p, const Transform3D& w) {
  Transform3D m = p.sublayerMatrix();
  if (!parent.preservesDepth()) return m.isIdentity() ? w.flattened() : m * w.flattened();
  return m.isIdentity() ? w : m * w;
}

namespace {
// Buffers behind scratch bitmaps. One frame paints at a time (on whichever thread), so one
// pool serves; a deque never moves a buffer being painted on.
struct ScratchBuffer {
  std::unique_ptr<uchar[]> data;
  size_t bytes = 0;
  std::chrono::steady_clock::time_point used;
};
std::deque<ScratchBuffer>& scratchPool() {
  static std::deque<ScratchBuffer> pool;
  return pool;
}

// The last blur of a still group drawn (see drawKeptBlur); one frame paints at a time.
struct KeptBlur {
  std::uint64_t serial = 0, version = 0;  // the layer's, and its subtree's version
  QTransform placing;  // the sublayers' world, less the layer's whole-pixel position
  BlurPasses passes;
  QRect area;  // device pixels, from the layer's whole-pixel position
  QImage image;
  std::chrono::steady_clock::time_point used;
};
KeptBlur& keptBlur() {
  static KeptBlur kept;
  return kept;
}

bool sameTransform(const QTransform& a, const QTransform& b) {
  const auto close = [](double x, double y) { return std::abs(x - y) < 1e-6; };
  return close(a.m11(), b.m11()) && close(a.m12(), b.m12()) && close(a.m21(), b.m21()) &&
         close(a.m22(), b.m22()) && close(a.dx(), b.dx()) && close(a.dy(), b.dy());
}
}  // namespace

// Exactly the size asked for, over its slot's buffer: the buffer holds the largest area the
// slot was asked for, not the widest request by the tallest.
QImage LayerRenderer::scratch(int slot, QSize size) {
  auto& pool = scratchPool();
  if (pool.size() <= size_t(slot)) pool.resize(size_t(slot) + 1);
  ScratchBuffer& b = pool[size_t(slot)];
  const size_t need = size_t(size.width()) * size_t(size.height()) * 4;
  if (b.bytes < need) {
    b.data.reset();
    b.data = std::make_unique_for_overwrite<uchar[]>(need);
    b.bytes = need;
  }
  b.used = std::chrono::steady_clock::now();
  return QImage(b.data.get(), size.width(), size.height(), size.width() * 4, QImage::Format_ARGB32_Premultiplied);
}

// A blur or a mask drawn now and then (a fog cleared, a window dressed) does not hold its
// bitmap between times.
void LayerRenderer::releaseIdleScratch() {
  const auto stale = std::chrono::steady_clock::now() - std::chrono::seconds(2);
  for (ScratchBuffer& b : scratchPool())
    if (b.data && b.used < stale) {
      b.data.reset();
      b.bytes = 0;
    }
  if (KeptBlur& kept = keptBlur(); !kept.image.isNull() && kept.used < stale) kept = KeptBlur();
}

// Extents ---------------------------------------------------------------------------

QRectF LayerRenderer::ownExtent(const Layer& l, const Layer& p) const {
  const bool shadow = p.shadowOpacity_ > 0 && p.shadowColor_.alpha() > 0;
  // A layer that draws nothing but its content (a path, particles) reaches only as far as
  // that content and its shadow: a rope or a dusting redrawn across a wide panel damages
  // about the rope, not the panel.
  const bool contentOnly = (l.drawsContent() || l.isLive()) && p.contents_.isNull() &&
                           p.backgroundColor_.alpha() == 0 && p.pattern_.isNull() &&
                           (p.borderWidth_ <= 0 || p.borderColor_.alpha() == 0) && !p.masksToBounds_;
  // A group that draws nothing itself reaches only as far as its sublayers: a group laid
  // over a whole panel must not make its still subtree a bitmap of the whole panel.
  const bool drawsNothing = !l.drawsContent() && !l.isLive() && p.contents_.isNull() &&
                            p.backgroundColor_.alpha() == 0 && p.pattern_.isNull() &&
                            (p.borderWidth_ <= 0 || p.borderColor_.alpha() == 0) && !p.masksToBounds_ && !shadow &&
                            p.filters_.empty();
  QRectF r = contentOnly || drawsNothing ? QRectF() : p.bounds_;
  if (l.drawsContent() || l.isLive()) r = r.united(l.contentExtent(p));
  if (shadow) {
    const QRectF shape = p.shadowPath_ ? p.shadowPath_->boundingRect() : r;
    const double e = 3 * p.shadowRadius_ + 1;
    r = r.united(shape.translated(p.shadowOffset_).adjusted(-e, -e, e, e));
  }
  for (auto& f : p.filters_) r.adjust(-3 * f.inputRadius, -3 * f.inputRadius, 3 * f.inputRadius, 3 * f.inputRadius);
  return r;
}

QRectF LayerRenderer::extentIn(const Layer& l, const Layer& p, const Transform3D& w, double t) {
  QRectF r = mapRect(w, ownExtent(l, p));
  if (p.masksToBounds_ || l.sublayers_.empty()) return r;
  const Transform3D cw = childParentWorld(l, p, w);
  auto* rep = dynamic_cast<const ReplicatorLayer*>(&l);
  const int copies = rep ? static_cast<const ReplicatorLayer&>(p).instanceCount() : 1;
  for (int k = 0; k < copies; ++k) {
    const Transform3D iw = rep ? static_cast<const ReplicatorLayer&>(p).instanceMatrix(k) * cw : cw;
    const double ct = rep ? t - k * static_cast<const ReplicatorLayer&>(p).instanceDelay() : t;
    for (auto& c : l.sublayers_) r = r.united(extent(*c, iw, ct));
  }
  return r;
}

QRectF LayerRenderer::extent(const Layer& l, const Transform3D& parentWorld, double parentTime) {
  const double t = layerTime(l, parentTime);
  const Layer& p = shown(l, t);
  if (p.hidden_) return {};
  const Transform3D w = p.transformToSuperlayer() * parentWorld;
  QRectF r = extentIn(l, p, w, t);
  if (l.mask_) r = r.intersected(extent(*l.mask_, w, t));
  return r;
}

bool LayerRenderer::animatingBelow(const Layer& l) const {
  if (!l.animations_.empty() || l.isLive()) return true;
  for (auto& c : l.sublayers_)
    if (animatingBelow(*c)) return true;
  return l.mask_ && animatingBelow(*l.mask_);
}

// Drawing ---------------------------------------------------------------------------

void LayerRenderer::draw(QPainter& q, const Layer& l, const Transform3D& parentWorld, double parentTime) {
  frontSign_ = det2(parentWorld.toQTransform()) < 0 ? -1 : 1;
  q.setRenderHint(QPainter::Antialiasing);
  q.setRenderHint(QPainter::SmoothPixmapTransform);
  drawLayer(q, l, &parentWorld, nullptr, parentTime, 1);
}

void LayerRenderer::drawAt(QPainter& q, const Layer& l, const Transform3D& world, double layerTime) {
  frontSign_ = det2(world.toQTransform()) < 0 ? -1 : 1;
  q.setRenderHint(QPainter::Antialiasing);
  q.setRenderHint(QPainter::SmoothPixmapTransform);
  drawLayer(q, l, nullptr, &world, layerTime, 1);
}

void LayerRenderer::drawArea(QPainter& q, const Layer& l, const Transform3D& parentWorld, double parentTime) {
  uncleared_ = &q;
  host_ = &q;
  draw(q, l, parentWorld, parentTime);
  settle(q);
  host_ = nullptr;
}

void LayerRenderer::settle(QPainter& q) {
  if (&q != uncleared_) return;
  uncleared_ = nullptr;
  if (direct_ && q.device()->devType() == QInternal::Image) {
    clearBacking(*static_cast<QImage*>(q.device()), area_);  // the host's: clear rows take no room
    return;
  }
  q.save();
  q.resetTransform();
  q.setOpacity(1);
  q.setClipRect(area_);  // whatever bounds a layer drawn inside clips to
  q.setCompositionMode(QPainter::CompositionMode_Source);
  q.fillRect(area_, Qt::transparent);
  q.restore();
}

void LayerRenderer::setDeviceRegion(const QRect& area, const QRect& image, std::uint64_t frame) {
  area_ = area;
  clip_ = area;
  hostRect_ = image;
  frame_ = frame;
  direct_ = true;
}

void LayerRenderer::drawLayer(QPainter& q, const Layer& l, const Transform3D* parentWorld, const Transform3D* ownWorld,
                              double parentTime, double opacity) {
  // On the host, whole subtrees away from every changed area are skipped (the host
  // measured where each subtree lies this frame) before anything of them is worked out.
  if (direct_) {
    // Most lie far from the area being drawn: told by comparing floats, before the exact test.
    const QRectF& r = l.lastDeviceRect_;
    if (r.isValid() && !r.adjusted(-2, -2, 2, 2).intersects(QRectF(clip_))) return;
    if (!area_.intersects(r.toAlignedRect().adjusted(-1, -1, 1, 1))) return;
  }
  const double t = ownWorld ? parentTime : layerTime(l, parentTime);
  const Layer& p = shown(l, t);
  if (p.hidden_ || p.opacity_ <= 0.001) return;
  const Transform3D w = ownWorld ? *ownWorld : p.transformToSuperlayer() * *parentWorld;
  if (!p.doubleSided_ && !frontFacingSign(w)) return;
  const double alpha = opacity * std::min(1.0, p.opacity_);
  if (direct_ && drawFromDeviceCache(q, l, p, w, t, alpha)) return;
  drawPresented(q, l, p, w, t, alpha);
}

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
  // that layer's own bitmap: it leaves the bitmap to that layer.
  const bool holder = l.sublayers_.size() == 1 && !l.mask_ && p.contents_.isNull() && !l.drawsContent() &&
                      p.backgroundColor_.alpha() == 0 && p.borderWidth_ <= 0 && !shadowed && p.filters_.empty() &&
                      !p.masksToBounds_ && !p.shouldRasterize_ && p.opacity_ >= 1 &&
                      p.compositingFilter_ == BlendMode::Normal && !l.drawsSublayersInContent() &&
                      !dynamic_cast<const ReplicatorLayer*>(&l);
  const bool worth = !fill && !holder &&
                     (dot || !l.sublayers_.empty() || !p.contents_.isNull() || l.drawsContent() || shadowed ||
                      !p.filters_.empty() || l.mask_);
  // A lone picture that only fades (a twinkling bulb) keeps its bitmap at full strength and
  // is composited at its opacity of the moment. So does a group of layers, which fades as one.
  const bool plain = !l.mask_ && p.shadowOpacity_ <= 0 && p.filters_.empty() && !p.shouldRasterize_ &&
                     p.compositingFilter_ == BlendMode::Normal;
  const bool picture = dot || (l.sublayers_.empty() && !p.contents_.isNull() && !l.drawsContent() &&
                               p.backgroundColor_.alpha() == 0 && p.pattern_.isNull() && p.borderWidth_ <= 0);
  const bool fades = plain && (picture || (!l.sublayers_.empty() && p.allowsGroupOpacity_)) &&
                     std::none_of(l.animations_.begin(), l.animations_.end(), [](const auto& e) {
                       return dynamic_cast<const Transition*>(e.animation.get()) != nullptr;
                     });
  const std::uint64_t since = fades ? l.lookSince_ : l.stillSince_;
  const double baked = fades ? 1.0 : alpha;
  if (!worth || l.blendsBelow_ || frame_ < since + 2) {
    if (l.cache_ && !l.cache_->device.isNull()) l.cache_->device = QImage();
    return false;
  }
  auto& cache = l.cache_ ? *l.cache_ : *(l.cache_ = std::make_unique<Layer::Cache>());
  const bool valid = !cache.device.isNull() && cache.deviceSince == since && cache.deviceWorld == w &&
                     cache.deviceAlpha == baked;
  if (!valid) {
    cache.device = QImage();
    const bool again = cache.wantedSince == since + 1 && cache.wantedWorld == w && cache.wantedAlpha == baked;
    if (!again) {
      cache.wantedSince = since + 1;
      cache.wantedFrame = frame_;
      cache.wantedWorld = w;
      cache.wantedAlpha = baked;
      cache.wantedSpent = 0;
    }
    // Another area of the same frame is not a second redraw.
    if (!again || cache.wantedFrame == frame_) return false;
    const QRect r = l.lastDeviceRect_.toAlignedRect().adjusted(-1, -1, 1, 1).intersected(hostRect_);
    if (r.isEmpty() || double(r.width()) * r.height() > 4096.0 * 4096.0) return false;
    if (p.shouldRasterize_ && w.toQTransform().type() >= QTransform::TxRotate) {
      // Drawn straight, a turned layer kept as a bitmap of its own costs one turned draw of
      // that bitmap over the area asked for, what making this one would cost over the whole
      // of it: made once redraws at this turn have covered as much (a photo turning a step at
      // a time is redrawn in slivers under twinkling lights, and steps again before that).
      const QRect drawn = clip_ & r;
      cache.wantedSpent += double(drawn.width()) * drawn.height();
      if (cache.wantedSpent < double(r.width()) * r.height()) return false;
    }
    cache.device = QImage(r.size(), QImage::Format_ARGB32_Premultiplied);
    cache.device.fill(Qt::transparent);
    paintInOneThread(r.height(), [&] {
      QPainter g(&cache.device);
      g.setRenderHint(QPainter::Antialiasing);
      g.setRenderHint(QPainter::SmoothPixmapTransform);
      const QRect savedClip = clip_;
      clip_ = QRect(QPoint(0, 0), r.size());
      direct_ = false;
      drawPresented(g, l, p, w * Transform3D::translation(-r.x(), -r.y()), t, baked);
      direct_ = true;
      clip_ = savedClip;
    });
    cache.deviceRect = r;
    cache.deviceSince = since;
    cache.deviceWorld = w;
    cache.deviceAlpha = baked;
    // What lies inside is composited from this bitmap now: its own bitmaps are not needed.
    releaseDeviceBelow(l);
  }
  blit(q, cache.deviceRect.topLeft(), cache.device, alpha / baked);
  return true;
}

void LayerRenderer::releaseDeviceBelow(const Layer& l) {
  for (const auto& c : l.sublayers_) {
    if (c->cache_) c->cache_->device = QImage();
    releaseDeviceBelow(*c);
  }
  if (l.mask_) releaseDeviceBelow(*l.mask_);
}

void LayerRenderer::drawPresented(QPainter& q, const Layer& l, const Layer& p, const Transform3D& w, double t,
                                  double alpha) {
  if (p.shouldRasterize_) return drawRasterized(q, l, p, w, t, alpha);

  const bool hasBlur = !p.filters_.empty() && p.filters_.front().inputRadius > 0.05;
  const bool groupOpacity = p.opacity_ < 1 && p.allowsGroupOpacity_ && !l.sublayers_.empty() &&
                            (l.sublayers_.size() > 1 || l.drawsContent() || !p.contents_.isNull() ||
                             p.backgroundColor_.alpha() > 0 || !l.sublayers_.front()->sublayers_.empty());
  const bool blended = p.compositingFilter_ != BlendMode::Normal && !l.sublayers_.empty();
  if (!l.mask_ && !hasBlur && !groupOpacity && !blended) return drawBody(q, l, p, w, t, alpha, true);
  if (hasBlur && direct_ && !l.mask_ && drawKeptBlur(q, l, p, w, t, alpha)) return;

  // Offscreen: draw the subtree into a scratch image in device space, mask and
  // blur it there, then composite it with the layer's opacity.
  QRectF area = extentIn(l, p, w, t);
  if (l.mask_) area = area.intersected(extent(*l.mask_, w, t));
  QRect r = area.toAlignedRect().intersected(clip_);
  if (r.isEmpty()) return;
  const double sigma = hasBlur ? p.filters_.front().inputRadius * deviceScale(w) : 0;
  const Indirect indirect(direct_);
  const int slot = depth_ * 2;
  ++depth_;
  QImage img = scratch(slot, r.size());
  {
    QPainter g(&img);
    g.setCompositionMode(QPainter::CompositionMode_Source);
    g.fillRect(QRect(QPoint(0, 0), r.size()), Qt::transparent);
    g.setCompositionMode(QPainter::CompositionMode_SourceOver);
    g.setRenderHint(QPainter::Antialiasing);
    g.setRenderHint(QPainter::SmoothPixmapTransform);
    const Transform3D shifted = w * Transform3D::translation(-r.x(), -r.y());
    const QRect saved = clip_;
    clip_ = QRect(QPoint(0, 0), r.size());
    drawBody(g, l, p, shifted, t, 1, true);
    if (l.mask_) {
      QImage m = scratch(slot + 1, r.size());
      {
        QPainter mg(&m);
        mg.setCompositionMode(QPainter::CompositionMode_Source);
        mg.fillRect(QRect(QPoint(0, 0), r.size()), Qt::transparent);
        mg.setCompositionMode(QPainter::CompositionMode_SourceOver);
        mg.setRenderHint(QPainter::Antialiasing);
        mg.setRenderHint(QPainter::SmoothPixmapTransform);
        drawLayer(mg, *l.mask_, &shifted, nullptr, t, 1);
      }
      g.setCompositionMode(QPainter::CompositionMode_DestinationIn);
      g.resetTransform();
      g.setOpacity(1);
      g.drawImage(QPoint(0, 0), m, QRect(QPoint(0, 0), r.size()));
    }
    clip_ = saved;
  }
  if (sigma > 0) blurImage(img, r.size(), sigma);
  --depth_;
  settle(q);
  q.save();
  q.resetTransform();
  q.setOpacity(alpha);
  q.setCompositionMode(compositionFor(p.compositingFilter_));
  q.drawImage(r.topLeft(), img, QRect(QPoint(0, 0), r.size()));
  q.restore();
}

// A blurred group whose sublayers stay still while it fades, slides or blurs further (a fog
// clearing away) is drawn and blurred again only when its blur's passes change: they come
// in steps, so most frames composite the blur made for an earlier one. A slide moves the
// blur made, since the blur of a moved drawing is the moved blur.
bool LayerRenderer::drawKeptBlur(QPainter& q, const Layer& l, const Layer& p, const Transform3D& w, double t,
                                 double alpha) {
  const bool drawsItself = l.drawsContent() || l.isLive() || !p.contents_.isNull() ||
                           p.backgroundColor_.alpha() > 0 || !p.pattern_.isNull() ||
                           (p.borderWidth_ > 0 && p.borderColor_.alpha() > 0) ||
                           (p.shadowOpacity_ > 0 && p.shadowColor_.alpha() > 0);
  if (drawsItself || l.sublayers_.empty() || p.shouldRasterize_) return false;
  // Model versions tell a change below whichever host draws it; animations below are not kept.
  for (const auto& c : l.sublayers_)
    if (animatingBelow(*c)) return false;
  const QTransform device = w.toQTransform();
  if (device.type() > QTransform::TxScale) return false;
  const QPoint spot(int(std::floor(device.dx())), int(std::floor(device.dy())));
  const QPointF shift(device.dx() - spot.x(), device.dy() - spot.y());
  const Transform3D placed = w * Transform3D::translation(-shift.x(), -shift.y());
  const Transform3D cw = childParentWorld(l, p, placed);
  const QTransform placing = cw.toQTransform() * QTransform::fromTranslate(-spot.x(), -spot.y());
  if (placing.type() > QTransform::TxScale) return false;
  const BlurPasses passes = blurPasses(p.filters_.front().inputRadius * deviceScale(w));
  KeptBlur& kept = keptBlur();
  if (kept.image.isNull() || kept.serial != l.serial_ || kept.version != l.subtreeVersion_ ||
      !(kept.passes == passes) || !sameTransform(kept.placing, placing)) {
    QRectF drawn;
    for (const auto& c : l.sublayers_) drawn = drawn.united(extent(*c, cw, t));
    const int reach = passes.reach();
    const QRect area = drawn.toAlignedRect().adjusted(-reach, -reach, reach, reach);
    if (area.isEmpty() || double(area.width()) * area.height() > 4096.0 * 4096.0) return false;
    kept = KeptBlur{l.serial_, l.subtreeVersion_, placing, passes, area.translated(-spot), QImage(), {}};
    kept.image = QImage(area.size(), QImage::Format_ARGB32_Premultiplied);
    kept.image.fill(Qt::transparent);
    paintInOneThread(area.height(), [&] {
      {
        QPainter g(&kept.image);
        g.setRenderHint(QPainter::Antialiasing);
        g.setRenderHint(QPainter::SmoothPixmapTransform);
        const Indirect indirect(direct_);
        const QRect saved = clip_;
        clip_ = QRect(QPoint(0, 0), area.size());
        ++depth_;
        drawBody(g, l, p, placed * Transform3D::translation(-area.x(), -area.y()), t, 1, true);
        --depth_;
        clip_ = saved;
      }
      blurImage(kept.image, area.size(), passes);
    });
  }
  kept.used = std::chrono::steady_clock::now();
  // Put where the group lies now, the part of a pixel included.
  const QRect at = kept.area.translated(spot);
  const QRect shown = at.intersected(clip_.adjusted(-1, -1, 0, 0));
  if (shown.isEmpty()) return true;
  settle(q);
  q.save();
  q.setTransform(QTransform::fromTranslate(shift.x(), shift.y()));
  q.setOpacity(alpha);
  q.setCompositionMode(compositionFor(p.compositingFilter_));
  q.drawImage(shown.topLeft(), kept.image, shown.translated(-at.topLeft()));
  q.restore();
  return true;
}

void LayerRenderer::drawBody(QPainter& q, const Layer& l, const Layer& p, const Transform3D& w, double t,
                             double opacity, bool withShadow) {
  // Leaves entirely outside the area being drawn are skipped.
  if (l.sublayers_.empty() && !mapRect(w, ownExtent(l, p)).intersects(clip_)) return;
  if (withShadow && p.shadowOpacity_ > 0 && p.shadowColor_.alpha() > 0) {
    settle(q);
    drawShadow(q, l, p, w, t, opacity);
  }

  const QTransform qt = w.toQTransform();
  q.setTransform(qt);
  q.setOpacity(opacity);
  if (p.backgroundColor_.alpha() > 0 || !p.pattern_.isNull() || !p.contents_.isNull() || l.drawsContent() ||
      l.isLive() || p.borderWidth_ > 0)
    noteTurned(qt);
  const bool blend = p.compositingFilter_ != BlendMode::Normal;
  if (blend) q.setCompositionMode(compositionFor(p.compositingFilter_));

  const bool clips = p.masksToBounds_;
  if (clips) {
    q.save();
    q.setClipPath(roundedBounds(p), Qt::IntersectClip);
    ++clipped_;
  }
  if (p.backgroundColor_.alpha() > 0 || !p.pattern_.isNull()) {
    settle(q);
    QBrush brush(p.backgroundColor_);
    if (!p.pattern_.isNull() && p.patternSize_.width() > 0 && p.patternSize_.height() > 0) {
      brush = QBrush(p.pattern_);
      brush.setTransform(QTransform::fromScale(p.patternSize_.width() / p.pattern_.width(),
                                               -p.patternSize_.height() / p.pattern_.height()));
    }
    if (p.cornerRadius_ > 0) q.fillPath(roundedBounds(p), brush);
    else q.fillRect(p.bounds_, brush);
  }
  if (!p.contents_.isNull()) {
    settle(q);
    drawContents(q, p, w);
  }
  if (l.drawsContent() || l.isLive()) {
    // A gradient filling the whole area first (a sky) lays its colours in place of clearing it.
    const bool fills = uncleared_ == &q && opacity >= 1 && !blend && clipped_ == 0 && p.cornerRadius_ <= 0 &&
                       qt.type() <= QTransform::TxScale && mapRect(w, p.bounds_).contains(QRectF(area_)) &&
                       dynamic_cast<const GradientLayer*>(&l);
    if (fills) {
      uncleared_ = nullptr;
      q.setCompositionMode(QPainter::CompositionMode_Source);
    } else {
      settle(q);
    }
    q.setTransform(qt);
    l.drawContent(q, p, deviceScale(w), t, modelOnly_);
    if (fills) q.setCompositionMode(QPainter::CompositionMode_SourceOver);
  }
  if (blend) q.setCompositionMode(QPainter::CompositionMode_SourceOver);
  if (!l.sublayers_.empty() && !l.drawsSublayersInContent()) drawSublayers(q, l, p, w, t, opacity);
  if (clips) {
    q.restore();
    --clipped_;
  }

  if (p.borderWidth_ > 0 && p.borderColor_.alpha() > 0) {
    settle(q);
    q.setTransform(qt);
    q.setOpacity(opacity);
    const double h = p.borderWidth_ / 2;
    QPen pen(p.borderColor_, p.borderWidth_);
    pen.setJoinStyle(Qt::MiterJoin);
    q.setPen(pen);
    q.setBrush(Qt::NoBrush);
    if (p.cornerRadius_ > 0) {
      const double r = std::max(0.0, p.cornerRadius_ - h);
      q.drawRoundedRect(p.bounds_.adjusted(h, h, -h, -h), r, r);
    } else {
      q.drawRect(p.bounds_.adjusted(h, h, -h, -h));
    }
    q.setPen(Qt::NoPen);
  }
  // A fade transition: the old rendering over the new, fading out.
  for (auto& e : l.animations_) {
    auto* tr = dynamic_cast<const Transition*>(e.animation.get());
    if (!tr || tr->snapshot.isNull() || modelOnly_) continue;
    const auto f = tr->progress(t);
    if (!f) continue;
    const QRectF b = tr->snapshotBounds;
    settle(q);
    q.setTransform(QTransform(1, 0, 0, -1, 0, 2 * b.y() + b.height()) * qt);
    q.setOpacity(opacity * (1 - *f));
    q.drawImage(b, tr->snapshot);
  }
}

void LayerRenderer::sortSublayers(const Layer& l, const Layer& p, std::vector<const Layer*>& order) {
  order.clear();
  bool sorted = true;
  for (auto& c : l.sublayers_) {
    if (!order.empty() && c->zPosition_ < order.back()->zPosition_) sorted = false;
    order.push_back(c.get());
  }
  if (!sorted) std::stable_sort(order.begin(), order.end(), [](auto* a, auto* b) { return a->zPosition_ < b->zPosition_; });
  if (l.preservesDepth()) {
    // Sublayers in 3-D: farther ones first, by the depth of their middles.
    std::stable_sort(order.begin(), order.end(), [&](const Layer* a, const Layer* b) {
      auto z = [&](const Layer* x) {
        const Transform3D m = x->transformToSuperlayer() * p.sublayerMatrix();
        const QPointF c = x->bounds_.center();
        return c.x() * m.m13 + c.y() * m.m23 + m.m43;
      };
      return z(a) < z(b);
    });
  }
}

void LayerRenderer::drawSublayers(QPainter& q, const Layer& l, const Layer& p, const Transform3D& w, double t,
                                  double opacity) {
  const Transform3D cw = childParentWorld(l, p, w);
  auto* rep = dynamic_cast<const ReplicatorLayer*>(&l);
  if (runs_ && direct_ && !rep) {
    const Plan& plan = planFor(l, p, cw, opacity);
    ++depth_;
    for (const Piece& piece : plan.pieces) {
      if (piece.run >= 0) drawRun(q, plan, piece, t);
      else drawLayer(q, *plan.order[piece.from], &cw, nullptr, t, opacity);
    }
    --depth_;
    return;
  }
  if (order_.size() <= size_t(depth_)) order_.resize(size_t(depth_) + 1);
  auto& order = order_[size_t(depth_)];
  sortSublayers(l, p, order);
  ++depth_;
  if (rep) {
    const Indirect indirect(direct_);
    const auto& rp = static_cast<const ReplicatorLayer&>(p);
    for (int k = 0; k < rp.instanceCount(); ++k) {
      const Transform3D iw = rp.instanceMatrix(k) * cw;
      for (size_t i = 0; i < order.size(); ++i)
        drawLayer(q, *order_[size_t(depth_ - 1)][i], &iw, nullptr, t - k * rp.instanceDelay(), opacity);
    }
  } else {
    for (size_t i = 0; i < order.size(); ++i) drawLayer(q, *order_[size_t(depth_ - 1)][i], &cw, nullptr, t, opacity);
  }
  --depth_;
}

// Painted frames a run lasts before its bitmap is made, and its bitmap serves before its
// layers' own bitmaps are let go.
constexpr std::uint64_t kRunProves = 10;
constexpr std::uint64_t kRunSettles = 30;

// Whether a sublayer may be drawn from a bitmap of its run: still for about a second (a light
// that twinkled a moment ago soon twinkles again), and nothing in it blending with what lies
// under the run.
bool LayerRenderer::joinsRun(const Layer& l) const { return frame_ >= l.stillSince_ + 20 && !l.blendsBelow_; }

// A frame draws a layer's sublayers under each changed area in turn: how they fall into runs
// and single layers is worked out once for all of them.
const LayerRenderer::Plan& LayerRenderer::planFor(const Layer& l, const Layer& p, const Transform3D& cw,
                                                  double opacity) {
  for (size_t i = 0; i < plansUsed_; ++i) {
    const Plan& plan = plans_[i];
    if (plan.parent == &l && plan.world == cw && plan.opacity == opacity) return plan;
  }
  Plan& plan = plansUsed_ < plans_.size() ? plans_[plansUsed_] : plans_.emplace_back();
  ++plansUsed_;
  plan.parent = &l;
  plan.world = cw;
  plan.opacity = opacity;
  plan.pieces.clear();
  sortSublayers(l, p, plan.order);
  std::uint64_t placed = hashMix(hashMix(hashMix(std::uint64_t(1469598103934665603ULL), opacity), std::uint64_t(frontSign_ + 2)),
                                 hashMix(std::uint64_t(hostRect_.width()), std::uint64_t(hostRect_.height())));
  for (int k = 0; k < 16; ++k) placed = hashMix(placed, (&cw.m11)[k]);
  const size_t n = plan.order.size();
  for (size_t i = 0; i < n;) {
    size_t end = i;
    while (end < n && joinsRun(*plan.order[end])) ++end;
    if (end - i < 2) {
      plan.pieces.push_back({i, i + 1, -1});
      ++i;
      continue;
    }
    std::uint64_t key = hashMix(placed, l.serial_);
    for (size_t k = i; k < end; ++k) {
      const Layer& m = *plan.order[k];
      key = hashMix(hashMix(hashMix(key, m.serial_), m.stillSince_), m.subtreeVersion_);
    }
    auto it = std::find_if(runs_->begin(), runs_->end(), [&](const RunBitmap& b) { return b.key == key; });
    if (it == runs_->end()) {
      QRectF covered;
      for (size_t k = i; k < end; ++k) covered = covered.united(plan.order[k]->lastDeviceRect_);
      const QRect rect = covered.toAlignedRect().adjusted(-1, -1, 1, 1).intersected(hostRect_);
      runs_->push_back({key, l.serial_, rect, {}, 0, paintedFrame_});
      it = runs_->end() - 1;
    }
    it->used = paintedFrame_;
    plan.pieces.push_back({i, end, int(it - runs_->begin())});
    i = end;
  }
  // Bitmaps made for an earlier arrangement of these sublayers are let go.
  for (RunBitmap& other : *runs_)
    if (other.parent == l.serial_ && other.used != paintedFrame_) other.image = QImage();
  // A run's layers keep their own bitmaps until it has served a while: one that breaks up
  // soon (the pointer brushing one branch after another) would have them all made again.
  for (const Piece& piece : plan.pieces) {
    if (piece.run < 0) continue;
    RunBitmap& run = (*runs_)[size_t(piece.run)];
    if (run.image.isNull() || run.membersReleased || paintedFrame_ < run.made + kRunSettles) continue;
    for (size_t i = piece.from; i < piece.to; ++i)
      if (plan.order[i]->cache_) plan.order[i]->cache_->device = QImage();
    run.membersReleased = true;
  }
  return plan;
}

void LayerRenderer::drawRun(QPainter& q, const Plan& plan, const Piece& piece, double t) {
  RunBitmap& run = (*runs_)[size_t(piece.run)];
  if (run.rect.isEmpty() || !area_.intersects(run.rect)) return;
  if (run.image.isNull()) {
    // Made only once drawing the sublayers one by one has cost what making it costs, and
    // not in the first frames of the run: a run that soon breaks up (branches brushed one
    // after another) or is carried by a moving layer (a swinging ornament) is seldom made.
    constexpr double kPerLayer = 256;  // walking, measuring and compositing one layer, in pixels
    const auto area = [](const QRect& r) { return r.isEmpty() ? 0.0 : double(r.width()) * r.height(); };
    const QRect here = run.rect.intersected(clip_);
    // What making it costs stays as long as the run does (its layers still, where they were).
    const bool measured = run.making >= 0;
    double oneByOne = 0, making = 0;
    const QRectF near = QRectF(here).adjusted(-1, -1, 1, 1);
    for (size_t i = piece.from; i < piece.to; ++i) {
      const QRectF& drawn = plan.order[i]->lastDeviceRect_;
      if (measured && drawn.isValid() && !drawn.intersects(near)) continue;  // only those under this area
      const QRect r = drawn.toAlignedRect().intersected(run.rect);
      making += area(r) + kPerLayer;
      if (r.intersects(here)) oneByOne += area(r.intersected(here)) + kPerLayer;
    }
    if (!measured) run.making = making;
    run.spent += oneByOne - area(here);
    if (run.spent < run.making || paintedFrame_ < run.first + kRunProves) {
      for (size_t i = piece.from; i < piece.to; ++i) drawLayer(q, *plan.order[i], &plan.world, nullptr, t, plan.opacity);
      return;
    }
    run.image = QImage(run.rect.size(), QImage::Format_ARGB32_Premultiplied);
    run.image.fill(Qt::transparent);
    paintInOneThread(run.rect.height(), [&] {
      QPainter g(&run.image);
      g.setRenderHint(QPainter::Antialiasing);
      g.setRenderHint(QPainter::SmoothPixmapTransform);
      const Indirect indirect(direct_);
      const QRect savedClip = clip_;
      clip_ = QRect(QPoint(0, 0), run.rect.size());
      const Transform3D shifted = plan.world * Transform3D::translation(-run.rect.x(), -run.rect.y());
      for (size_t i = piece.from; i < piece.to; ++i) drawLayer(g, *plan.order[i], &shifted, nullptr, t, plan.opacity);
      clip_ = savedClip;
    });
    run.made = paintedFrame_;
    // Only what the layers drew is kept (faded-out or empty layers reach far beyond it).
    const QRect drawn = paintedBounds(run.image);
    if (double(drawn.width()) * drawn.height() < 0.8 * run.rect.width() * run.rect.height()) {
      run.image = drawn.isEmpty() ? QImage(1, 1, QImage::Format_ARGB32_Premultiplied) : run.image.copy(drawn);
      if (drawn.isEmpty()) run.image.fill(Qt::transparent);
      run.rect = drawn.isEmpty() ? QRect(run.rect.topLeft(), QSize(1, 1)) : drawn.translated(run.rect.topLeft());
    }
  }
  blit(q, run.rect.topLeft(), run.image, 1);
}

// The painter's antialiased transformed path costs three to five times what sampling the
// bitmap here does, for pixels no eye tells apart. Every drawing of a tree samples scaled and
// turned bitmaps this same way, so a host's frames and a fresh drawing agree. A bitmap laid
// at its own size, a clip of a layer's own or a painter's, or a blend other than source over
// goes through the painter.
bool LayerRenderer::drawTurned(QPainter& q, const QTransform& toDevice, const QImage& image, const QRect& part) {
  const auto format = image.format();
  // The host's painter is clipped to the area drawn, clip_; any other must have no clip.
  if (clipped_ != 0 || (&q != host_ && q.hasClipping()) || toDevice.type() < QTransform::TxScale ||
      toDevice.type() >= QTransform::TxProject || q.compositionMode() != QPainter::CompositionMode_SourceOver ||
      q.viewTransformEnabled() || q.device()->devType() != QInternal::Image ||
      (format != QImage::Format_ARGB32_Premultiplied && format != QImage::Format_RGB32))
    return false;
  auto& device = *static_cast<QImage*>(q.device());
  if (device.format() != QImage::Format_ARGB32_Premultiplied || device.devicePixelRatio() != 1) return false;
  smoothTurnOver(device, clip_ & device.rect(), image, part, toDevice, q.opacity());
  return true;
}

// The smallest rectangle holding every pixel of `image` that is not fully transparent.
QRect LayerRenderer::paintedBounds(const QImage& image) {
  int x0 = image.width(), x1 = -1, y0 = -1, y1 = -1;
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    int first = 0, last = image.width() - 1;
    while (first <= last && qAlpha(row[first]) == 0) ++first;
    if (first > last) continue;
    while (qAlpha(row[last]) == 0) --last;
    x0 = std::min(x0, first), x1 = std::max(x1, last);
    if (y0 < 0) y0 = y;
    y1 = y;
  }
  return y0 < 0 ? QRect() : QRect(QPoint(x0, y0), QPoint(x1, y1));
}

// A bitmap at the host's pixels onto the host. Every layer drawn next sets its own transform
// and opacity, so the painter's state is set back by hand, not saved and restored. Straight
// onto the host's image under the area's own clip, it is laid there without the painter.
void LayerRenderer::blit(QPainter& q, QPoint at, const QImage& image, double opacity) {
  if (direct_ && clipped_ == 0 && q.device()->devType() == QInternal::Image &&
      image.format() == QImage::Format_ARGB32_Premultiplied) {
    auto& device = *static_cast<QImage*>(q.device());
    if (device.format() == QImage::Format_ARGB32_Premultiplied) {
      // Over cleared pixels a bitmap lands as it is, at its strength.
      if (&q == uncleared_) {
        uncleared_ = nullptr;
        // The rows above and below the bitmap cleared as the host's backing is.
        const QRect rows = area_ & QRect(area_.left(), at.y(), area_.width(), image.height());
        if (rows.isEmpty()) return clearBacking(device, area_);
        clearBacking(device, QRect(QPoint(area_.left(), area_.top()), QPoint(area_.right(), rows.top() - 1)));
        clearBacking(device, QRect(QPoint(area_.left(), rows.bottom() + 1), area_.bottomRight()));
        return copyOver(device, at, image, rows, opacity);
      }
      settle(q);
      return blendOver(device, at, image, clip_, opacity);
    }
  }
  settle(q);
  q.resetTransform();
  // Whole pixels: without smoothing the painter blends the bitmap straight, not span by span.
  q.setRenderHint(QPainter::SmoothPixmapTransform, false);
  q.setOpacity(opacity);
  q.setCompositionMode(QPainter::CompositionMode_SourceOver);
  q.drawImage(at, image);
  q.setRenderHint(QPainter::SmoothPixmapTransform, true);
}

void LayerRenderer::drawContents(QPainter& q, const Layer& p, const Transform3D& w) {
  const QImage& img = p.contents_;
  const QRectF cr = p.contentsRect_;
  const QRectF src(cr.x() * img.width(), (1 - cr.y() - cr.height()) * img.height(), cr.width() * img.width(),
                   cr.height() * img.height());
  const double cs = p.contentsScale_ > 0 ? p.contentsScale_ : 1;
  const QSizeF natural(src.width() / cs, src.height() / cs);
  const QRectF b = p.bounds_;
  QRectF r = b;
  auto place = [&](double fx, double fy) {  // 0: min edge, 0.5: middle, 1: max edge
    r = QRectF(b.x() + (b.width() - natural.width()) * fx, b.y() + (b.height() - natural.height()) * fy,
               natural.width(), natural.height());
  };
  switch (p.contentsGravity_) {
    case ContentsGravity::Resize: break;
    case ContentsGravity::ResizeAspect:
    case ContentsGravity::ResizeAspectFill: {
      if (natural.width() <= 0 || natural.height() <= 0) return;
      const double sx = b.width() / natural.width(), sy = b.height() / natural.height();
      const double s = p.contentsGravity_ == ContentsGravity::ResizeAspect ? std::min(sx, sy) : std::max(sx, sy);
      const QSizeF size = natural * s;
      r = QRectF(b.center().x() - size.width() / 2, b.center().y() - size.height() / 2, size.width(), size.height());
      break;
    }
    case ContentsGravity::Center: place(0.5, 0.5); break;
    case ContentsGravity::Top: place(0.5, 1); break;
    case ContentsGravity::Bottom: place(0.5, 0); break;
    case ContentsGravity::Left: place(0, 0.5); break;
    case ContentsGravity::Right: place(1, 0.5); break;
    case ContentsGravity::TopLeft: place(0, 1); break;
    case ContentsGravity::TopRight: place(1, 1); break;
    case ContentsGravity::BottomLeft: place(0, 0); break;
    case ContentsGravity::BottomRight: place(1, 0); break;
  }
  const QTransform toDevice = QTransform(1, 0, 0, -1, 0, 2 * r.y() + r.height()) * w.toQTransform();
  if (toDevice.type() >= QTransform::TxScale && src.width() > 0 && src.height() > 0) {
    const double kx = r.width() / src.width(), ky = r.height() / src.height();
    const QTransform fromPixels(kx, 0, 0, ky, r.x() - src.x() * kx, r.y() - src.y() * ky);
    if (drawTurned(q, fromPixels * toDevice, img, src.toAlignedRect())) return;
  }
  q.setTransform(toDevice);
  q.drawImage(r, img, src);
  q.setTransform(w.toQTransform());
}

void LayerRenderer::drawShadow(QPainter& q, const Layer& l, const Layer& p, const Transform3D& w, double t,
                               double opacity) {
  auto& cache = l.cache_ ? *l.cache_ : *(l.cache_ = std::make_unique<Layer::Cache>());
  const Indirect indirect(direct_);
  const double sigma = std::max(0.0, p.shadowRadius_);
  const double s = std::ceil(deviceScale(w) * 4) / 4;
  // Soft shadows are drawn small and scaled up: the blur hides it and costs less.
  const double down = std::clamp(std::floor(sigma * s / 2.5), 1.0, 16.0);
  const double ps = s / down;
  QRectF shape;
  if (p.shadowPath_) {
    shape = p.shadowPath_->boundingRect();
  } else {
    shape = extentIn(l, p, Transform3D(), t);
  }
  const double e = 3 * sigma + 1 / ps;
  const QRectF area = shape.adjusted(-e, -e, e, e);
  if (area.isEmpty()) return;
  std::uint64_t key = 1469598103934665603ULL;
  if (p.shadowPath_) {
    key = hashMix(key, std::uint64_t(p.shadowPath_->elementCount()));
    for (int i = 0; i < p.shadowPath_->elementCount(); ++i) {
      const auto el = p.shadowPath_->elementAt(i);
      key = hashMix(hashMix(key, el.x), el.y);
    }
  } else {
    key = hashMix(key, l.subtreeVersion_);
    if (!modelOnly_ && animatingBelow(l)) key = hashMix(key, t);  // the shape moves
  }
  key = hashMix(hashMix(hashMix(key, sigma), ps), std::uint64_t(p.shadowColor_.rgba()));
  key = hashMix(hashMix(hashMix(key, area.x()), area.y()), hashMix(hashMix(key, area.width()), area.height()));
  if (cache.shadowKey != key) {
    const QSize size(int(std::ceil(area.width() * ps)), int(std::ceil(area.height() * ps)));
    if (size.width() <= 0 || size.height() <= 0 || size.width() > 8192 || size.height() > 8192) return;
    if (cache.shadow.size() != size) cache.shadow = QImage(size, QImage::Format_ARGB32_Premultiplied);
    cache.shadow.fill(Qt::transparent);
    paintInOneThread(size.height(), [&] {
      {
        QPainter g(&cache.shadow);
        g.setRenderHint(QPainter::Antialiasing);
        const Transform3D toImage = localToImage(area, ps);
        if (p.shadowPath_) {
          g.setTransform(toImage.toQTransform());
          g.fillPath(*p.shadowPath_, Qt::black);
        } else {
          const QRect saved = clip_;
          clip_ = QRect(QPoint(0, 0), size);
          ++depth_;
          drawBody(g, l, p, toImage, t, 1, false);
          --depth_;
          clip_ = saved;
        }
        g.end();
      }
      blurImage(cache.shadow, size, sigma * ps);
      QPainter g(&cache.shadow);
      g.setCompositionMode(QPainter::CompositionMode_SourceIn);
      QColor c = p.shadowColor_;
      g.fillRect(cache.shadow.rect(), c);
    });
    cache.shadowKey = key;
    cache.shadowRect = area;
  }
  const QRectF a = cache.shadowRect;
  const Transform3D imageToLocal = Transform3D::scale(1 / ps, -1 / ps) *
                                   Transform3D::translation(a.x() + p.shadowOffset_.x(), a.bottom() + p.shadowOffset_.y());
  const QTransform toDevice = (imageToLocal * w).toQTransform();
  noteTurned(toDevice);
  q.setOpacity(opacity * std::min(1.0, p.shadowOpacity_));
  if (drawTurned(q, toDevice, cache.shadow, cache.shadow.rect())) return;
  q.setTransform(toDevice);
  q.drawImage(QPointF(0, 0), cache.shadow);
}

void LayerRenderer::drawRasterized(QPainter& q, const Layer& l, const Layer& p, const Transform3D& w, double t,
                                   double opacity) {
  auto& cache = l.cache_ ? *l.cache_ : *(l.cache_ = std::make_unique<Layer::Cache>());
  const Indirect indirect(direct_);
  const double ps = p.rasterizationScale_ > 0 ? p.rasterizationScale_ : 1;
  const QRectF area = extentIn(l, p, Transform3D(), t);
  if (area.isEmpty()) return;
  std::uint64_t key = hashMix(hashMix(l.subtreeVersion_, ps), hashMix(area.width(), area.height()));
  key = hashMix(hashMix(key, area.x()), area.y());
  if (!modelOnly_ && animatingBelow(l)) key = hashMix(key, t);
  if (cache.rasterKey != key) {
    const QSize size(int(std::ceil(area.width() * ps)), int(std::ceil(area.height() * ps)));
    if (size.width() <= 0 || size.height() <= 0 || size.width() > 8192 || size.height() > 8192) return;
    if (cache.raster.size() != size) cache.raster = QImage(size, QImage::Format_ARGB32_Premultiplied);
    cache.raster.fill(Qt::transparent);
    paintInOneThread(size.height(), [&] {
      QPainter g(&cache.raster);
      g.setRenderHint(QPainter::Antialiasing);
      g.setRenderHint(QPainter::SmoothPixmapTransform);
      const QRect saved = clip_;
      const int savedSign = frontSign_;
      clip_ = QRect(QPoint(0, 0), size);
      frontSign_ = -1;
      ++depth_;
      // The bitmap holds the layer at full opacity; its opacity applies when it is drawn.
      drawBody(g, l, p, localToImage(area, ps), t, 1, true);
      --depth_;
      frontSign_ = savedSign;
      clip_ = saved;
    });
    cache.rasterKey = key;
    cache.rasterRect = area;
  }
  const QRectF a = cache.rasterRect;
  const Transform3D imageToLocal = Transform3D::scale(1 / ps, -1 / ps) * Transform3D::translation(a.x(), a.bottom());
  const QTransform m = (imageToLocal * w).toQTransform();
  // Magnified upright onto whole pixels: scaled up here first, then composited unscaled.
  const bool whole = std::abs(m.dx() - std::round(m.dx())) < 1e-3 && std::abs(m.dy() - std::round(m.dy())) < 1e-3;
  if (m.type() == QTransform::TxScale && m.m11() >= 1 && m.m22() >= 1 && whole) {
    const QRect placed = QRectF(m.dx(), m.dy(), cache.raster.width() * m.m11(), cache.raster.height() * m.m22())
                             .toAlignedRect()
                             .intersected(clip_);
    if (placed.isEmpty()) return;
    QImage big = scratch(depth_ * 2, placed.size());
    smoothUpscale(cache.raster, QPointF(m.dx(), m.dy()), m.m11(), m.m22(), placed, big);
    settle(q);
    q.save();
    q.resetTransform();
    q.setOpacity(opacity);
    q.setRenderHint(QPainter::SmoothPixmapTransform, false);
    q.drawImage(placed.topLeft(), big, QRect(QPoint(0, 0), placed.size()));
    q.restore();
    return;
  }
  settle(q);
  noteTurned(m);
  q.setOpacity(opacity);
  if (drawTurned(q, m, cache.raster, cache.raster.rect())) return;
  q.setTransform(m);
  q.drawImage(QPointF(0, 0), cache.raster);
}

}  // namespace bk
