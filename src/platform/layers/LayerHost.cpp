#include "platform/layers/LayerHost.h"

#include <malloc.h>
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <limits>
#include <optional>
#include <span>
#include <tuple>
#include <utility>

#include "platform/Clock.h"
#include "platform/OneThreadPaint.h"
#include "platform/layers/Backing.h"
#include "platform/layers/KeptBitmaps.h"
#include "platform/layers/LayerCache.h"
#include "platform/layers/LayerRenderer.h"
#include "platform/layers/ReplicatorLayer.h"
#include "platform/layers/RunBitmap.h"

namespace bk {

namespace {

// Whether the animation's value may differ between the layer times `from` and `to`:
// before its begin, after its end and between its steps it holds still (or has no effect).
bool movesBetween(const Animation& a, double from, double to) {
  if (std::isnan(from)) return true;
  const auto [lo, hi] = a.stillAround(from);
  return to < lo || to >= hi;
}

// A span of layer time [from, until) in the parent's time; empty (at `parentTime`) where the
// layer's time runs backwards.
std::pair<double, double> inParentTime(const Layer& l, double from, double until, double t, double parentTime) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  if (from > t || until <= t) return {parentTime, parentTime};
  if (l.speed() == 0) return {-inf, inf};  // its time stands still whatever the parent's does
  if (l.speed() < 0) return {parentTime, parentTime};
  auto back = [&](double x) { return std::isinf(x) ? x : (x - l.timeOffset()) / l.speed() + l.beginTime(); };
  return {back(from), back(until)};
}

// Key paths that move a layer without changing how it looks.
bool placesOnly(const std::string& key) {
  return key.starts_with("transform") || key.starts_with("position") || key.starts_with("anchorPoint");
}

// Areas a frame is painted in at most: a few, or more where particles are told apart.
constexpr std::size_t kMostAreasOfPieces = 160;

// The areas cut into bands no drawing in which the raster painter slices.
std::vector<QRect> inBands(const std::vector<QRect>& areas) {
  std::vector<QRect> bands;
  for (const QRect& r : areas)
    for (int y = r.top(); y <= r.bottom(); y += kRowsNeverSliced)
      bands.emplace_back(r.left(), y, r.width(), std::min(kRowsNeverSliced, r.bottom() + 1 - y));
  return bands;
}

// A quarter of a device pixel: less than antialiasing shows from one frame to the next.
constexpr double kUnseenMove = 0.25;

// Whether drawing through `now` instead of `drawn` would move no point of `covered` (device
// pixels, as drawn through `drawn`) by more than it shows.
bool unseenMove(const Transform3D& drawn, const Transform3D& now, const QRectF& covered) {
  const QTransform before = drawn.toQTransform(), after = now.toQTransform();
  if (!before.isAffine() || !after.isAffine() || covered.isEmpty()) return false;
  bool ok = false;
  const QTransform shift = before.inverted(&ok) * after;
  if (!ok) return false;
  for (const QPointF c : {covered.topLeft(), covered.topRight(), covered.bottomLeft(), covered.bottomRight()}) {
    const QPointF d = shift.map(c) - c;
    if (d.x() * d.x() + d.y() * d.y() > kUnseenMove * kUnseenMove) return false;
  }
  return true;
}

}  // namespace

LayerHost::LayerHost(QSizeF size, double scale) {
  setSize(size, scale);
  enterCensus(this, true);
}

LayerHost::~LayerHost() {
  enterCensus(this, false);
  if (root_ && root_->host_ == this) root_->host_ = nullptr;
}

void LayerHost::setRootLayer(std::shared_ptr<Layer> root) {
  if (root_ && root_->host_ == this) root_->host_ = nullptr;
  root_ = std::move(root);
  if (root_) root_->host_ = this;
  runs_.clear();
  fullRepaint_ = true;
  clearedMuchAt_ = 0;
}

long long LayerHost::runBitmapBytes() const {
  long long bytes = 0;
  for (const RunBitmap& r : runs_) bytes += r.image.sizeInBytes();
  return bytes;
}

long long LayerHost::stillBitmapBytes() const {
  auto bytes = [](auto& self, const Layer& l) -> long long {
    long long sum = l.cache_ ? l.cache_->still.image().sizeInBytes() : 0;
    for (const auto& c : l.sublayers_) sum += self(self, *c);
    return l.mask_ ? sum + self(self, *l.mask_) : sum;
  };
  return root_ ? bytes(bytes, *root_) : 0;
}

long long LayerHost::keptBitmapBytes() const {
  auto bytes = [](auto& self, const Layer& l) -> long long {
    long long sum = l.cache_ ? l.cache_->bytes() : 0;
    for (const auto& s : l.sublayers_) sum += self(self, *s);
    return l.mask_ ? sum + self(self, *l.mask_) : sum;
  };
  return root_ ? bytes(bytes, *root_) : 0;
}

void LayerHost::setSize(QSizeF size, double scale) {
  // A panel that lets go of its backing (hidden a while) lets go of what its layers keep too:
  // they are drawn afresh when it shows again.
  if (size.isEmpty() && root_) {
    auto release = [](auto& self, const Layer& l) -> void {
      l.cache_.reset();
      for (const auto& s : l.sublayers_) self(self, *s);
      if (l.mask_) self(self, *l.mask_);
    };
    release(release, *root_);
  }
  size_ = size;
  scale_ = scale > 0 ? scale : 1;
  const QSize px(std::max(1, int(std::ceil(size.width() * scale_))),
                 std::max(1, int(std::ceil(size.height() * scale_))));
  if (image_.size() != px) {
    image_ = QImage();  // let go before the new one is made
    image_ = makeBacking(px);
    if (drawnWhole_) takeLargePages(image_);
  } else {
    image_.bits();  // a copy held elsewhere keeps its pixels
    clearBacking(image_, image_.rect());
  }
  runs_.clear();
  fullRepaint_ = true;
  clearedMuchAt_ = 0;
}

void LayerHost::setDrawnWhole(bool whole) {
  // Asked before the first frame, while none of the backing is taken yet.
  if (whole && !drawnWhole_) takeLargePages(image_);
  drawnWhole_ = whole;
}

Transform3D LayerHost::deviceTransform() const {
  return Transform3D::scale(scale_, -scale_) * Transform3D::translation(0, size_.height() * scale_);
}

bool LayerHost::needsUpdate() const {
  if (fullRepaint_ || isAnimating() || (root_ && root_->subtreeVersion_ != seenSubtree_)) return true;
  return activity_.nextStart && Clock::media() >= *activity_.nextStart;
}

bool LayerHost::keepAhead(const Layer& l) {
  // Only as painted last and still: a change or a motion not painted yet would be kept as it
  // was before.
  if (!renderer_ || needsUpdate() || l.timedBelow_ || std::isnan(l.drawnTime_)) return false;
  renderer_->restart(now_);
  renderer_->setDeviceRegion(image_.rect(), image_.rect(), frame_);
  return renderer_->keepAhead(l);
}

void LayerHost::treeChanged() {
  if (notified_) return;
  notified_ = true;
  if (onChange_) onChange_();
}

QRect LayerHost::devicePixels(const QRectF& r) const {
  if (r.isEmpty()) return {};
  return r.toAlignedRect().adjusted(-1, -1, 1, 1).intersected(image_.rect());
}

void LayerHost::damage(const QRectF& r) {
  if (const QRect px = devicePixels(r); !px.isEmpty()) damage_.push_back(px);
}

void LayerHost::vacated(const QRectF& r) {
  if (r.isEmpty()) return;
  const QRect px = r.toAlignedRect().adjusted(-1, -1, 1, 1).intersected(image_.rect());
  if (!px.isEmpty()) vacated_.push_back(px);
}

void LayerHost::noteAnimations(const Layer& l, double t, double rate) {
  if (rate == 0) return;                       // a paused subtree holds still
  if (l.isLive()) activity_.repeating = true;  // sparks, smoke: a loop like any other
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

// What collecting one layer works out, step by step.
struct LayerHost::Collecting {
  Collected out;
  // The layer time around its own over which nothing below changes.
  double quietFrom = -std::numeric_limits<double>::infinity();
  double quietUntil = std::numeric_limits<double>::infinity();
  const Layer* shown = nullptr;  // the presentation drawn
  bool self = false;             // the layer needs drawing again
  bool look = false;             // its look changed, more than its opacity
  bool fades = false;            // only its own opacity moved: its look stays as it was
  bool moves = false;            // only its place moved (turning, swaying): perhaps by less than shows
  bool held = false;             // drawn where it was last painted
  bool liveOnly = false;         // changed only as its particles live on
  bool inner = false;            // something below changed
  bool timed = false;            // animations or live particles in the subtree
  bool told = false;             // its content's pieces told apart, in `pieces`
  std::vector<QRect> pieces;

  void holds(double from, double until) {
    quietFrom = std::max(quietFrom, from);
    quietUntil = std::min(quietUntil, until);
  }
  // What a sublayer (or a copy of it) collected.
  void add(const Collected& below, const Layer& sublayer) {
    inner |= below.changed;
    out.blends |= below.blends;
    timed |= sublayer.timedBelow_;
  }
  // Reaching as far as `rect` too, within `clip` where that is not null.
  void reach(const QRectF& rect, const QRectF& clip) {
    out.rect = out.rect.united(clip.isNull() ? rect : rect.intersected(clip));
  }
};

LayerHost::Collected LayerHost::collect(const Layer& l, const Transform3D& parentWorld, double parentTime, double rate,
                                        bool record) {
  if (const std::optional<Collected> before = asMeasured(l, parentWorld, parentTime, rate)) return *before;
  const Activity outer = std::exchange(activity_, {});
  const double t = LayerRenderer::layerTime(l, parentTime);
  const double ownRate = rate * l.speed_;
  Collecting c;
  if (l.isLive()) c.holds(t, t);
  for (const auto& e : l.animations_) {
    const auto [from, until] = e.animation->stillAround(t);
    c.holds(from, until);
  }
  changeOf(l, parentWorld, t, ownRate, record, c);
  noteAnimations(l, t, ownRate);
  const Layer& p = *c.shown;
  c.out.blends = p.compositingFilter_ != BlendMode::Normal;
  c.timed = !l.animations_.empty() || l.isLive();
  if (!c.held) const_cast<Layer&>(l).drawnTime_ = p.hidden_ ? std::numeric_limits<double>::quiet_NaN() : t;
  if (!p.hidden_) {
    collectShown(l, p, p.transformToSuperlayer() * parentWorld, t, ownRate, record, c);
  } else {
    c.out.changed = c.self;
    c.timed = true;  // what lies hidden below was not looked at
  }
  if (record && c.self) damageOf(l, parentWorld, c);
  remember(l, parentWorld, parentTime, t, rate, c);
  activity_.moving |= outer.moving;
  activity_.repeating |= outer.repeating;
  if (outer.nextStart) activity_.nextStart = std::min(activity_.nextStart.value_or(*outer.nextStart), *outer.nextStart);
  return c.out;
}

std::optional<LayerHost::Collected> LayerHost::asMeasured(const Layer& l, const Transform3D& parentWorld,
                                                          double parentTime, double rate) {
  // A subtree with nothing timed in it, unchanged since it was measured under the same
  // transform, lies where it lay and has nothing to draw again.
  if (!l.timedBelow_ && l.measuredSubtree_ == l.subtreeVersion_ && l.measuredUnder_ == parentWorld)
    return Collected{l.lastDeviceRect_, false, l.blendsBelow_};
  // Nor has one whose loops all hold between their steps: it tells again what it told of
  // its animations. (A replicator's sublayers are walked at each copy's time: never held.)
  if (inCopies_ == 0 && parentTime >= l.quietFrom_ && parentTime < l.quietUntil_ && rate == l.quietRate_ &&
      l.measuredSubtree_ == l.subtreeVersion_ && l.measuredUnder_ == parentWorld) {
    activity_.moving |= l.quietMoving_;
    activity_.repeating |= l.quietRepeating_;
    if (std::isfinite(l.quietNextStart_))
      activity_.nextStart = std::min(activity_.nextStart.value_or(l.quietNextStart_), l.quietNextStart_);
    return Collected{l.lastDeviceRect_, false, l.blendsBelow_, l.quietFrom_, l.quietUntil_};
  }
  return std::nullopt;
}

// A layer needs drawing again when its model changed, or time moved it: a running animation,
// or live particles.
void LayerHost::changeOf(const Layer& l, const Transform3D& parentWorld, double t, double rate, bool record,
                         Collecting& c) {
  LayerRenderer& r = *renderer_;
  c.shown = &r.presentation(l, t);
  // Only its own opacity set, or a fade of it begun, since it was painted: as a fade in time.
  const bool modelFades = l.version_ != l.seenVersion_ && l.lookVersion_ <= l.seenVersion_;
  c.self = l.version_ != l.seenVersion_ && !modelFades;
  c.fades = modelFades;
  if (!c.self && t != l.seenTime_) movedInTime(l, t, rate, c);
  // Drawn where it was last painted while no point of it would move a quarter of a pixel.
  if (c.moves && !c.self && !c.fades && record && !c.shown->hidden_ && !std::isnan(l.drawnTime_)) {
    c.held = unseenMove(l.drawnWorld_, c.shown->transformToSuperlayer() * parentWorld, l.lastDeviceRect_);
    if (c.held) c.shown = &r.presentation(l, l.drawnTime_);
  }
  c.self |= c.moves && !c.held;
  const_cast<Layer&>(l).heldPass_ = c.held ? r.pass_ : 0;
  c.look = c.self;
  c.self |= c.fades;
}

// What time did to the layer since it was painted: its particles lived on, or its animations
// faded it, moved it, or changed it otherwise.
void LayerHost::movedInTime(const Layer& l, double t, double rate, Collecting& c) {
  c.self = l.isLive() && rate != 0;
  c.liveOnly = c.self && l.animations_.empty();
  for (const auto& e : l.animations_) {
    if (c.self) break;
    const Animation& a = *e.animation;
    if (!movesBetween(a, l.seenTime_, t)) continue;
    keys_.clear();
    a.keyPaths(keys_);
    if (keys_.size() == 1 && keys_.front() == "opacity") {
      c.fades = true;
    } else if (std::all_of(keys_.begin(), keys_.end(), placesOnly) && t < a.beginTime + a.activeDuration()) {
      c.moves = true;
    } else {
      c.self = true;  // anything else, or a motion that ended: drawn exactly where it ends
    }
  }
  // Key frames hold still between some of their values.
  if (c.fades && !c.self) c.fades = c.shown->opacity_ != l.seenOpacity_;
}

// A layer shown at `w`: where it and all below it reach, and what below it changed.
void LayerHost::collectShown(const Layer& l, const Layer& p, const Transform3D& w, double t, double rate, bool record,
                             Collecting& c) {
  const_cast<Layer&>(l).drawnWorld_ = w;
  c.out.rect = LayerRenderer::mapRect(w, renderer_->ownExtent(l, p));
  const QRectF clip = p.masksToBounds_ ? LayerRenderer::mapRect(w, p.bounds_) : QRectF();
  const Transform3D cw = LayerRenderer::childParentWorld(l, p, w);
  if (dynamic_cast<const ReplicatorLayer*>(&l))
    collectCopies(l, static_cast<const ReplicatorLayer&>(p), cw, clip, t, rate, c);
  else
    collectSublayers(l, p, cw, clip, t, rate, record, c);
  if (!l.sublayers_.empty() && !l.drawsSublayersInContent() && !p.masksToBounds_)
    c.out.rect = LayerRenderer::withSubtreeReach(p, w, c.out.rect);
  if (l.mask_) {
    const Collected mask = collect(*l.mask_, w, t, rate, false);
    c.holds(mask.quietFrom, mask.quietUntil);
    c.timed |= l.mask_->timedBelow_;
    c.out.rect = c.out.rect.intersected(mask.rect);
    c.self |= mask.changed;
    c.look |= mask.changed;
  }
  c.out.changed = c.self || c.inner;
  tellPieces(l, p, w, c);
}

// Copies share their layers, so any change inside repaints every copy.
void LayerHost::collectCopies(const Layer& l, const ReplicatorLayer& p, const Transform3D& cw, const QRectF& clip,
                              double t, double rate, Collecting& c) {
  c.holds(t, t);
  ++inCopies_;
  for (int k = 0; k < p.instanceCount(); ++k) {
    const Transform3D iw = p.instanceMatrix(k) * cw;
    for (auto& s : l.sublayers_) {
      const Collected below = collect(*s, iw, t - k * p.instanceDelay(), rate, false);
      c.add(below, *s);
      c.reach(below.rect, clip);
    }
  }
  --inCopies_;
  c.self |= c.inner;
}

void LayerHost::collectSublayers(const Layer& l, const Layer& p, const Transform3D& cw, const QRectF& clip, double t,
                                 double rate, bool record, Collecting& c) {
  // Sublayers its content shows change what that content draws, which reaches only as far
  // as the content's own extent: they repaint that, not their own areas.
  const bool shownInContent = l.drawsSublayersInContent();
  // A change under a blur spreads as far as the blur does: the whole group repaints.
  const bool own = record && !shownInContent && p.filters_.empty();
  for (auto& s : l.sublayers_) {
    const Collected below = collect(*s, cw, t, rate, own);
    c.holds(below.quietFrom, below.quietUntil);
    c.add(below, *s);
    if (!shownInContent) c.reach(below.rect, clip);
    if (!own) c.self |= below.changed;
  }
}

// Content of many small pieces, and nothing else about the layer drawn or changed: the
// pieces' places before and after are what it repaints, not one box around them all.
void LayerHost::tellPieces(const Layer& l, const Layer& p, const Transform3D& w, Collecting& c) {
  const std::vector<QRectF>* given = l.sublayers_.empty() && !l.mask_ && p.contents_.isNull() &&
                                             p.backgroundColor_.alpha() == 0 && p.borderWidth_ <= 0 &&
                                             p.shadowOpacity_ <= 0 && p.filters_.empty() && !p.masksToBounds_
                                         ? l.contentPieces()
                                         : nullptr;
  if (given)
    for (const QRectF& b : *given)
      if (const QRect px = devicePixels(LayerRenderer::mapRect(w, b)); !px.isEmpty()) c.pieces.push_back(px);
  c.told = given != nullptr;
}

// A layer that needs drawing again damages where it was and where it is: only its pieces'
// places where just its particles lived on.
void LayerHost::damageOf(const Layer& l, const Transform3D& parentWorld, const Collecting& c) {
  if (c.liveOnly && c.told && l.piecesTold_ && l.measuredUnder_ == parentWorld) {
    pieces_.insert(pieces_.end(), l.lastDevicePieces_.begin(), l.lastDevicePieces_.end());
    pieces_.insert(pieces_.end(), c.pieces.begin(), c.pieces.end());
    for (const QRectF& r : {l.lastDeviceRect_, c.out.rect})
      if (const QRect px = devicePixels(r); !px.isEmpty()) piecesWhole_.push_back(px);
    return;
  }
  if (damageFade(l, c)) return;
  damage(l.lastDeviceRect_);
  if (c.out.rect != l.lastDeviceRect_) damage(c.out.rect);
}

bool LayerHost::damageFade(const Layer& l, const Collecting& c) {
  Layer& m = const_cast<Layer&>(l);
  const Layer& p = *c.shown;
  const bool picture = c.fades && !c.look && !c.inner && c.out.rect == l.lastDeviceRect_ && l.sublayers_.empty() &&
                       !l.mask_ && !l.drawsContent() && !l.isLive() && !p.contents_.isNull() &&
                       p.backgroundColor_.alpha() == 0 && p.pattern_.isNull() && p.borderWidth_ <= 0 &&
                       p.shadowOpacity_ <= 0 && p.filters_.empty() && p.compositingFilter_ == BlendMode::Normal;
  if (picture && l.wholeOpacity_ >= 0) {
    // Pixels of the picture that the change since it was painted whole moves by a level
    // at most are left as they are: the faint rim of a soft glow waits for a larger change.
    // Each is then a level off, two where the rest of the frame painted it between.
    const double change = std::abs(p.opacity_ - l.wholeOpacity_) * 255;
    if (alphaBoxes_.size() > 64) alphaBoxes_.clear();
    const AlphaBoxes& boxes = alphaBoxes_.try_emplace(p.contents_.cacheKey(), p.contents_).first->second;
    const LayerRenderer::PlacedContents placed = LayerRenderer::placeContents(p, l.drawnWorld_);
    // A pixel of the picture reaches its neighbours as it is scaled: one more each side.
    const QRect over = boxes.over(1 / std::max(change, 1e-9));
    const QRectF shows = over.isEmpty() ? QRectF() : QRectF(over.adjusted(-1, -1, 1, 1)).intersected(placed.src);
    const QRectF part = l.fadedPart_.united(shows.isEmpty() ? QRectF() : placed.m.mapRect(shows));
    const QRectF whole = l.lastDeviceRect_;
    if (placed.valid && part.width() * part.height() < 0.85 * whole.width() * whole.height()) {
      damage(part);
      m.fadedPart_ = part;
      return true;
    }
  }
  m.wholeOpacity_ = p.opacity_;
  m.fadedPart_ = QRectF();
  return false;
}

// What the layer's next collecting goes by: where it lay, what it showed, since when it holds
// still, and over what span of parent time at `parentRate` it tells again what it told now.
void LayerHost::remember(const Layer& l, const Transform3D& parentWorld, double parentTime, double t, double parentRate,
                         Collecting& c) {
  Layer& m = const_cast<Layer&>(l);
  m.lastDeviceRect_ = c.out.rect;
  m.piecesTold_ = c.told;
  if (c.told)
    m.lastDevicePieces_.swap(c.pieces);
  else
    m.lastDevicePieces_.clear();
  m.seenVersion_ = l.version_;
  m.seenTime_ = t;
  m.seenOpacity_ = c.shown->opacity_;
  m.blendsBelow_ = c.out.blends;
  m.timedBelow_ = c.timed;
  m.measuredSubtree_ = l.subtreeVersion_;
  m.measuredUnder_ = parentWorld;
  if (c.out.changed) m.stillSince_ = frame_;
  if (c.look || c.inner) m.lookSince_ = frame_;
  std::tie(c.out.quietFrom, c.out.quietUntil) = inParentTime(l, c.quietFrom, c.quietUntil, t, parentTime);
  m.quietFrom_ = c.out.quietFrom;
  m.quietUntil_ = c.out.quietUntil;
  m.quietRate_ = parentRate;
  m.quietMoving_ = activity_.moving;
  m.quietRepeating_ = activity_.repeating;
  m.quietNextStart_ = activity_.nextStart.value_or(std::numeric_limits<double>::infinity());
}

void LayerHost::drawBacking(QPainter& painter, const QRect& dirty, const QImage& image, double scale) {
  painter.drawImage(QRectF(dirty), image, QRectF(QPointF(dirty.topLeft()) * scale, QSizeF(dirty.size()) * scale));
}

QRect LayerHost::pointsCovering(const QRect& devicePixels, double scale) {
  if (scale == 1) return devicePixels;
  return QRectF(QPointF(devicePixels.topLeft()) / scale, QSizeF(devicePixels.size()) / scale).toAlignedRect();
}

QRegion LayerHost::update(double mediaTime) {
  LayerHost* self = this;
  const std::vector<std::vector<QRect>> areas = update(std::span<LayerHost* const>(&self, 1), mediaTime);
  QRegion painted;
  for (const QRect& r : areas.front()) painted += r;
  return painted;
}

bool LayerHost::prepare(double t, std::vector<QRect>& areas) {
  if (!renderer_)
    renderer_ = std::make_unique<LayerRenderer>(false, t);
  else
    renderer_->restart(t);
  now_ = t;
  ++frame_;
  notified_ = false;
  damage_.swap(vacated_);
  vacated_.clear();
  pieces_.clear();
  piecesWhole_.clear();
  activity_ = {};
  if (root_) {
    collect(*root_, deviceTransform(), t, 1.0, true);
    seenSubtree_ = root_->subtreeVersion_;
  }
  if (fullRepaint_) {
    damage_.assign(1, image_.rect());
    pieces_.clear();
    piecesWhole_.clear();
    fullRepaint_ = false;
  }
  lastPaintedArea_ = 0;
  // At rest nothing is drawn over and over: the runs' bitmaps are let go, and the pages of
  // the backing that what moved left clear.
  if (!isAnimating()) {
    runs_.clear();
    if (damage_.empty() && releasedAt_ != paintedFrames_) {
      releaseClearPages(image_);
      releasedAt_ = paintedFrames_;
    }
  }
  if (damage_.empty() && pieces_.empty()) return false;
  ++paintedFrames_;
  std::erase_if(runs_, [&](const RunBitmap& r) { return r.used + 30 < paintedFrames_; });
  renderer_->setRunBitmaps(&runs_, paintedFrames_);
  if (pieces_.empty()) {
    areas = mergeDamage(std::move(damage_));
  } else {
    // Particles scattered wide repaint in many small areas (the star field under falling
    // snow laid again only under the flakes), unless those cover much of what one box about
    // them would: then each area's own walk and its particles drawn in parts cost more.
    std::vector<QRect> told = damage_;
    told.insert(told.end(), pieces_.begin(), pieces_.end());
    areas = mergeDamage(std::move(told), kMostAreasOfPieces);
    damage_.insert(damage_.end(), piecesWhole_.begin(), piecesWhole_.end());
    std::vector<QRect> whole = mergeDamage(std::move(damage_));
    const auto pixels = [](const std::vector<QRect>& rs) {
      long long n = 0;
      for (const QRect& r : rs) n += static_cast<long long>(r.width()) * r.height();
      return n;
    };
    if (pixels(areas) * 3 > pixels(whole)) areas = std::move(whole);
  }
  damage_.clear();
  return true;
}

void LayerHost::paint(double t, const std::vector<QRect>& areas) {
  LayerRenderer& renderer = *renderer_;
  const Transform3D device = deviceTransform();
  QPainter q(&image_);
  renderer.setGivesPagesBack(clearedMuchAt_ == 0 || clearedMuchAt_ + 1 != paintedFrames_);
  // Each area on its own, under a plain rectangular clip: the painter's fast paths (whole
  // bitmaps blitted, fills without spans) hold only under such a clip.
  for (const QRect& r : areas) {
    q.resetTransform();  // drawing leaves the last layer's transform on the painter
    q.setOpacity(1);
    q.setClipRect(r);
    if (!root_) {
      q.setCompositionMode(QPainter::CompositionMode_Source);
      q.fillRect(r, Qt::transparent);
      continue;
    }
    q.setCompositionMode(QPainter::CompositionMode_SourceOver);
    renderer.setDeviceRegion(r, image_.rect(), frame_);
    renderer.drawArea(q, *root_, device, t);
  }
  paintedTurned_ = renderer.drewTurned();
  if (renderer.clearedMuch()) clearedMuchAt_ = paintedFrames_;
}

std::vector<std::vector<QRect>> LayerHost::update(std::span<LayerHost* const> hosts, double mediaTime) {
  const double t = mediaTime < 0 ? Clock::media() : mediaTime;
  // Every host is brought up to date first, then all paint in one go: one hand-off to a
  // painting thread for the lot, not one a host.
  std::vector<std::vector<QRect>> areas(hosts.size());
  bool any = false;
  for (std::size_t k = 0; k < hosts.size(); ++k) {
    any |= hosts[k]->prepare(t, areas[k]);
  }
  if (!any) return areas;
  // A frame of some thousands of pixels is painted in this wake, each area in bands too low
  // for Qt's painter to slice a drawing across the pool: handing the frame to the painting
  // thread (a wake there, one back and the tick asleep between) costs more than its pixels
  // and the bands' extra walks of the tree. (Bitmaps drawn whole on the way are made on the
  // painting thread unless they are as low.) A turned drawing's antialiased edges give many
  // spans a row, so a host whose last frame drew one is painted on the painting thread.
  long long pixels = 0;
  bool turned = false;
  for (std::size_t k = 0; k < hosts.size(); ++k) {
    for (const QRect& r : areas[k]) pixels += static_cast<long long>(r.width()) * r.height();
    turned |= !areas[k].empty() && hosts[k]->paintedTurned_;
  }
  if (pixels <= kPaintedInPlace && !turned) {
    for (std::size_t k = 0; k < hosts.size(); ++k)
      if (!areas[k].empty()) hosts[k]->paint(t, inBands(areas[k]));
  } else {
    paintInOneThread(std::numeric_limits<int>::max(), [&] {
      for (std::size_t k = 0; k < hosts.size(); ++k)
        if (!areas[k].empty()) hosts[k]->paint(t, areas[k]);
    });
  }
  KeptBitmaps::shared().releaseIdle(Clock::media());
  censusNow();
  // Bitmaps let go of leave holes in the heap that the allocator keeps; now and then the
  // pages of the holes go back to the system.
  static auto lastTrim = std::chrono::steady_clock::now();
  if (const auto now = std::chrono::steady_clock::now(); now - lastTrim > std::chrono::seconds(5)) {
    lastTrim = now;
    malloc_trim(0);
  }
  for (std::size_t k = 0; k < hosts.size(); ++k)
    for (const QRect& r : areas[k]) hosts[k]->lastPaintedArea_ += static_cast<long long>(r.width()) * r.height();
  return areas;
}

}  // namespace bk
