/*
 * Keeps a tree of layers, reads and writes their properties directly or by key path, and tells a
 * host when something needs drawing again. A typical setter goes through assign(): willChange()
 * may start an implicit animation from the value now presented, the field is written, then
 * changed() raises version counters up to the root and notifies its host. Animations act on a
 * copy: presentationAt() copies the properties and applies the animations there. Tree edits must
 * keep superlayer_, a plain back pointer, in step with the owning sublayers_ and mask_. Times and
 * points pass between layers by way of the root.
 */
#include "platform/layers/Layer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <span>

#include "platform/Clock.h"
#include "platform/layers/AnimationTracker.h"
#include "platform/layers/LayerCache.h"
#include "platform/layers/LayerHost.h"
#include "platform/layers/ReplicatorLayer.h"
#include "platform/layers/Transaction.h"

namespace bk {

namespace {

// substr clamps its length, so an s shorter than p compares unequal instead of reading past its
// end.
bool startsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

using Parts = Transform3D::Parts;

// The fields of a transform's part ("rotation.z", "scale.x", ...); none for the
// translation parts, which are the matrix's own entries.
using Field = double Parts::*;

std::span<const Field> transformPart(std::string_view sub) {
  // The arrays are static because the returned span only points at them. An empty span means the
  // name is no rotation or scale part.
  static constexpr Field rx[] = {&Parts::rx}, ry[] = {&Parts::ry}, rz[] = {&Parts::rz};
  static constexpr Field sx[] = {&Parts::sx}, sy[] = {&Parts::sy}, sz[] = {&Parts::sz};
  static constexpr Field s[] = {&Parts::sx, &Parts::sy, &Parts::sz};
  if (sub == "rotation" || sub == "rotation.z") return rz;
  if (sub == "rotation.x") return rx;
  if (sub == "rotation.y") return ry;
  if (sub == "scale") return s;
  if (sub == "scale.x") return sx;
  if (sub == "scale.y") return sy;
  if (sub == "scale.z") return sz;
  return {};
}

// Brings an angle into (-pi, pi]: 3pi/2 becomes -pi/2. remainder() can return -pi itself, which is
// moved to pi so that a half-turn has one spelling.
double wrapAngle(double a) {
  a = std::remainder(a, 2 * M_PI);
  return a <= -M_PI ? a + 2 * M_PI : a;
}

// The x-y-z angles of a rotation (row-vector form): two sets, or one when y is a quarter
// turn (then only x less or plus z counts, and z is taken as 0).
int eulerAngles(const double r[3][3], double out[2][3]) {
  // Rounding can leave the entry slightly beyond 1, for which asin would give NaN; hence the
  // clamp.
  const double ry = std::asin(std::clamp(-r[0][2], -1.0, 1.0));
  // These two entries are cos y times cos z and sin z. With both near zero, y is a quarter turn
  // and atan2 could no longer tell z, so the whole remaining turn is given to x.
  if (std::hypot(r[0][0], r[0][1]) < 1e-9) {
    const double sinY = r[0][2] < 0 ? 1 : -1;
    out[0][0] = std::atan2(sinY * r[1][0], r[1][1]), out[0][1] = ry, out[0][2] = 0;
    return 1;
  }
  const double rx = std::atan2(r[1][2], r[2][2]), rz = std::atan2(r[0][1], r[0][0]);
  out[0][0] = rx, out[0][1] = ry, out[0][2] = rz;
  // The same rotation reached the other way round. A half-turn about y first reads as x = pi, y =
  // 0, z = pi; this turns it into x = 0, y = pi, z = 0.
  out[1][0] = wrapAngle(rx + M_PI), out[1][1] = wrapAngle(M_PI - ry), out[1][2] = wrapAngle(rz + M_PI);
  return 2;
}

// The transform read so that the fields `moving` can be rewritten alone. A transform
// reads several ways (two sets of x-y-z angles; two scale signs traded for a half-turn
// about the third axis): this is the reading whose other parts are plainest, so a
// half-turn about y reads as that, not as half-turns about x and z with none about y,
// and a mirror in y as a negative y scale.
Parts readingFor(const Transform3D& t, std::span<const Field> moving) {
  const Parts plain = t.decompose();
  // Unit scales leave the turn by itself, so that signs can be traded between it and the scales
  // below.
  Parts turn = plain;
  turn.sx = turn.sy = turn.sz = 1;
  const Transform3D r = Transform3D::compose(turn);
  const double s[3] = {plain.sx, plain.sy, plain.sz};
  const auto isMoving = [&](Field f) { return std::find(moving.begin(), moving.end(), f) != moving.end(); };
  constexpr Field angles[3] = {&Parts::rx, &Parts::ry, &Parts::rz};
  constexpr Field scales[3] = {&Parts::sx, &Parts::sy, &Parts::sz};
  // Signs flip in pairs, which keeps the determinant and so leaves a rotation a rotation. Scale
  // acts on the rows, so negating a row of the turn and the matching scale together gives the same
  // matrix.
  constexpr double flips[4][3] = {{1, 1, 1}, {-1, -1, 1}, {-1, 1, -1}, {1, -1, -1}};
  Parts best = plain;
  double bestCost = std::numeric_limits<double>::infinity();
  for (const auto& f : flips) {
    double fr[3][3];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) fr[i][j] = f[i] * r.at(i, j);
    double e[2][3];
    const int n = eulerAngles(fr, e);
    for (int k = 0; k < n; ++k) {
      Parts p = plain;
      double cost = 0;
      for (int i = 0; i < 3; ++i) {
        p.*angles[i] = e[k][i];
        p.*scales[i] = s[i] * f[i];
        // Only the parts that stay put are charged for their angle. For a half-turn about y with y
        // moving, the reading (pi, 0, pi) costs 2pi and (0, pi, 0) costs nothing, so the second is
        // taken.
        if (!isMoving(angles[i])) cost += std::abs(e[k][i]);
        if (p.*scales[i] < 0) cost += M_PI;  // a mirror weighs as a half-turn
      }
      // The margin lets the earlier reading win a tie, so rounding noise does not make the choice
      // jump between equal ones.
      if (cost < bestCost - 1e-9) best = p, bestCost = cost;
    }
  }
  return best;
}

bool readTransformPart(const Transform3D& t, std::string_view sub, LayerValue& out) {
  if (sub == "translation")
    out = QSizeF(t.m41, t.m42);
  else if (sub == "translation.x")
    out = t.m41;
  else if (sub == "translation.y")
    out = t.m42;
  else if (sub == "translation.z")
    out = t.m43;
  else if (const auto fields = transformPart(sub); !fields.empty()) {
    // Reading picks its angles by the same rule as writing, so a value read from a key can be
    // written back to it without turning the layer. "scale" has three fields and gives their mean:
    // scales 2, 2 and 1 read as 5/3.
    const auto p = readingFor(t, fields);
    double sum = 0;
    for (auto f : fields) sum += p.*f;
    out = sum / double(fields.size());
  } else {
    return false;
  }
  return true;
}

// Rewrites one part and leaves the rest as it was, whatever it holds: the transform is
// read so that this part can move alone (a half-turn about y stays one while y is
// animated), and only the matrix's linear part is rebuilt.
bool writeTransformPart(Transform3D& t, std::string_view sub, const LayerValue& v) {
  // A size is accepted for the plain "translation" key only, and leaves m43 alone. The other keys
  // here take a number, and a value of the wrong type returns false with the matrix untouched.
  if (auto s = std::get_if<QSizeF>(&v)) {
    if (sub != "translation") return false;
    t.m41 = s->width(), t.m42 = s->height();
    return true;
  }
  const auto d = std::get_if<double>(&v);
  if (!d) return false;
  if (sub == "translation.x") return t.m41 = *d, true;
  if (sub == "translation.y") return t.m42 = *d, true;
  if (sub == "translation.z") return t.m43 = *d, true;
  const auto fields = transformPart(sub);
  if (fields.empty()) return false;
  // The reading has to be chosen before the fields are overwritten, since it depends on which of
  // them move. Writing "scale" sets x, y and z alike, so unequal scales are lost.
  auto p = readingFor(t, fields);
  for (auto f : fields) p.*f = *d;
  const Transform3D r = Transform3D::compose(p);
  // Just the upper 3 x 3 is copied back; the translation entries and the fourth column keep their
  // values.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) t.at(i, j) = r.at(i, j);
  return true;
}

}  // namespace

// The counter is atomic, so layers made on different threads still get different serials. The
// first is 1, and a serial is not used again when its layer dies.
Layer::Layer()
    : serial_([] {
        static std::atomic<std::uint64_t> next{0};
        return ++next;
      }()) {}

// Made on first use, so a layer that keeps no bitmaps pays for one pointer. It is const because
// drawing, which leaves the model alone, needs it too.
Layer::Cache& Layer::cache() const {
  if (!cache_) cache_ = std::make_unique<Cache>();
  return *cache_;
}

// Sublayers and the mask may be owned elsewhere as well and outlive this layer, so their back
// pointers are cleared before they dangle. Animations are stopped without notifying, and from a
// local list, so animations_ is already empty while the tracker runs.
Layer::~Layer() {
  for (auto& c : sublayers_) c->superlayer_ = nullptr;
  if (mask_) mask_->superlayer_ = nullptr;
  auto entries = std::move(animations_);
  for (auto& e : entries) AnimationTracker::stop(*e.animation, false, /*notify=*/false);
}

Layer* Layer::root() {
  Layer* l = this;
  while (l->superlayer_) l = l->superlayer_;
  return l;
}

// Puts a layer at an index, taking it out of its present place first, so a layer has one
// superlayer at a time. The index is clamped only after that removal, which may have shortened
// this same list. A null layer, or this layer itself, is ignored.
void Layer::attach(std::shared_ptr<Layer> layer, size_t index) {
  if (!layer || layer.get() == this) return;
  auto keep = layer;
  layer->removeFromSuperlayer();
  index = std::min(index, sublayers_.size());
  layer->superlayer_ = this;
  Layer* added = layer.get();
  sublayers_.insert(sublayers_.begin() + static_cast<std::ptrdiff_t>(index), std::move(layer));
  // The newcomer is drawn where it stands (and, moved within the tree, where it stood).
  added->changed();
}

void Layer::addSublayer(std::shared_ptr<Layer> layer) { attach(std::move(layer), sublayers_.size()); }
void Layer::insertSublayer(std::shared_ptr<Layer> layer, size_t index) { attach(std::move(layer), index); }

// With a sibling that is not in the list, the layer goes to the back, at index 0.
void Layer::insertSublayerBelow(std::shared_ptr<Layer> layer, const Layer* sibling) {
  auto it = std::find_if(sublayers_.begin(), sublayers_.end(), [&](auto& l) { return l.get() == sibling; });
  if (layer.get() == sibling) return;
  const bool sameParent = layer && layer->superlayer_ == this;
  size_t i = it == sublayers_.end() ? 0 : size_t(it - sublayers_.begin());
  // attach() removes the layer before inserting it, which shifts later siblings down by one. In A,
  // B, C, placing A below C starts with index 2 and is corrected to 1, giving B, A, C.
  if (sameParent) {
    auto own = std::find(sublayers_.begin(), sublayers_.end(), layer);
    if (size_t(own - sublayers_.begin()) < i) --i;
  }
  attach(std::move(layer), i);
}

// The mirror of insertSublayerBelow(): an unknown sibling puts the layer at the front, and the
// same shift is corrected. In A, B, C, placing A above C turns index 3 into 2, giving B, C, A.
void Layer::insertSublayerAbove(std::shared_ptr<Layer> layer, const Layer* sibling) {
  auto it = std::find_if(sublayers_.begin(), sublayers_.end(), [&](auto& l) { return l.get() == sibling; });
  if (layer.get() == sibling) return;
  const bool sameParent = layer && layer->superlayer_ == this;
  size_t i = it == sublayers_.end() ? sublayers_.size() : size_t(it - sublayers_.begin()) + 1;
  if (sameParent) {
    auto own = std::find(sublayers_.begin(), sublayers_.end(), layer);
    if (size_t(own - sublayers_.begin()) < i) --i;
  }
  attach(std::move(layer), i);
}

// The old layers are cut loose before the new ones are added, so one found in both lists is simply
// attached again and not searched for in a list already emptied. The local vector keeps them alive
// until the end.
void Layer::setSublayers(std::vector<std::shared_ptr<Layer>> layers) {
  auto old = std::move(sublayers_);
  sublayers_.clear();
  for (auto& l : old) l->superlayer_ = nullptr;
  changed();
  for (auto& l : layers) addSublayer(l);
}

// Takes out the mask or a sublayer; a child that is neither changes nothing. Losing a mask can
// alter the look of the whole layer, so that case ends in changed(), while a sublayer usually
// needs only its own area drawn again.
void Layer::detachChild(Layer* child) {
  if (mask_.get() == child) {
    mask_->superlayer_ = nullptr;
    mask_->isMask_ = false;
    mask_.reset();
  } else {
    auto it = std::find_if(sublayers_.begin(), sublayers_.end(), [&](auto& l) { return l.get() == child; });
    if (it == sublayers_.end()) return;
    (*it)->superlayer_ = nullptr;
    // Read before the erase, which may drop the list's owning pointer.
    const QRectF covered = (*it)->lastDeviceRect_;
    sublayers_.erase(it);
    // Copies of a replicator share their layers: a single covered area says too little.
    bool copied = false;
    for (const Layer* l = this; l && !copied; l = l->superlayer_) copied = dynamic_cast<const ReplicatorLayer*>(l);
    if (!copied) {
      sublayerLeft(covered);
      return;
    }
  }
  changed();
}

// Raises the subtree versions but not version_, since this layer's own properties are the same.
// The host hears of the vacated area first, then that the tree changed.
void Layer::sublayerLeft(const QRectF& covered) {
  if (isPresentation_) return;
  Layer* top = this;
  for (Layer* l = this; l; l = l->superlayer_) {
    ++l->subtreeVersion_;
    top = l;
  }
  if (!top->host_) return;
  top->host_->vacated(covered);
  top->host_->treeChanged();
}

void Layer::removeFromSuperlayer() {
  if (!superlayer_) return;
  // The parent's pointer may be the last owner, and detachChild() drops it while this method is
  // still running. shared_from_this() requires that the layer is held by a shared_ptr.
  auto keep = shared_from_this();
  superlayer_->detachChild(this);
}

// A mask shares superlayer_ with ordinary sublayers, so its changes climb to the root the same
// way; isMask_ tells the two apart. The new mask leaves its former place before its back pointer
// is set, or removal would look for it in the wrong parent.
void Layer::setMask(std::shared_ptr<Layer> mask) {
  if (mask_ == mask) return;
  if (mask_) {
    mask_->superlayer_ = nullptr;
    mask_->isMask_ = false;
  }
  if (mask) {
    mask->removeFromSuperlayer();
    mask->superlayer_ = this;
    mask->isMask_ = true;
  }
  mask_ = std::move(mask);
  changed();
}

// Geometry and look --------------------------------------------------------------

void Layer::setBounds(const QRectF& r) { assign(bounds_, r, "bounds"); }
void Layer::setPosition(QPointF p) { assign(position_, p, "position"); }
void Layer::setZPosition(double z) { assign(zPosition_, z, "zPosition"); }
void Layer::setAnchorPoint(QPointF p) { assign(anchorPoint_, p, "anchorPoint"); }
void Layer::setAnchorPointZ(double z) { assign(anchorPointZ_, z, "anchorPointZ"); }
void Layer::setTransform(const Transform3D& t) { assign(transform_, t, "transform"); }
void Layer::setSublayerTransform(const Transform3D& t) { assign(sublayerTransform_, t, "sublayerTransform"); }
void Layer::setDoubleSided(bool v) { assign(doubleSided_, v, "doubleSided"); }
void Layer::setContentsGravity(ContentsGravity g) { assign(contentsGravity_, g, "contentsGravity"); }
void Layer::setContentsRect(const QRectF& r) { assign(contentsRect_, r, "contentsRect"); }
void Layer::setContentsScale(double s) { assign(contentsScale_, s, "contentsScale"); }
void Layer::setBackgroundColor(const QColor& c) { assign(backgroundColor_, c, "backgroundColor"); }
void Layer::setCornerRadius(double r) { assign(cornerRadius_, r, "cornerRadius"); }
void Layer::setMaskedCorners(unsigned c) { assign(maskedCorners_, c, "maskedCorners"); }
void Layer::setBorderWidth(double w) { assign(borderWidth_, w, "borderWidth"); }
void Layer::setBorderColor(const QColor& c) { assign(borderColor_, c, "borderColor"); }
void Layer::setMasksToBounds(bool v) { assign(masksToBounds_, v, "masksToBounds"); }
// Passing false leaves lookVersion_ where it was while version_ rises, which marks the change as a
// fade of an otherwise unchanged drawing.
void Layer::setOpacity(double o) { assign(opacity_, o, "opacity", false); }
void Layer::setHidden(bool h) { assign(hidden_, h, "hidden"); }
void Layer::setAllowsGroupOpacity(bool v) { assign(allowsGroupOpacity_, v, "allowsGroupOpacity"); }
void Layer::setCompositingFilter(BlendMode m) { assign(compositingFilter_, m, "compositingFilter"); }
void Layer::setFilters(std::vector<LayerFilter> f) { assign(filters_, f, "filters"); }
void Layer::setShadowColor(const QColor& c) { assign(shadowColor_, c, "shadowColor"); }
void Layer::setShadowOpacity(double o) { assign(shadowOpacity_, o, "shadowOpacity"); }
void Layer::setShadowRadius(double r) { assign(shadowRadius_, r, "shadowRadius"); }
void Layer::setShadowOffset(QPointF o) { assign(shadowOffset_, o, "shadowOffset"); }
void Layer::setShouldRasterize(bool v) { assign(shouldRasterize_, v, "shouldRasterize"); }
void Layer::setRasterizationScale(double s) { assign(rasterizationScale_, s, "rasterizationScale"); }
void Layer::setKeepsTurns(bool v) { assign(keepsTurns_, v, "keepsTurns"); }
void Layer::setKeepsSizes(bool v) { assign(keepsSizes_, v, "keepsSizes"); }

// Compares cache keys, not pixels: copies sharing one image count as the same, while an equal
// picture built separately counts as a change.
void Layer::setContents(const QImage& image) {
  if (contents_.cacheKey() == image.cacheKey()) return;
  willChange("contents");
  contents_ = image;
  changed();
}

// There is no key path for the pattern, so it changes at once even in an animating transaction.
void Layer::setBackgroundPattern(const QImage& tile, QSizeF tileSize) {
  pattern_ = tile;
  patternSize_ = tileSize;
  changed();
}

// Paths are not compared; only going from none to none is skipped, so setting an equal path still
// repaints.
void Layer::setShadowPath(std::optional<QPainterPath> p) {
  if (!p && !shadowPath_) return;
  willChange("shadowPath");
  shadowPath_ = std::move(p);
  changed();
}

void Layer::setBeginTime(double t) {
  beginTime_ = t;
  timingChanged();
}
void Layer::setSpeed(double s) {
  speed_ = s;
  timingChanged();
}
void Layer::setTimeOffset(double t) {
  timeOffset_ = t;
  timingChanged();
}

// Timing reaches the whole subtree, because descendants derive their time from this layer. The
// tracker must therefore work out its schedule again as well as the host repaint.
void Layer::timingChanged() {
  changed();
  AnimationTracker::reschedule();
}

// Row-vector order, applied left to right: the anchor moves to the origin, the transform acts
// about it, and the result moves to the position. With bounds 100 x 50 at the origin, a central
// anchor, position (200, 100) and no transform, the corner (0, 0) lands at (150, 75).
Transform3D Layer::transformToSuperlayer() const {
  const double ax = bounds_.x() + anchorPoint_.x() * bounds_.width();
  const double ay = bounds_.y() + anchorPoint_.y() * bounds_.height();
  Transform3D m = Transform3D::translation(-ax, -ay, -anchorPointZ_);
  if (!transform_.isIdentity()) m = m * transform_;
  return m * Transform3D::translation(position_.x(), position_.y(), zPosition_);
}

// Works in this layer's own coordinates, so the anchor is moved back after the transform instead
// of on to position_. The identity case skips both translations.
Transform3D Layer::sublayerMatrix() const {
  if (sublayerTransform_.isIdentity()) return {};
  const double ax = bounds_.x() + anchorPoint_.x() * bounds_.width();
  const double ay = bounds_.y() + anchorPoint_.y() * bounds_.height();
  return Transform3D::translation(-ax, -ay) * sublayerTransform_ * Transform3D::translation(ax, ay);
}

// All four corners are mapped because a turn can make any of them the extreme one: a 100 x 50
// layer turned a quarter has a 50 x 100 frame.
QRectF Layer::frame() const {
  const Transform3D m = transformToSuperlayer();
  const QRectF b = bounds_;
  const QPointF c[4] = {m.map(b.topLeft()), m.map(b.topRight()), m.map(b.bottomLeft()), m.map(b.bottomRight())};
  double x0 = c[0].x(), x1 = x0, y0 = c[0].y(), y1 = y0;
  for (auto& p : c)
    x0 = std::min(x0, p.x()), x1 = std::max(x1, p.x()), y0 = std::min(y0, p.y()), y1 = std::max(y1, p.y());
  return {x0, y0, x1 - x0, y1 - y0};
}

// Ignores the transform, so frame() returns r while the transform is the identity. For r = (10,
// 20, 100, 50) and a central anchor the position becomes (60, 45). Bounds and position are set
// separately, so each can animate under its own key.
void Layer::setFrame(const QRectF& r) {
  setBounds(QRectF(bounds_.topLeft(), r.size()));
  setPosition({r.x() + anchorPoint_.x() * r.width(), r.y() + anchorPoint_.y() * r.height()});
}

// Time ----------------------------------------------------------------------------

double Layer::convertTime(double t, const Layer* from) const {
  // Into media time, then down the chain to this layer.
  if (from) {
    std::vector<const Layer*> chain;
    for (const Layer* l = from; l; l = l->superlayer_) chain.push_back(l);
    // Undoes each layer's time formula from the inside out. With begin 10 and speed 2, local time
    // 6 goes back to 6 / 2 + 10 = 13. A stopped layer has no inverse, so its begin time stands in
    // and division by zero is avoided.
    for (const Layer* l : chain) t = l->speed_ != 0 ? (t - l->timeOffset_) / l->speed_ + l->beginTime_ : l->beginTime_;
  }
  const Layer* chain[64];
  int n = 0;
  for (const Layer* l = this; l && n < 64; l = l->superlayer_) chain[n++] = l;
  // The array was filled from this layer upwards and is read backwards, since a parent's time must
  // be known before its child's. With begin 10 and speed 2, parent time 13 gives 6.
  for (int i = n - 1; i >= 0; --i) t = (t - chain[i]->beginTime_) * chain[i]->speed_ + chain[i]->timeOffset_;
  return t;
}

double Layer::localTime() const { return convertTime(Clock::media(), nullptr); }

// Animations ----------------------------------------------------------------------

void Layer::addAnimation(const std::shared_ptr<Animation>& animation, const std::string& key) {
  if (!animation || isPresentation_) return;
  // The defaults below are filled into a copy, so the caller can reuse or alter the original
  // without touching what runs here.
  auto copy = animation->clone();
  if (copy->duration <= 0)
    copy->duration = Transaction::animationDuration() > 0 ? Transaction::animationDuration() : 0.25;
  // Zero stands for now, in this layer's time rather than media time, so a slowed or shifted layer
  // still starts it at once.
  if (copy->beginTime == 0) copy->beginTime = localTime();
  if (auto g = std::dynamic_pointer_cast<AnimationGroup>(copy)) {
    // Children without a duration of their own last as long as the group.
    for (auto& c : g->animations)
      if (c->duration <= 0) c->duration = g->duration;
  }
  // The snapshot is the layer as it appears during this call, running animations included. Changes
  // made before the call are therefore already in it.
  if (auto t = std::dynamic_pointer_cast<Transition>(copy)) {
    t->snapshotBounds = bounds_;
    t->snapshot = renderImage(*this, 2, {.modelOnly = false});
  }
  std::string k = key.empty() ? "#" + std::to_string(++nextAnonymousKey_) : key;
  // The enclosing transaction's group counts this animation as one more still to end.
  if (auto group = Transaction::currentGroup()) {
    copy->group_ = group;
    group->pending += 1;
  }
  auto it = std::find_if(animations_.begin(), animations_.end(), [&](auto& e) { return e.key == k; });
  std::shared_ptr<Animation> replaced;
  if (it != animations_.end()) {
    replaced = it->animation;
    animations_.erase(it);
  }
  // A replacement goes to the end of the list instead of its old slot. Order matters, because
  // applyAnimations() runs through the list and a later entry can overwrite what an earlier one
  // wrote.
  animations_.push_back({k, copy});
  const auto fadesOnly = [](const Animation& a) {
    std::vector<std::string> paths;
    a.keyPaths(paths);
    return paths.size() == 1 && paths.front() == "opacity";
  };
  // The look counts as unchanged only if the new animation is a pure fade and so was any it
  // replaces; dropping a movement in favour of a fade still changes the drawing.
  changed(!fadesOnly(*copy) || (replaced && !fadesOnly(*replaced)));
  // An animation that repeats for ever has no end to wait for, so it is not tracked.
  if (std::isfinite(copy->activeDuration())) AnimationTracker::track(shared_from_this(), k, copy);
  // Stopped last, when the new animation is already listed under the key, so code run by the stop
  // finds the layer in its final state.
  if (replaced) AnimationTracker::stop(*replaced, false, true);
}

std::shared_ptr<const Animation> Layer::animationForKey(const std::string& key) const {
  for (auto& e : animations_)
    if (e.key == key) return e.animation;
  return nullptr;
}

// The local pointer keeps the animation alive after its entry is erased, and stop() runs last with
// finished false. An unknown key does nothing.
void Layer::removeAnimationForKey(const std::string& key) {
  auto it = std::find_if(animations_.begin(), animations_.end(), [&](auto& e) { return e.key == key; });
  if (it == animations_.end()) return;
  auto a = it->animation;
  animations_.erase(it);
  changed();
  AnimationTracker::stop(*a, false, true);
}

void Layer::removeAllAnimations() {
  if (animations_.empty()) return;
  // Moved out first, so an animation added while the old ones are being stopped goes into the
  // fresh list and does not disturb the loop.
  auto old = std::move(animations_);
  animations_.clear();
  changed();
  for (auto& e : old) AnimationTracker::stop(*e.animation, false, true);
}

void Layer::endAnimation(const std::string& key, bool finished) {
  auto it = std::find_if(animations_.begin(), animations_.end(), [&](auto& e) { return e.key == key; });
  if (it == animations_.end()) return;
  auto a = it->animation;
  // An animation with this flag off stays in the list and still takes part in presentations,
  // although the tracker is told that it ended.
  if (a->removedOnCompletion) {
    animations_.erase(it);
    changed();
  }
  AnimationTracker::stop(*a, finished, true);
}

std::vector<std::string> Layer::animationKeys() const {
  std::vector<std::string> keys;
  for (auto& e : animations_) keys.push_back(e.key);
  return keys;
}

void Layer::applyAnimations(Layer& p, double layerTime) const {
  for (auto& e : animations_) e.animation->apply(p, layerTime);
}

std::shared_ptr<Layer> Layer::presentation() const { return presentationAt(localTime()); }

std::shared_ptr<Layer> Layer::presentationAt(double layerTime) const {
  auto p = makeEmpty();
  // Makes willChange() and changed() return at once on the copy, so writing animated values to it
  // starts no further animation and notifies no host.
  p->isPresentation_ = true;
  copyInto(*p);
  applyAnimations(*p, layerTime);
  return p;
}

// A new property has to be added here, or presentation copies show its default. Sublayers, mask
// and animations are left out, and version_ records which state of the model was copied.
void Layer::copyInto(Layer& o) const {
  o.bounds_ = bounds_;
  o.position_ = position_;
  o.zPosition_ = zPosition_;
  o.anchorPoint_ = anchorPoint_;
  o.anchorPointZ_ = anchorPointZ_;
  o.transform_ = transform_;
  o.sublayerTransform_ = sublayerTransform_;
  o.doubleSided_ = doubleSided_;
  o.contents_ = contents_;
  o.contentsGravity_ = contentsGravity_;
  o.contentsRect_ = contentsRect_;
  o.contentsScale_ = contentsScale_;
  o.backgroundColor_ = backgroundColor_;
  o.pattern_ = pattern_;
  o.patternSize_ = patternSize_;
  o.cornerRadius_ = cornerRadius_;
  o.maskedCorners_ = maskedCorners_;
  o.borderWidth_ = borderWidth_;
  o.borderColor_ = borderColor_;
  o.masksToBounds_ = masksToBounds_;
  o.opacity_ = opacity_;
  o.hidden_ = hidden_;
  o.name_ = name_;
  o.allowsGroupOpacity_ = allowsGroupOpacity_;
  o.compositingFilter_ = compositingFilter_;
  o.filters_ = filters_;
  o.shadowColor_ = shadowColor_;
  o.shadowOpacity_ = shadowOpacity_;
  o.shadowRadius_ = shadowRadius_;
  o.shadowOffset_ = shadowOffset_;
  o.shadowPath_ = shadowPath_;
  o.shouldRasterize_ = shouldRasterize_;
  o.rasterizationScale_ = rasterizationScale_;
  o.keepsTurns_ = keepsTurns_;
  o.keepsSizes_ = keepsSizes_;
  o.beginTime_ = beginTime_;
  o.speed_ = speed_;
  o.timeOffset_ = timeOffset_;
  o.version_ = version_;
}

// Key-value access ----------------------------------------------------------------

LayerValue Layer::value(std::string_view keyPath) const {
  LayerValue v;
  readKey(keyPath, v);
  return v;
}

// willChange() comes first because it needs the value from before the write. A key or type that
// writeKey() refuses causes no repaint.
void Layer::setValue(std::string_view keyPath, const LayerValue& v) {
  willChange(keyPath);
  if (writeKey(keyPath, v)) changed();
}

// One table serves reading and writing, as Self may be const or not. No value means the key is not
// a plain field and the caller should try others; false means the field was found but refused the
// value.
template <class Self, class Use>
std::optional<bool> Layer::withField(Self& self, std::string_view k, Use&& use) {
  if (k == "bounds") return use(self.bounds_);
  if (k == "position") return use(self.position_);
  if (k == "zPosition") return use(self.zPosition_);
  if (k == "anchorPoint") return use(self.anchorPoint_);
  if (k == "anchorPointZ") return use(self.anchorPointZ_);
  if (k == "transform") return use(self.transform_);
  if (k == "sublayerTransform") return use(self.sublayerTransform_);
  if (k == "opacity") return use(self.opacity_);
  if (k == "backgroundColor") return use(self.backgroundColor_);
  if (k == "cornerRadius") return use(self.cornerRadius_);
  if (k == "borderWidth") return use(self.borderWidth_);
  if (k == "borderColor") return use(self.borderColor_);
  if (k == "contents") return use(self.contents_);
  if (k == "contentsRect") return use(self.contentsRect_);
  if (k == "contentsScale") return use(self.contentsScale_);
  if (k == "shadowColor") return use(self.shadowColor_);
  if (k == "shadowOpacity") return use(self.shadowOpacity_);
  if (k == "shadowRadius") return use(self.shadowRadius_);
  if (k == "shadowOffset") return use(self.shadowOffset_);
  return std::nullopt;
}

bool Layer::readKey(std::string_view k, LayerValue& out) const {
  // A plain field's answer is final. The keys below name parts of fields or need converting, and
  // the substr lengths there are those of the prefixes, dot included.
  if (auto r = withField(*this, k, reading(out))) return *r;
  if (k == "bounds.size")
    out = bounds_.size();
  else if (k == "bounds.origin")
    out = bounds_.topLeft();
  else if (k == "bounds.size.width")
    out = bounds_.width();
  else if (k == "bounds.size.height")
    out = bounds_.height();
  else if (k == "position.x")
    out = position_.x();
  else if (k == "position.y")
    out = position_.y();
  else if (startsWith(k, "transform."))
    return readTransformPart(transform_, k.substr(10), out);
  else if (startsWith(k, "sublayerTransform."))
    return readTransformPart(sublayerTransform_, k.substr(18), out);
  else if (k == "hidden")
    out = hidden_ ? 1.0 : 0.0;
  else if (k == "shadowPath")
    out = shadowPath_ ? LayerValue(*shadowPath_) : LayerValue();
  else if (startsWith(k, "filters.")) {
    const auto rest = k.substr(8);
    // The whole remainder after the name must match, so a filter called "melt" is not taken for
    // "melt2.inputRadius", and names may contain dots. With duplicate names the first filter
    // answers.
    for (auto& f : filters_)
      if (startsWith(rest, f.name) && rest.substr(f.name.size()) == ".inputRadius") {
        out = f.inputRadius;
        return true;
      }
    return false;
  } else {
    return false;
  }
  return true;
}

bool Layer::writeKey(std::string_view k, const LayerValue& v) {
  // Nothing clears the contents; a size stands for the shadow's offset too.
  if (k == "contents" && std::holds_alternative<std::monostate>(v)) return contents_ = QImage(), true;
  // Must come before withField(), which would find the point field and refuse a size.
  if (auto s = std::get_if<QSizeF>(&v); s && k == "shadowOffset")
    return shadowOffset_ = {s->width(), s->height()}, true;
  if (auto r = withField(*this, k, writing(v))) return *r;
  double d = 0;
  const bool isNumber = take(v, d);
  if (k == "bounds.size") {
    QSizeF s;
    if (!take(v, s)) return false;
    // Keeps the origin, just as moveTopLeft() below keeps the size.
    bounds_.setSize(s);
    return true;
  }
  if (k == "bounds.origin") {
    QPointF p;
    if (!take(v, p)) return false;
    bounds_.moveTopLeft(p);
    return true;
  }
  if (k == "bounds.size.width" && isNumber) return bounds_.setWidth(d), true;
  if (k == "bounds.size.height" && isNumber) return bounds_.setHeight(d), true;
  if (k == "position.x" && isNumber) return position_.setX(d), true;
  if (k == "position.y" && isNumber) return position_.setY(d), true;
  if (startsWith(k, "transform.")) return writeTransformPart(transform_, k.substr(10), v);
  if (startsWith(k, "sublayerTransform.")) return writeTransformPart(sublayerTransform_, k.substr(18), v);
  // Animated values may lie between 0 and 1, so the flag switches halfway: 0.4 shows the layer and
  // 0.5 hides it.
  if (k == "hidden" && isNumber) return hidden_ = d >= 0.5, true;
  // Any value that is not a path clears the shadow path and counts as written.
  if (k == "shadowPath") {
    if (auto p = std::get_if<QPainterPath>(&v)) return shadowPath_ = *p, true;
    shadowPath_.reset();
    return true;
  }
  if (startsWith(k, "filters.") && isNumber) {
    const auto rest = k.substr(8);
    for (auto& f : filters_)
      if (startsWith(rest, f.name) && rest.substr(f.name.size()) == ".inputRadius") return f.inputRadius = d, true;
  }
  return false;
}

// Must run before the field is written. It does nothing on presentation copies, outside an
// animating transaction, or for emitter cell keys.
void Layer::willChange(std::string_view key) {
  if (isPresentation_ || !Transaction::animatesChanges() || startsWith(key, "emitterCells.")) return;
  // Starts from the presented value, not the model's, so a change made halfway through an
  // animation carries on from where the layer appears instead of jumping.
  LayerValue from = presentation()->value(key);
  // Images change at once, as do values that cannot be interpolated.
  if (!layervalue::interpolable(from) || std::holds_alternative<QImage>(from)) return;
  auto a = BasicAnimation::make(std::string(key));
  a->fromValue = std::move(from);
  a->duration = Transaction::animationDuration();
  a->timingFunction = Transaction::animationTimingFunction().value_or(MediaTimingFunction::defaultTiming());
  // The key path doubles as the animation key, so a second change of the same property replaces
  // the first animation instead of adding to it.
  addAnimation(a, std::string(key));
}

// The host hangs on the root alone, so a layer in a tree without one gets false.
bool Layer::keepBitmapAhead() {
  const Layer* top = this;
  while (top->superlayer_) top = top->superlayer_;
  return top->host_ && top->host_->keepAhead(*this);
}

// Each ancestor's subtreeVersion_ rises, so an unchanged number means that nothing below was
// reported as changed. version_ rises on this layer alone.
void Layer::changed(bool looks) {
  if (isPresentation_) return;
  ++version_;
  // Takes the new version_ rather than counting by itself, so the two are equal exactly when the
  // latest change touched the look.
  if (looks) lookVersion_ = version_;
  Layer* top = this;
  for (Layer* l = this; l; l = l->superlayer_) {
    ++l->subtreeVersion_;
    top = l;
  }
  if (top->host_) top->host_->treeChanged();
}

// Geometry between layers ---------------------------------------------------------

namespace {

// From `l`'s coordinates to the space its root sits in.
Transform3D toRootSpace(const Layer* l) {
  Transform3D m = l->transformToSuperlayer();
  for (const Layer* s = l->superlayer(); s; s = s->superlayer()) {
    // A mask is not subject to its owner's sublayer transform. The test needs l to be the child
    // just left, which is why l follows s at the end of each round.
    const bool isMask = s->mask().get() == l;
    if (!isMask) m = m * s->sublayerMatrix();
    // Depth is dropped in each ancestor's plane before that ancestor's own transform applies,
    // unless it keeps depth. Flattening only at the end would let a tilted parent act on depth
    // that should be gone.
    if (!s->preservesDepth()) m = m.flattened();
    m = m * s->transformToSuperlayer();
    l = s;
  }
  return m.flattened();
}

}  // namespace

// Goes up from the source to root space and down again through this layer's inverse. Both layers
// must share a root for the result to mean anything, and a null source leaves the point in root
// space.
QPointF Layer::convertPoint(QPointF p, const Layer* from) const {
  const QTransform a = from ? toRootSpace(from).toQTransform() : QTransform();
  const QTransform b = toRootSpace(this).toQTransform();
  return b.inverted().map(a.map(p));
}

QPointF Layer::convertPointTo(QPointF p, const Layer* to) const {
  const QTransform a = toRootSpace(this).toQTransform();
  const QTransform b = to ? toRootSpace(to).toQTransform() : QTransform();
  return b.inverted().map(a.map(p));
}

// Gives the bounding box of the four converted corners, so between layers turned against each
// other the result is larger than the rectangle itself.
QRectF Layer::convertRect(const QRectF& r, const Layer* from) const {
  const QPointF c[4] = {convertPoint(r.topLeft(), from), convertPoint(r.topRight(), from),
                        convertPoint(r.bottomLeft(), from), convertPoint(r.bottomRight(), from)};
  double x0 = c[0].x(), x1 = x0, y0 = c[0].y(), y1 = y0;
  for (auto& p : c)
    x0 = std::min(x0, p.x()), x1 = std::max(x1, p.x()), y0 = std::min(y0, p.y()), y1 = std::max(y1, p.y());
  return {x0, y0, x1 - x0, y1 - y0};
}

// All four edges count as inside, so two touching layers both contain a point on their common edge
// and hitTest() takes the one in front.
bool Layer::containsPoint(QPointF p) const {
  return p.x() >= bounds_.left() && p.x() <= bounds_.right() && p.y() >= bounds_.top() && p.y() <= bounds_.bottom();
}

std::shared_ptr<Layer> Layer::hitTest(QPointF p) {
  if (hidden_) return nullptr;
  Transform3D m = transformToSuperlayer();
  // Undoes the same steps that place the layer for its parent; a mask has no sublayer matrix to
  // undo.
  if (superlayer_ && superlayer_->mask_.get() != this) m = m * superlayer_->sublayerMatrix();
  bool ok = false;
  const QTransform inv = m.flattened().toQTransform().inverted(&ok);
  // A layer scaled to nothing or turned edge-on has no inverse and cannot be hit, nor can its
  // sublayers.
  if (!ok) return nullptr;
  const QPointF local = inv.map(p);
  const bool inside = containsPoint(local);
  // Without clipping the search goes on, since sublayers may reach outside these bounds and still
  // be hit.
  if (masksToBounds_ && !inside) return nullptr;
  std::vector<Layer*> order;
  for (auto& s : sublayers_) order.push_back(s.get());
  // Sorted back to front and searched in reverse. The stable sort keeps list order for equal
  // depths, so the later sibling wins: A, B, C at depths 0, 5, 0 are tried as B, C, A.
  std::stable_sort(order.begin(), order.end(), [](Layer* a, Layer* b) { return a->zPosition_ < b->zPosition_; });
  for (auto it = order.rbegin(); it != order.rend(); ++it)
    if (auto hit = (*it)->hitTest(local)) return hit;
  return inside ? shared_from_this() : nullptr;
}

}  // namespace bk
