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

// The most pixels a frame may have to be painted in the tick's own wake.
constexpr long long kPaintedHere = 16384;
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
  } else {
    image_.bits();  // a copy held elsewhere keeps its pixels
    clearBacking(image_, image_.rect());
  }
  runs_.clear();
  fullRepaint_ = true;
  clearedMuchAt_ = 0;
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

LayerHost::Collected LayerHost::collect(const Layer& l, const Transform3D& parentWorld, double parentTime, double rate,
                                        bool record) {
  // A subtree with nothing timed in it, unchanged since it was measured under the same
  // transform, lies where it lay and has nothing to draw again.
  if (!l.timedBelow_ && l.measuredSubtree_ == l.subtreeVersion_ && l.measuredUnder_ == parentWorld)
    return {l.lastDeviceRect_, false, l.blendsBelow_};
  // Nor has one whose loops all hold between their steps: it tells again what it told of
  // its animations. (A replicator's sublayers are walked at each copy's time: never held.)
  if (inCopies_ == 0 && parentTime >= l.quietFrom_ && parentTime < l.quietUntil_ && rate == l.quietRate_ &&
      l.measuredSubtree_ == l.subtreeVersion_ && l.measuredUnder_ == parentWorld) {
    activity_.moving |= l.quietMoving_;
    activity_.repeating |= l.quietRepeating_;
    if (std::isfinite(l.quietNextStart_))
      activity_.nextStart = std::min(activity_.nextStart.value_or(l.quietNextStart_), l.quietNextStart_);
    return {l.lastDeviceRect_, false, l.blendsBelow_, l.quietFrom_, l.quietUntil_};
  }
  const Activity outer = std::exchange(activity_, {});
  const double parentRate = rate;
  LayerRenderer& r = *renderer_;
  const double t = LayerRenderer::layerTime(l, parentTime);
  rate *= l.speed_;
  // The layer time around `t` over which nothing below changes.
  double quietFrom = -std::numeric_limits<double>::infinity(), quietUntil = std::numeric_limits<double>::infinity();
  const auto holds = [&](double from, double until) {
    quietFrom = std::max(quietFrom, from);
    quietUntil = std::min(quietUntil, until);
  };
  if (l.isLive()) holds(t, t);
  for (const auto& e : l.animations_) {
    const auto [from, until] = e.animation->stillAround(t);
    holds(from, until);
  }
  const Layer* shown = &r.presentation(l, t);
  // A layer needs drawing again when its model changed, or time moved it: a running
  // animation, or live particles.
  // Only its own opacity set, or a fade of it begun, since it was painted: as a fade in time.
  const bool modelFades = l.version_ != l.seenVersion_ && l.lookVersion_ <= l.seenVersion_;
  bool self = l.version_ != l.seenVersion_ && !modelFades;
  bool fades = modelFades;  // only its own opacity moved: its look stays as it was
  bool moves = false;       // only its place moved (turning, swaying): perhaps by less than shows
  bool liveOnly = false;    // changed only as its particles live on
  if (!self && t != l.seenTime_) {
    self = l.isLive() && rate != 0;
    liveOnly = self && l.animations_.empty();
    for (const auto& e : l.animations_) {
      if (self) break;
      const Animation& a = *e.animation;
      if (!movesBetween(a, l.seenTime_, t)) continue;
      keys_.clear();
      a.keyPaths(keys_);
      if (keys_.size() == 1 && keys_.front() == "opacity") {
        fades = true;
      } else if (std::all_of(keys_.begin(), keys_.end(), placesOnly) && t < a.beginTime + a.activeDuration()) {
        moves = true;
      } else {
        self = true;  // anything else, or a motion that ended: drawn exactly where it ends
      }
    }
    // Key frames hold still between some of their values.
    if (fades && !self) fades = shown->opacity_ != l.seenOpacity_;
  }
  // Drawn where it was last painted while no point of it would move a quarter of a pixel.
  bool held = false;
  if (moves && !self && !fades && record && !shown->hidden_ && !std::isnan(l.drawnTime_)) {
    held = unseenMove(l.drawnWorld_, shown->transformToSuperlayer() * parentWorld, l.lastDeviceRect_);
    if (held) shown = &r.presentation(l, l.drawnTime_);
  }
  self |= moves && !held;
  const Layer& p = *shown;
  Layer& m = const_cast<Layer&>(l);
  m.heldPass_ = held ? r.pass_ : 0;
  bool look = self;
  self |= fades;
  noteAnimations(l, t, rate);
  Collected out;
  std::vector<QRect> pieces;
  bool told = false;
  out.blends = p.compositingFilter_ != BlendMode::Normal;
  bool inner = false;
  bool timed = !l.animations_.empty() || l.isLive();
  if (!held) m.drawnTime_ = p.hidden_ ? std::numeric_limits<double>::quiet_NaN() : t;
  if (!p.hidden_) {
    const Transform3D w = p.transformToSuperlayer() * parentWorld;
    m.drawnWorld_ = w;
    out.rect = LayerRenderer::mapRect(w, r.ownExtent(l, p));
    const QRectF clip = p.masksToBounds_ ? LayerRenderer::mapRect(w, p.bounds_) : QRectF();
    const Transform3D cw = LayerRenderer::childParentWorld(l, p, w);
    auto* rep = dynamic_cast<const ReplicatorLayer*>(&l);
    if (rep) {
      // Copies share their layers, so any change inside repaints every copy.
      const auto& rp = static_cast<const ReplicatorLayer&>(p);
      holds(t, t);
      ++inCopies_;
      for (int k = 0; k < rp.instanceCount(); ++k) {
        const Transform3D iw = rp.instanceMatrix(k) * cw;
        for (auto& c : l.sublayers_) {
          const Collected cc = collect(*c, iw, t - k * rp.instanceDelay(), rate, false);
          out.rect = out.rect.united(clip.isNull() ? cc.rect : cc.rect.intersected(clip));
          inner |= cc.changed;
          out.blends |= cc.blends;
          timed |= c->timedBelow_;
        }
      }
      --inCopies_;
      self |= inner;
    } else {
      // Sublayers its content shows change what that content draws, which reaches only
      // as far as the content's own extent: they repaint that, not their own areas.
      const bool shownInContent = l.drawsSublayersInContent();
      // A change under a blur spreads as far as the blur does: the whole group repaints.
      const bool own = record && !shownInContent && p.filters_.empty();
      for (auto& c : l.sublayers_) {
        const Collected cc = collect(*c, cw, t, rate, own);
        if (!shownInContent) out.rect = out.rect.united(clip.isNull() ? cc.rect : cc.rect.intersected(clip));
        holds(cc.quietFrom, cc.quietUntil);
        inner |= cc.changed;
        out.blends |= cc.blends;
        timed |= c->timedBelow_;
        if (!own) self |= cc.changed;
      }
    }
    if (!l.sublayers_.empty() && !l.drawsSublayersInContent() && !p.masksToBounds_)
      out.rect = LayerRenderer::withSubtreeReach(p, w, out.rect);
    if (l.mask_) {
      const Collected m = collect(*l.mask_, w, t, rate, false);
      holds(m.quietFrom, m.quietUntil);
      timed |= l.mask_->timedBelow_;
      out.rect = out.rect.intersected(m.rect);
      self |= m.changed;
      look |= m.changed;
    }
    out.changed = self || inner;
    // Content of many small pieces, and nothing else about the layer drawn or changed: the
    // pieces' places before and after are what it repaints, not one box around them all.
    const std::vector<QRectF>* given = l.sublayers_.empty() && !l.mask_ && p.contents_.isNull() &&
                                               p.backgroundColor_.alpha() == 0 && p.borderWidth_ <= 0 &&
                                               p.shadowOpacity_ <= 0 && p.filters_.empty() && !p.masksToBounds_
                                           ? l.contentPieces()
                                           : nullptr;
    pieces.clear();
    if (given)
      for (const QRectF& b : *given)
        if (const QRect px = devicePixels(LayerRenderer::mapRect(w, b)); !px.isEmpty()) pieces.push_back(px);
    told = given != nullptr;
  } else {
    out.changed = self;
    timed = true;  // what lies hidden below was not looked at
  }
  if (record && self && liveOnly && told && l.piecesTold_ && l.measuredUnder_ == parentWorld) {
    pieces_.insert(pieces_.end(), l.lastDevicePieces_.begin(), l.lastDevicePieces_.end());
    pieces_.insert(pieces_.end(), pieces.begin(), pieces.end());
    for (const QRectF& r : {l.lastDeviceRect_, out.rect})
      if (const QRect px = devicePixels(r); !px.isEmpty()) piecesWhole_.push_back(px);
  } else if (record && self) {
    damage(l.lastDeviceRect_);
    if (out.rect != l.lastDeviceRect_) damage(out.rect);
  }
  m.lastDeviceRect_ = out.rect;
  m.piecesTold_ = told;
  if (told)
    m.lastDevicePieces_.swap(pieces);
  else
    m.lastDevicePieces_.clear();
  m.seenVersion_ = l.version_;
  m.seenTime_ = t;
  m.seenOpacity_ = p.opacity_;
  m.blendsBelow_ = out.blends;
  m.timedBelow_ = timed;
  m.measuredSubtree_ = l.subtreeVersion_;
  m.measuredUnder_ = parentWorld;
  if (out.changed) m.stillSince_ = frame_;
  if (look || inner) m.lookSince_ = frame_;
  std::tie(out.quietFrom, out.quietUntil) = inParentTime(l, quietFrom, quietUntil, t, parentTime);
  m.quietFrom_ = out.quietFrom;
  m.quietUntil_ = out.quietUntil;
  m.quietRate_ = parentRate;
  m.quietMoving_ = activity_.moving;
  m.quietRepeating_ = activity_.repeating;
  m.quietNextStart_ = activity_.nextStart.value_or(std::numeric_limits<double>::infinity());
  activity_.moving |= outer.moving;
  activity_.repeating |= outer.repeating;
  if (outer.nextStart) activity_.nextStart = std::min(activity_.nextStart.value_or(*outer.nextStart), *outer.nextStart);
  return out;
}

void LayerHost::drawBacking(QPainter& painter, const QRect& dirty, const QImage& image, double scale) {
  painter.drawImage(QRectF(dirty), image, QRectF(QPointF(dirty.topLeft()) * scale, QSizeF(dirty.size()) * scale));
}

QRect LayerHost::pointsCovering(const QRect& devicePixels, double scale) {
  if (scale == 1) return devicePixels;
  return QRectF(QPointF(devicePixels.topLeft()) / scale, QSizeF(devicePixels.size()) / scale).toAlignedRect();
}

std::vector<QRect> LayerHost::mergeDamage(std::vector<QRect> rects, size_t most) {
  struct Box {
    long long x0, y0, x1, y1;  // x1, y1 past the edge
    long long area() const { return (x1 - x0) * (y1 - y0); }
    Box operator|(const Box& o) const {
      return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
    }
    long long overlap(const Box& o) const {
      const long long w = std::min(x1, o.x1) - std::max(x0, o.x0), h = std::min(y1, o.y1) - std::max(y0, o.y0);
      return w > 0 && h > 0 ? w * h : 0;
    }
  };
  std::vector<Box> boxes;
  boxes.reserve(rects.size());
  for (const QRect& r : rects)
    if (!r.isEmpty()) boxes.push_back({r.left(), r.top(), r.left() + r.width(), r.top() + r.height()});
  // Very many areas are first gathered by where they lie, so the pairing below stays cheap.
  const size_t paired = std::max<size_t>(48, most);
  if (boxes.size() > paired && most <= 24) {
    // Folded to a few in the end: those in one of 6 by 6 cells of their bounds are joined.
    Box all = boxes.front();
    for (const Box& b : boxes) all = all | b;
    const long long w = std::max(1LL, all.x1 - all.x0), h = std::max(1LL, all.y1 - all.y0);
    std::array<std::optional<Box>, 36> cells;
    for (const Box& b : boxes) {
      const long long cx = std::min(5LL, 6 * ((b.x0 + b.x1) / 2 - all.x0) / w);
      const long long cy = std::min(5LL, 6 * ((b.y0 + b.y1) / 2 - all.y0) / h);
      std::optional<Box>& cell = cells[size_t(cy * 6 + cx)];
      cell = cell ? *cell | b : b;
    }
    boxes.clear();
    for (const auto& cell : cells)
      if (cell) boxes.push_back(*cell);
  } else if (boxes.size() > paired) {
    // Kept many (particles scattered wide): those whose middles share a square of a grid are
    // joined, the squares from about the areas' own size up, doubled until few enough are left.
    long long across = 0;
    for (const Box& b : boxes) across += (b.x1 - b.x0) + (b.y1 - b.y0);
    std::vector<std::pair<long long, Box>> keyed;
    for (long long side = std::max(8LL, across / (2 * static_cast<long long>(boxes.size()))); boxes.size() > paired;
         side *= 2) {
      keyed.clear();
      for (const Box& b : boxes) keyed.emplace_back(((b.y0 + b.y1) / 2 / side) << 32 | ((b.x0 + b.x1) / 2 / side), b);
      std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
      boxes.clear();
      for (size_t k = 0; k < keyed.size(); ++k) {
        if (k > 0 && keyed[k].first == keyed[k - 1].first)
          boxes.back() = boxes.back() | keyed[k].second;
        else
          boxes.push_back(keyed[k].second);
      }
    }
  }
  // What joining a pair would add to the area drawn.
  auto waste = [](const Box& a, const Box& b) { return (a | b).area() - a.area() - b.area() + a.overlap(b); };
  // Each area is drawn on its own, every layer over it looked at again: about what a few
  // thousand pixels more cost. Pairs whose union wastes least are folded while that saves,
  // and until there are few enough; the first such pair in index order on a tie.
  constexpr long long kAreaCost = 2048;
  // Every pair's waste is kept, and for each box the least of its pairs with later boxes,
  // so that a fold recomputes only the pairs of the two boxes it touched.
  const size_t stride = boxes.size();
  std::vector<long long> cost(stride * stride);
  auto at = [&](size_t i, size_t j) -> long long& { return cost[i * stride + j]; };
  std::vector<size_t> rowBest(stride);
  auto findRowBest = [&](size_t i) {
    size_t b = i + 1;
    for (size_t j = i + 2; j < boxes.size(); ++j)
      if (at(i, j) < at(i, b)) b = j;
    rowBest[i] = b;
  };
  for (size_t i = 0; i < boxes.size(); ++i)
    for (size_t j = i + 1; j < boxes.size(); ++j) at(i, j) = at(j, i) = waste(boxes[i], boxes[j]);
  for (size_t i = 0; i + 1 < boxes.size(); ++i) findRowBest(i);
  while (boxes.size() >= 2) {
    size_t bi = 0;
    for (size_t i = 1; i + 1 < boxes.size(); ++i)
      if (at(i, rowBest[i]) < at(bi, rowBest[bi])) bi = i;
    const size_t bj = rowBest[bi], last = boxes.size() - 1;
    if (at(bi, bj) > kAreaCost && boxes.size() <= most) break;
    // The union takes the first place, the last box the second's.
    boxes[bi] = boxes[bi] | boxes[bj];
    boxes[bj] = boxes.back();
    boxes.pop_back();
    for (size_t k = 0; k < boxes.size(); ++k) at(bj, k) = at(k, bj) = at(last, k);
    for (size_t k = 0; k < boxes.size(); ++k)
      if (k != bi) at(bi, k) = at(k, bi) = waste(boxes[bi], boxes[k]);
    for (size_t k = 0; k + 1 < boxes.size(); ++k) {
      const size_t r = rowBest[k];
      if (k == bi || k == bj || r == bi || r == bj || r == last) {
        findRowBest(k);
        continue;
      }
      // Only the pairs with the two touched places changed; the earlier one wins a tie.
      for (size_t c : {bi, bj})
        if (c > k && (at(k, c) < at(k, rowBest[k]) || (at(k, c) == at(k, rowBest[k]) && c < rowBest[k])))
          rowBest[k] = c;
    }
  }
  // Boxes left overlapping would paint their shared part twice: a later one keeps only
  // what lies outside an earlier one (the bands above and below it, then the sides).
  for (size_t i = 0; i < boxes.size(); ++i)
    for (size_t j = i + 1; j < boxes.size(); ++j) {
      const Box a = boxes[i], b = boxes[j];
      if (a.overlap(b) == 0) continue;
      const long long y0 = std::max(a.y0, b.y0), y1 = std::min(a.y1, b.y1);
      Box rest[4];
      int n = 0;
      if (b.y0 < y0) rest[n++] = {b.x0, b.y0, b.x1, y0};
      if (y1 < b.y1) rest[n++] = {b.x0, y1, b.x1, b.y1};
      if (b.x0 < a.x0) rest[n++] = {b.x0, y0, a.x0, y1};
      if (a.x1 < b.x1) rest[n++] = {a.x1, y0, b.x1, y1};
      boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(j));
      boxes.insert(boxes.end(), rest, rest + n);
      --j;
    }
  std::vector<QRect> out;
  out.reserve(boxes.size());
  for (const Box& b : boxes) out.emplace_back(int(b.x0), int(b.y0), int(b.x1 - b.x0), int(b.y1 - b.y0));
  return out;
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
  if (pixels <= kPaintedHere && !turned) {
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
