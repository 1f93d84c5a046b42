/*
 * Measures and paints a tree of layers through QPainter, with matrices that apply left to right, a
 * child's before its parent's. Measuring walks down from extent(), uniting mapped rectangles in
 * device space. Painting enters through drawLayer(), which settles state, place and opacity;
 * drawPresented() then picks a raster, direct drawing or an offscreen image, and drawBody() paints
 * and goes down through drawSublayers(). depth_ keeps nested levels apart in scratch images and
 * sort lists, and clip_ follows the current target, so both are put back after nested drawing. On
 * the host, setDeviceRegion() comes before drawArea(), and clearing waits until settle().
 */
#include "platform/layers/LayerRenderer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <deque>
#include <string>

#include "platform/layers/Backing.h"
#include "platform/layers/Blur.h"
#include "platform/layers/GradientLayer.h"
#include "platform/layers/LayerRendererDetail.h"
#include "platform/layers/ReplicatorLayer.h"

namespace bk {

using namespace detail;

// Takes the longer of the two mapped unit axes, so a layer scaled 2 by 3 counts as 3 and is sharp
// enough both ways. The clamps keep a collapsed or extreme matrix from giving zero or an enormous
// scale.
double LayerRenderer::deviceScale(const Transform3D& w) {
  const double sx = std::hypot(w.m11, w.m12), sy = std::hypot(w.m21, w.m22);
  const double s = std::max(sx, sy) / std::max(1e-9, std::abs(w.m44));
  return std::clamp(s, 0.01, 64.0);
}

QRectF LayerRenderer::mapRect(const Transform3D& m, const QRectF& r) {
  // An empty extent has to stay empty: under a perspective matrix it could otherwise come out as
  // the huge rectangle below.
  if (r.isNull() && r.width() == 0 && r.height() == 0) return {};
  const QPointF c[4] = {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()};
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  for (const auto& p : c) {
    const double w = p.x() * m.m14 + p.y() * m.m24 + m.m44;
    // A corner at or behind the eye has no usable projection, so the rectangle is taken to reach
    // everywhere instead of being measured too small.
    if (w <= 1e-9) return {-1e6, -1e6, 2e6, 2e6};
    const QPointF q = m.map(p);
    x0 = std::min(x0, q.x()), y0 = std::min(y0, q.y()), x1 = std::max(x1, q.x()), y1 = std::max(y1, q.y());
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

QPainterPath LayerRenderer::roundedBounds(const Layer& p) {
  QPainterPath path;
  const QRectF b = p.bounds_;
  // The radius is held to half the shorter side, so that two arcs never overlap: a 40 by 20 box
  // with radius 15 gets 10.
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
  // Qt's 90 degrees points at the smallest y, which is the bottom edge here, so this sweep of -90
  // runs from the bottom edge to the right one. The other arcs carry on the same way round, and a
  // corner left out of the mask has radius 0 and stays square.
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

// Compares against the sign taken where drawing began, because a flipped y axis makes the
// determinant negative for layers that do face the viewer. A determinant of zero counts as
// positive.
bool LayerRenderer::frontFacingSign(const Transform3D& w) const {
  const double d = det2(w.toQTransform());
  return (d < 0 ? -1 : 1) == frontSign_;
}

LayerRenderer::LayerRenderer(bool modelOnly, double mediaTime) : modelOnly_(modelOnly), mediaTime_(mediaTime) {
  // The counter is shared by all renderers and atomic, so each pass has its own number and a
  // presentation made in one pass is not taken for current in another.
  static std::atomic<std::uint64_t> passes{0};
  pass_ = ++passes;
}

void LayerRenderer::restart(double mediaTime) {
  // The lists are moved out before the assignment replaces everything, then moved back, which
  // keeps their memory between frames. The assignment also brings a new pass number, so
  // presentations of the last frame are worked out again.
  std::deque<Plan> plans = std::move(plans_);
  std::deque<std::vector<const Layer*>> order = std::move(order_);
  *this = LayerRenderer(modelOnly_, mediaTime);
  plans_ = std::move(plans);
  order_ = std::move(order);
}

const Layer& LayerRenderer::presentation(const Layer& l, double t) {
  if (modelOnly_) return l;
  // Without animations the layer serves as its own presentation and nothing is copied; prepare()
  // still runs, for the time asked.
  if (l.animations_.empty()) {
    l.prepare(l, t);
    return l;
  }
  if (!l.presentationCache_) {
    l.presentationCache_ = l.makeEmpty();
    l.presentationCache_->isPresentation_ = true;
  } else if (l.presentedPass_ == pass_ && l.presentedTime_ == t && l.presentedVersion_ == l.version_) {
    // Measuring and drawing ask for the same layer repeatedly within a pass, and this answers them
    // without animating again. There is one copy per layer: asking at another time, as delayed
    // replicator copies do, overwrites what an earlier reference shows.
    return *l.presentationCache_;
  }
  l.presentedPass_ = pass_;
  l.presentedTime_ = t;
  l.presentedVersion_ = l.version_;
  Layer& p = *l.presentationCache_;
  // The order matters: model values first, animated values over them, and prepare() last so that
  // it works from the animated state.
  l.copyInto(p);
  l.applyAnimations(p, t);
  l.prepare(p, t);
  return p;
}

Transform3D LayerRenderer::childParentWorld(const Layer& parent, const Layer& p, const Transform3D& w) {
  Transform3D m = p.sublayerMatrix();
  // Unless the parent preserves depth, its world is flattened before the sublayers use it, so
  // their z does not add to the parent's. The sublayer matrix comes first in the product and acts
  // in the parent's own space.
  if (!parent.preservesDepth()) return m.isIdentity() ? w.flattened() : m * w.flattened();
  return m.isIdentity() ? w : m * w;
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
  // A layer that clips, or paints a background, pattern, contents or visible border, counts with
  // its full bounds; the two cases above start from nothing.
  QRectF r = contentOnly || drawsNothing ? QRectF() : p.bounds_;
  if (l.drawsContent() || l.isLive()) r = r.united(l.contentExtent(p));
  if (shadow) {
    const QRectF shape = p.shadowPath_ ? p.shadowPath_->boundingRect() : r;
    // Three radii cover the soft edge, with one unit to spare: a radius of 4 widens the shape by
    // 13 on each side. Without a shadow path the shape is whatever has been gathered in r so far.
    const double e = 3 * p.shadowRadius_ + 1;
    r = r.united(shape.translated(p.shadowOffset_).adjusted(-e, -e, e, e));
  }
  for (auto& f : p.filters_) r.adjust(-3 * f.inputRadius, -3 * f.inputRadius, 3 * f.inputRadius, 3 * f.inputRadius);
  return r;
}

QRectF LayerRenderer::withSubtreeReach(const Layer& p, const Transform3D& w, const QRectF& drawn) {
  if (drawn.isEmpty()) return drawn;
  QRectF r = drawn;
  // The layer's own part of its shadow is in ownExtent; with sublayers, the shadow is cast by
  // everything drawn, which may lie far beyond the layer's bounds.
  if (!p.shadowPath_ && p.shadowOpacity_ > 0 && p.shadowColor_.alpha() > 0) {
    // Subtracting the mapped origin leaves the offset scaled and turned, but without the layer's
    // position.
    const QPointF shift = w.map(p.shadowOffset_) - w.map(QPointF(0, 0));
    // The shadow's blur, in device pixels however the layer is scaled or turned.
    const double spread =
        std::sqrt(w.m11 * w.m11 + w.m12 * w.m12 + w.m21 * w.m21 + w.m22 * w.m22) / std::max(1e-9, std::abs(w.m44));
    // The spread combines both axes and so is never less than the true stretch: at scale 2 it is
    // about 2.83, and a radius of 4 widens by about 37 pixels. Too wide costs a little painting,
    // too narrow would leave old shadow behind.
    const double e = (3 * p.shadowRadius_ + 1) * spread;
    r = r.united(drawn.translated(shift).adjusted(-e, -e, e, e));
  }
  // A blur spreads all of it, as far as its passes reach.
  if (!p.filters_.empty() && p.filters_.front().inputRadius > 0.05) {
    // This is the same reach by which drawKeptBlur() pads its bitmap, so the two must be changed
    // together.
    const int e = blurPasses(p.filters_.front().inputRadius * deviceScale(w)).reach();
    r.adjust(-e, -e, e, e);
  }
  return r;
}

QRectF LayerRenderer::extentIn(const Layer& l, const Layer& p, const Transform3D& w, double t) {
  QRectF r = mapRect(w, ownExtent(l, p));
  // Sublayers of a clipping layer cannot show outside its bounds, and ownExtent() already holds
  // those with their shadow and filters, so the walk down can stop here.
  if (p.masksToBounds_ || l.sublayers_.empty()) return r;
  const Transform3D cw = childParentWorld(l, p, w);
  auto* rep = dynamic_cast<const ReplicatorLayer*>(&l);
  const int copies = rep ? static_cast<const ReplicatorLayer&>(p).instanceCount() : 1;
  for (int k = 0; k < copies; ++k) {
    const Transform3D iw = rep ? static_cast<const ReplicatorLayer&>(p).instanceMatrix(k) * cw : cw;
    // Each copy runs behind the one before it: with a delay of 0.1, copy 3 is measured 0.3 earlier
    // than copy 0. drawSublayers() uses the same matrices and times, and the extents hold only
    // while the two agree.
    const double ct = rep ? t - k * static_cast<const ReplicatorLayer&>(p).instanceDelay() : t;
    for (auto& c : l.sublayers_) r = r.united(extent(*c, iw, ct));
  }
  return withSubtreeReach(p, w, r);
}

QRectF LayerRenderer::extent(const Layer& l, const Transform3D& parentWorld, double parentTime) {
  const double t = layerTime(l, parentTime);
  const Layer& p = shown(l, t);
  // Only hidden layers measure as empty; one at zero opacity still has its extent.
  if (p.hidden_) return {};
  const Transform3D w = p.transformToSuperlayer() * parentWorld;
  QRectF r = extentIn(l, p, w, t);
  // The mask lies in the layer's own space and time, hence w and t in place of the parent's, and
  // nothing shows outside it.
  if (l.mask_) r = r.intersected(extent(*l.mask_, w, t));
  return r;
}

bool LayerRenderer::animatingBelow(const Layer& l) const {
  // The layer itself counts too, as does an animation that is listed but not running at the
  // moment.
  if (!l.animations_.empty() || l.isLive()) return true;
  for (auto& c : l.sublayers_)
    if (animatingBelow(*c)) return true;
  return l.mask_ && animatingBelow(*l.mask_);
}

bool LayerRenderer::drawingAnimates(const Layer& l) const {
  if (l.isLive()) return true;
  std::vector<std::string> paths;
  for (const auto& e : l.animations_) e.animation->keyPaths(paths);
  const auto placing = [](const std::string& k) {
    return k == "opacity" || k == "zPosition" || k.starts_with("position") || k.starts_with("transform");
  };
  // Animations that only move, turn, scale or fade the layer leave its picture as it is, so a
  // bitmap of it stays usable. With no animations the list is empty, the test passes, and the
  // sublayers decide.
  if (!std::all_of(paths.begin(), paths.end(), placing)) return true;
  for (auto& c : l.sublayers_)
    if (animatingBelow(*c)) return true;
  return l.mask_ && animatingBelow(*l.mask_);
}

// Drawing ---------------------------------------------------------------------------

void LayerRenderer::draw(QPainter& q, const Layer& l, const Transform3D& parentWorld, double parentTime) {
  // The determinant of the starting transform says which winding faces the viewer for this whole
  // drawing; drawLayer() checks single-sided layers against it.
  frontSign_ = det2(parentWorld.toQTransform()) < 0 ? -1 : 1;
  q.setRenderHint(QPainter::Antialiasing);
  q.setRenderHint(QPainter::SmoothPixmapTransform);
  drawLayer(q, l, &parentWorld, nullptr, parentTime, 1);
}

void LayerRenderer::drawAt(QPainter& q, const Layer& l, const Transform3D& world, double layerTime) {
  frontSign_ = det2(world.toQTransform()) < 0 ? -1 : 1;
  q.setRenderHint(QPainter::Antialiasing);
  q.setRenderHint(QPainter::SmoothPixmapTransform);
  // The transform and time given are the layer's own, so they go in as ownWorld, and drawLayer()
  // applies neither the layer's placement nor its timing again.
  drawLayer(q, l, nullptr, &world, layerTime, 1);
}

void LayerRenderer::drawArea(QPainter& q, const Layer& l, const Transform3D& parentWorld, double parentTime) {
  uncleared_ = &q;
  host_ = &q;
  draw(q, l, parentWorld, parentTime);
  // If nothing was painted the area still holds the previous frame, so it has to be cleared here.
  settle(q);
  host_ = nullptr;
}

void LayerRenderer::settle(QPainter& q) {
  // Painters on scratch images pass through here as well; only the one whose area waits to be
  // cleared matters. Whatever paints on it must call this first, or the later clearing would wipe
  // what was painted.
  if (&q != uncleared_) return;
  uncleared_ = nullptr;
  if (direct_ && q.device()->devType() == QInternal::Image) {
    // The host's: clear rows take no room.
    clearedMuch_ |= clearBacking(*static_cast<QImage*>(q.device()), area_, givesPagesBack_);
    return;
  }
  q.save();
  q.resetTransform();
  q.setOpacity(1);
  q.setClipRect(area_);  // whatever bounds a layer drawn inside clips to
  // Source mode replaces the pixels; filling with transparent in the usual mode would change
  // nothing.
  q.setCompositionMode(QPainter::CompositionMode_Source);
  q.fillRect(area_, Qt::transparent);
  q.restore();
}

void LayerRenderer::setDeviceRegion(const QRect& area, const QRect& image, std::uint64_t frame) {
  area_ = area;
  // area_ remains the part to clear, while clip_ is swapped for the bounds of each offscreen image
  // during nested drawing.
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
    // The margin of 2 is more than the exact test can add, which is less than 1 for rounding out
    // plus 1, so this drops nothing that the next line would keep.
    if (r.isValid() && !r.adjusted(-2, -2, 2, 2).intersects(QRectF(clip_))) return;
    if (!area_.intersects(r.toAlignedRect().adjusted(-1, -1, 1, 1))) return;
  }
  const double t = ownWorld ? parentTime : layerTime(l, parentTime);
  const Layer& p = shown(l, t);
  // At 0.001 even a full channel of 255 changes by about a quarter of a level, which cannot be
  // seen.
  if (p.hidden_ || p.opacity_ <= 0.001) return;
  const Transform3D w = ownWorld ? *ownWorld : p.transformToSuperlayer() * *parentWorld;
  if (!p.doubleSided_ && !frontFacingSign(w)) return;
  const double alpha = opacity * std::min(1.0, p.opacity_);
  if (direct_ && drawFromDeviceCache(q, l, p, w, t, alpha)) return;
  drawPresented(q, l, p, w, t, alpha);
}

bool LayerRenderer::holdsOnePicture(const Layer& l, const Layer& p) {
  if (l.sublayers_.size() != 1 || l.drawsContent() || !p.contents_.isNull() || p.backgroundColor_.alpha() > 0)
    return false;
  // A rasterized layer is laid as its one bitmap at its opacity, whatever it holds.
  const Layer& only = *l.sublayers_.front();
  // One leaf picture has nothing of its own to overlap, so fading it directly looks the same as
  // fading the group and spares the offscreen image.
  return only.sublayers_.empty() || only.shouldRasterize_;
}

bool LayerRenderer::fadesAsGroup(const Layer& l, const Layer& p) {
  // Sublayers faded one by one show through each other: where two opaque ones overlap at 0.5, the
  // result covers 0.75 instead of 0.5. Drawing them at full strength offscreen and fading the
  // result avoids that.
  return p.opacity_ < 1 && p.allowsGroupOpacity_ && !l.sublayers_.empty() && !holdsOnePicture(l, p);
}

void LayerRenderer::drawPresented(QPainter& q, const Layer& l, const Layer& p, const Transform3D& w, double t,
                                  double alpha) {
  if (p.shouldRasterize_) return drawRasterized(q, l, p, w, t, alpha);

  const bool hasBlur = !p.filters_.empty() && p.filters_.front().inputRadius > 0.05;
  const bool groupOpacity = fadesAsGroup(l, p);
  // A blend mode on a layer with sublayers applies to the group as a whole, so it needs the
  // offscreen image; a leaf sets the mode while it draws itself.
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
  // Each depth owns two scratch images, one for the drawing and one for its mask: depth 3 uses 6
  // and 7. Raising depth_ before drawing keeps nested groups off this pair.
  const int slot = depth_ * 2;
  ++depth_;
  QImage img = scratch(slot, r.size());
  {
    QPainter g(&img);
    // The scratch image is reused and may hold an earlier drawing, so the part needed is cleared
    // first.
    g.setCompositionMode(QPainter::CompositionMode_Source);
    g.fillRect(QRect(QPoint(0, 0), r.size()), Qt::transparent);
    g.setCompositionMode(QPainter::CompositionMode_SourceOver);
    g.setRenderHint(QPainter::Antialiasing);
    g.setRenderHint(QPainter::SmoothPixmapTransform);
    // Moves the top left of r to the image's origin: with r at (100, 50), device point (130, 60)
    // lands on (30, 10). clip_ has to change to the same space, or the nested skipping tests would
    // compare the wrong places.
    const Transform3D shifted = w * Transform3D::translation(-r.x(), -r.y());
    const QRect saved = clip_;
    clip_ = QRect(QPoint(0, 0), r.size());
    // Drawn at full strength, because alpha is applied once when the finished image is laid down.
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
      // Keeps the drawing only in proportion to the mask's alpha. The transform and opacity are
      // reset because drawBody() leaves its own on the painter.
      g.setCompositionMode(QPainter::CompositionMode_DestinationIn);
      g.resetTransform();
      g.setOpacity(1);
      g.drawImage(QPoint(0, 0), m, QRect(QPoint(0, 0), r.size()));
    }
    clip_ = saved;
  }
  // Done once the painter on the image has ended, and after masking, so the mask's edge is blurred
  // along with the rest.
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

void LayerRenderer::drawBody(QPainter& q, const Layer& l, const Layer& p, const Transform3D& w, double t,
                             double opacity, bool withShadow) {
  // Leaves entirely outside the area being drawn are skipped.
  if (l.sublayers_.empty() && !mapRect(w, ownExtent(l, p)).intersects(clip_)) return;
  // The shadow goes first, to lie beneath the layer, and before the layer's own clip is set, which
  // would cut it off at the bounds.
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
    // Intersecting keeps the clips of layers above in force. clipped_ counts the open ones, and
    // drawKeptSize() as well as the gradient shortcut below hold back while it is not zero.
    q.setClipPath(roundedBounds(p), Qt::IntersectClip);
    ++clipped_;
  }
  if (p.backgroundColor_.alpha() > 0 || !p.pattern_.isNull()) {
    settle(q);
    QBrush brush(p.backgroundColor_);
    if (!p.pattern_.isNull() && p.patternSize_.width() > 0 && p.patternSize_.height() > 0) {
      brush = QBrush(p.pattern_);
      // Scales one tile to patternSize_: a 64 pixel tile shown 32 wide gets 0.5. The negative
      // height turns the y-down picture upright in the layer's y-up space.
      brush.setTransform(QTransform::fromScale(p.patternSize_.width() / p.pattern_.width(),
                                               -p.patternSize_.height() / p.pattern_.height()));
    }
    if (p.cornerRadius_ > 0)
      q.fillPath(roundedBounds(p), brush);
    else
      q.fillRect(p.bounds_, brush);
  }
  if (!p.contents_.isNull()) drawContents(q, l, p, w);
  if (l.drawsContent() || l.isLive()) {
    // A gradient filling the whole area first (a sky) lays its colours in place of clearing it.
    const bool fills = uncleared_ == &q && opacity >= 1 && !blend && clipped_ == 0 && p.cornerRadius_ <= 0 &&
                       qt.type() <= QTransform::TxScale && mapRect(w, p.bounds_).contains(QRectF(area_)) &&
                       dynamic_cast<const GradientLayer*>(&l);
    if (fills) {
      // Marks the area as dealt with without clearing it. That holds only because the conditions
      // above make the gradient cover the whole area, and Source mode replaces the old pixels even
      // where its colours are translucent.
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

  // The border comes after the sublayers and outside the clip, so it lies on top of both.
  // Transform and opacity are set again since the sublayers changed them.
  if (p.borderWidth_ > 0 && p.borderColor_.alpha() > 0) {
    settle(q);
    q.setTransform(qt);
    q.setOpacity(opacity);
    // The pen is centred on its line, so moving that in by half the width keeps the border inside
    // the bounds: a width of 4 on a box 100 wide runs along 2 and 98 and covers 0 to 100. A corner
    // radius of 10 becomes 8 on that line.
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
    // Mirrors y within the snapshot's bounds, as the image is y down: with y 10 and height 20, 10
    // maps to 30 and 30 to 10.
    q.setTransform(QTransform(1, 0, 0, -1, 0, 2 * b.y() + b.height()) * qt);
    q.setOpacity(opacity * (1 - *f));
    q.drawImage(b, tr->snapshot);
  }
}

void LayerRenderer::sortSublayers(const Layer& l, const Layer& p, std::vector<const Layer*>& order) {
  order.clear();
  bool sorted = true;
  for (auto& c : l.sublayers_) {
    // Lists are often in order already, so sorting is skipped unless a step down is found. The
    // sublayers' model zPosition_ is compared, not an animated one.
    if (!order.empty() && c->zPosition_ < order.back()->zPosition_) sorted = false;
    order.push_back(c.get());
  }
  if (!sorted)
    std::stable_sort(order.begin(), order.end(), [](auto* a, auto* b) { return a->zPosition_ < b->zPosition_; });
  // This second sort is stable too, so sublayers at equal depth keep their zPosition order.
  if (l.preservesDepth()) {
    // Sublayers in 3-D: farther ones first, by the depth of their middles.
    std::stable_sort(order.begin(), order.end(), [&](const Layer* a, const Layer* b) {
      auto z = [&](const Layer* x) {
        const Transform3D m = x->transformToSuperlayer() * p.sublayerMatrix();
        const QPointF c = x->bounds_.center();
        // This is the z that the matrix gives the middle of the bounds, without a perspective
        // divide; larger is nearer and drawn later.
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
      // A run stands for several still sublayers laid as one bitmap; other pieces are a single
      // layer drawn in the usual way.
      if (piece.run >= 0)
        drawRun(q, plan, piece, t);
      else
        drawLayer(q, *plan.order[piece.from], &cw, nullptr, t, opacity);
    }
    --depth_;
    return;
  }
  if (order_.size() <= size_t(depth_)) order_.resize(size_t(depth_) + 1);
  // Every depth has its own list, since drawing a sublayer sorts lists of its own deeper down.
  // After depth_ is raised, this one is found at depth_ - 1.
  auto& order = order_[size_t(depth_)];
  sortSublayers(l, p, order);
  ++depth_;
  if (rep) {
    const Indirect indirect(direct_);
    const auto& rp = static_cast<const ReplicatorLayer&>(p);
    // Copies are painted in index order, so later ones lie over earlier ones.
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

}  // namespace bk
