/*
 * Turns painting into a list of hashes and bounds, then compares two such lists to find the areas
 * that differ. A QPainter draws on a device whose paint engine makes no pixels: shapes are turned
 * into paths, and each path, picture or text run ends in one function that hashes the content
 * together with the painter's state and stores its box in root coordinates. Open groups form a
 * stack that every recorded item passes through, adding the group's effect to the item and the
 * item to the group's own fingerprint, so begin and end calls must pair up. Finishing ends the
 * painter and hands the list over, after which the recorder can no longer draw. The comparison
 * keeps the longest common order of items and reports the boxes of the rest, which can then be
 * merged into fewer rectangles.
 */
#include "platform/ui/DisplayList.h"

#include <QHash>
#include <QPaintDevice>
#include <QPaintEngine>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace bk::ui {

// The result depends on the order of the arguments, so chained fields must be mixed in a fixed
// order. The multiplication carries bits upwards and the final shift brings the high ones down
// again.
std::uint64_t hashMix(std::uint64_t a, std::uint64_t b) {
  a ^= b + 0x9E3779B97F4A7C15ull + (a << 6) + (a >> 2);
  a *= 0xBF58476D1CE4E5B9ull;
  return a ^ (a >> 31);
}

std::uint64_t hashDouble(std::uint64_t seed, double v) {
  if (v == 0) v = 0;  // -0 and +0 paint alike
  return hashMix(seed, std::bit_cast<std::uint64_t>(v));
}

std::uint64_t hashPath(std::uint64_t seed, const QPainterPath& path) {
  // The fill rule counts because the same outline can fill differently; the element types count
  // because a move and a line to the same point paint differently.
  std::uint64_t h = hashMix(seed, std::uint64_t(path.fillRule()) + 1);
  for (int i = 0, n = path.elementCount(); i < n; ++i) {
    const QPainterPath::Element e = path.elementAt(i);
    h = hashDouble(hashDouble(hashMix(h, std::uint64_t(e.type)), e.x), e.y);
  }
  return h;
}

namespace {

std::uint64_t hashRect(std::uint64_t h, const QRectF& r) {
  return hashDouble(hashDouble(hashDouble(hashDouble(h, r.x()), r.y()), r.width()), r.height());
}

std::uint64_t hashTransform(std::uint64_t h, const QTransform& t) {
  for (double v : {t.m11(), t.m12(), t.m13(), t.m21(), t.m22(), t.m23(), t.m31(), t.m32(), t.m33()})
    h = hashDouble(h, v);
  return h;
}

std::uint64_t hashColor(std::uint64_t h, const QColor& c) { return hashMix(h, c.rgba64()); }

std::uint64_t hashBrush(std::uint64_t h, const QBrush& b) {
  h = hashMix(h, std::uint64_t(b.style()) + 17);
  // An absent brush paints nothing, so its leftover colour or transform must not make two items
  // differ.
  if (b.style() == Qt::NoBrush) return h;
  h = hashColor(h, b.color());
  h = hashTransform(h, b.transform());
  if (const QGradient* g = b.gradient()) {
    h = hashMix(hashMix(hashMix(h, g->type()), g->spread()), g->coordinateMode());
    for (const auto& [at, c] : g->stops()) h = hashColor(hashDouble(h, at), c);
    if (g->type() == QGradient::LinearGradient) {
      const auto* l = static_cast<const QLinearGradient*>(g);
      // The rectangle is no area here, just a way to feed two points through hashRect as four
      // numbers; the other gradients do the same.
      h = hashRect(h, QRectF(l->start(), l->finalStop()));
    } else if (g->type() == QGradient::RadialGradient) {
      const auto* r = static_cast<const QRadialGradient*>(g);
      h = hashRect(hashRect(h, QRectF(r->center(), r->focalPoint())),
                   QRectF(r->centerRadius(), r->focalRadius(), 0, 0));
    } else if (g->type() == QGradient::ConicalGradient) {
      const auto* c = static_cast<const QConicalGradient*>(g);
      h = hashRect(h, QRectF(c->center(), QSizeF(c->angle(), 0)));
    }
  }
  // The key stands for the image's data, not its pixels: an equal picture loaded separately hashes
  // differently, which costs a repaint but misses none.
  if (b.style() == Qt::TexturePattern) h = hashMix(h, b.textureImage().cacheKey());
  return h;
}

std::uint64_t hashPen(std::uint64_t h, const QPen& p) {
  h = hashMix(h, std::uint64_t(p.style()) + 31);
  if (p.style() == Qt::NoPen) return h;
  h = hashBrush(hashDouble(h, p.widthF()), p.brush());
  h = hashMix(hashMix(hashMix(h, p.capStyle()), p.joinStyle()), p.isCosmetic());
  h = hashDouble(hashDouble(h, p.miterLimit()), p.dashOffset());
  for (double d : p.dashPattern()) h = hashDouble(h, d);
  return h;
}

// How far a stroke reaches beyond the outline it follows (local units).
double penReach(const QPen& p) {
  if (p.style() == Qt::NoPen) return 0;
  // A stroke reaches half its width to each side, so the full width errs outwards. With miter
  // joins the corners reach further: width 2 and miter limit 2 give 4.
  const double w = p.isCosmetic() ? 1 : std::max(p.widthF(), 1.0);
  return p.joinStyle() == Qt::MiterJoin ? w * std::max(1.0, p.miterLimit()) : w;
}

}  // namespace

// Named, not file-local: Recorder::Device holds a HashEngine.
namespace recording {

// One open group, innermost last on the stack. The inverse and opacity are taken when it opens, so
// items can be hashed relative to the group; `local` gathers those hashes.
struct Group {
  std::uint64_t effect;
  double reach;        // in points of the root
  QTransform inverse;  // from the root back into the group's coordinates
  double opacity;
  std::uint64_t local;
};

// Claims every feature so that QPainter passes its calls on instead of emulating them with others.
// State changes need no handling, since each draw call reads the pen, brush, transform and clip
// from the painter itself.
class HashEngine : public QPaintEngine {
 public:
  HashEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  void updateState(const QPaintEngineState&) override {}
  Type type() const override { return QPaintEngine::User; }

  // The outline shapes below all build a path and end here. The seeds 1 to 5 keep the kinds of
  // content apart.
  void drawPath(const QPainterPath& path) override {
    const QPen& pen = painter()->pen();
    const QBrush& brush = painter()->brush();
    add(hashBrush(hashPen(hashPath(1, path), pen), brush), path.controlPointRect(), penReach(pen), cover(path));
  }
  void drawPolygon(const QPointF* pts, int n, PolygonDrawMode mode) override {
    QPainterPath path;
    path.setFillRule(mode == WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
    if (n > 0) path.moveTo(pts[0]);
    for (int i = 1; i < n; ++i) path.lineTo(pts[i]);
    if (mode != PolylineMode) path.closeSubpath();
    drawPath(path);
  }
  // One item per rectangle, so each has tight bounds and can be tested for cover by itself; a
  // joint path would not pass uprightRect.
  void drawRects(const QRectF* rects, int n) override {
    for (int i = 0; i < n; ++i) {
      QPainterPath path;
      path.addRect(rects[i]);
      drawPath(path);
    }
  }
  void drawEllipse(const QRectF& r) override {
    QPainterPath path;
    path.addEllipse(r);
    drawPath(path);
  }
  void drawLines(const QLineF* lines, int n) override {
    QPainterPath path;
    for (int i = 0; i < n; ++i) {
      path.moveTo(lines[i].p1());
      path.lineTo(lines[i].p2());
    }
    drawPath(path);
  }
  void drawPoints(const QPointF* pts, int n) override {
    QPainterPath path;
    // A rectangle without size leaves a mark through its stroke alone, which is what a point is.
    for (int i = 0; i < n; ++i) path.addRect(QRectF(pts[i], QSizeF(0, 0)));
    drawPath(path);
  }
  void drawPixmap(const QRectF& r, const QPixmap& pm, const QRectF& sr) override {
    // Pictures may have see-through parts, so they report no cover.
    add(hashRect(hashRect(hashMix(2, pm.cacheKey()), r), sr), r, 0);
  }
  void drawImage(const QRectF& r, const QImage& img, const QRectF& sr, Qt::ImageConversionFlags) override {
    add(hashRect(hashRect(hashMix(3, img.cacheKey()), r), sr), r, 0);
  }
  void drawTiledPixmap(const QRectF& r, const QPixmap& pm, const QPointF& s) override {
    add(hashRect(hashRect(hashMix(4, pm.cacheKey()), r), QRectF(s, QSizeF())), r, 0);
  }
  void drawTextItem(const QPointF& p, const QTextItem& ti) override {
    std::uint64_t h = hashMix(hashMix(5, qHash(ti.text())), qHash(ti.font()));
    h = hashPen(hashMix(hashRect(h, QRectF(p, QSizeF())), ti.renderFlags()), painter()->pen());
    // Glyphs may reach past their advance (overhangs, tracking): a generous box.
    const double pad = std::max(2.0, (ti.ascent() + ti.descent()) * 0.3);
    add(h, QRectF(p.x(), p.y() - ti.ascent(), ti.width(), ti.ascent() + ti.descent()), pad);
  }

  // Where filling `path` leaves only its own colour: an opaque plain colour filling a
  // rectangle upright in the root, drawn as it is, within a rectangular clip; less the
  // antialiased edge.
  QRectF cover(const QPainterPath& path) const {
    const QPainter* pt = painter();
    const QBrush& brush = pt->brush();
    const QTransform t = pt->combinedTransform();
    const QPainter::CompositionMode mode = pt->compositionMode();
    // An open group rules out cover because its effect may blur, fade or mask the fill. A rotated
    // or sheared transform rules it out because the box would claim more than the shape fills.
    if (brush.style() != Qt::SolidPattern || brush.color().alpha() != 255 || pt->opacity() < 1 || !groups.empty() ||
        (mode != QPainter::CompositionMode_SourceOver && mode != QPainter::CompositionMode_Source) ||
        t.type() > QTransform::TxScale)
      return {};
    QRectF box;
    if (!uprightRect(t.map(path), &box)) return {};
    if (pt->hasClipping()) {
      QRectF clip;
      if (!uprightRect(t.map(pt->clipPath()), &clip)) return {};
      box &= clip;
    }
    // A fill from 10 to 20 counts as opaque from 11 to 19; one that is 2 points wide or less
    // leaves nothing and gives an empty cover.
    box.adjust(1, 1, -1, -1);
    return box.isValid() ? box : QRectF();
  }
  // Whether `path` is one rectangle with upright sides, and which.
  static bool uprightRect(const QPainterPath& path, QRectF* out) {
    const int n = path.elementCount();
    // A closed rectangle has five elements, the last back at the start; an open one has four,
    // which filling closes.
    if (n < 4 || n > 5) return false;
    const QRectF box = path.controlPointRect();
    int corners = 0;
    for (int i = 0; i < n; ++i) {
      const QPainterPath::Element e = path.elementAt(i);
      if ((i == 0) != e.isMoveTo() || (i > 0 && !e.isLineTo())) return false;
      if ((e.x != box.left() && e.x != box.right()) || (e.y != box.top() && e.y != box.bottom())) return false;
      // Each side runs along an edge, from one corner to a neighbour, and every corner is met.
      const QPainterPath::Element next = path.elementAt((i + 1) % n);
      if (e.x != next.x && e.y != next.y) return false;
      // One bit per corner, numbered 0 to 3 from right (1) and bottom (2). A path going back and
      // forth along one edge sets just two of them and fails the test for 0xF.
      corners |= 1 << ((e.x == box.right() ? 1 : 0) + (e.y == box.bottom() ? 2 : 0));
    }
    if (corners != 0xF) return false;
    *out = box;
    return true;
  }

  // All recording ends here. The stroke's reach is added in local units before mapping, and one
  // more point afterwards for antialiasing, so the box errs outwards.
  void add(std::uint64_t content, QRectF local, double reach, QRectF cover = {}) {
    QPainter* pt = painter();
    const QTransform t = pt->combinedTransform();
    QRectF box = t.mapRect(local.adjusted(-reach, -reach, reach, reach)).adjusted(-1, -1, 1, 1);
    std::uint64_t state = hashMix(hashDouble(6, pt->opacity()),
                                  std::uint64_t(pt->compositionMode()) << 8 | std::uint64_t(pt->renderHints()));
    // Group reaches are already in root points, and every open group widens the box, since a blur
    // inside a shadow spreads by both.
    for (const Group& g : groups) box.adjust(-g.reach, -g.reach, g.reach, g.reach);
    if (pt->hasClipping()) {
      const QRectF clip = t.mapRect(pt->clipBoundingRect());
      box &= clip.adjusted(-1, -1, 1, 1);
      state = hashRect(state, clip);
    }
    // Content clipped away entirely leaves no item and does not touch the groups' fingerprints.
    if (box.isEmpty()) return;
    std::uint64_t h = hashMix(hashTransform(content, t), state);
    for (Group& g : groups) {
      h = hashMix(h, g.effect);
      // Taken relative to the group: its place is undone by the inverse and its opacity divided
      // out, so a group opened at 0.5 with an item at 0.25 hashes 0.5. Moving or fading the whole
      // group therefore leaves `local` unchanged.
      const std::uint64_t inGroup = hashDouble(hashTransform(content, t * g.inverse), pt->opacity() / g.opacity);
      g.local = hashMix(g.local, hashMix(inGroup, std::uint64_t(pt->compositionMode())));
    }
    list.items.push_back({h, box, cover});
  }

  DisplayList list;
  std::vector<Group> groups;
};

}  // namespace recording

class Recorder::Device : public QPaintDevice {
 public:
  QPaintEngine* paintEngine() const override { return &engine; }
  // Mutable because paintEngine is const, while recording changes the engine.
  mutable recording::HashEngine engine;

 protected:
  int metric(PaintDeviceMetric m) const override {
    switch (m) {
      case PdmWidth:
      // Huge, so that drawing is not limited by a device edge. The millimetre sizes follow from it
      // at 96 dpi.
      case PdmHeight: return 1 << 20;
      case PdmWidthMM:
      case PdmHeightMM: return int((1 << 20) * 25.4 / 96);
      case PdmNumColors: return INT_MAX;
      case PdmDepth: return 32;
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY: return 96;  // as the 96-dpi images the pages are drawn on
      case PdmDevicePixelRatio: return 1;
      case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
      default: return 0;
    }
  }
};

Recorder::Recorder() : device_(std::make_unique<Device>()), painter_(std::make_unique<QPainter>(device_.get())) {}
Recorder::~Recorder() {
  // finish may have ended the painter already. The painter must end before its device goes, which
  // the member order also ensures.
  if (painter_->isActive()) painter_->end();
}

QPainter& Recorder::painter() { return *painter_; }

void Recorder::beginGroup(std::uint64_t effect, double reach) {
  const QTransform t = painter_->combinedTransform();
  // The mean scale of the transform: doubling both axes gives a determinant of 4 and a scale of 2,
  // so a reach of 10 becomes 20 root points.
  const double scale = std::sqrt(std::abs(t.determinant()));
  // The opacity has a tiny lower bound because add divides by it.
  device_->engine.groups.push_back(
      {effect, reach * scale, t.inverted(), std::max(painter_->opacity(), 1e-6), hashMix(effect, 9)});
}

// Needs an open group, as back() on an empty stack is undefined. A hash of zero becomes 1, so the
// result is nonzero.
std::uint64_t Recorder::endGroup() {
  auto& groups = device_->engine.groups;
  const std::uint64_t local = groups.back().local;
  groups.pop_back();
  return local ? local : 1;
}

// When two calls give the same value, items recorded after one can be replayed after the other.
// The groups' fingerprints so far are part of it, as replay overwrites them with stored ones.
std::uint64_t Recorder::state() {
  const QPainter& p = *painter_;
  std::uint64_t h = hashTransform(hashDouble(7, p.opacity()), p.combinedTransform());
  h = hashMix(h, std::uint64_t(p.compositionMode()) << 8 | std::uint64_t(p.renderHints()));
  h = hashBrush(hashPen(h, p.pen()), p.brush());
  h = hashMix(h, qHash(p.font()));
  if (p.hasClipping()) h = hashRect(h, p.combinedTransform().mapRect(p.clipBoundingRect()));
  for (const recording::Group& g : device_->engine.groups)
    h = hashMix(hashTransform(hashDouble(hashDouble(hashMix(h, g.effect), g.reach), g.opacity), g.inverse), g.local);
  return h;
}

std::vector<std::uint64_t> Recorder::groupFingerprints() const {
  std::vector<std::uint64_t> out;
  for (const recording::Group& g : device_->engine.groups) out.push_back(g.local);
  return out;
}

std::size_t Recorder::itemCount() const { return device_->engine.list.items.size(); }
const DisplayItem& Recorder::item(std::size_t i) const { return device_->engine.list.items[i]; }

void Recorder::replay(const DisplayItem* first, const DisplayItem* last,
                      const std::vector<std::uint64_t>& groupsAfter) {
  auto& engine = device_->engine;
  // The hashes already hold the effects of the open groups, so the items go in as they are. The
  // range must not point into this same list, since a vector cannot insert from itself.
  engine.list.items.insert(engine.list.items.end(), first, last);
  for (std::size_t i = 0; i < engine.groups.size() && i < groupsAfter.size(); ++i)
    engine.groups[i].local = groupsAfter[i];
}

DisplayList Recorder::finish() {
  // Ending comes first so that nothing is recorded after the list has been moved out.
  if (painter_->isActive()) painter_->end();
  return std::move(device_->engine.list);
}

std::vector<QRectF> DisplayList::changes(const DisplayList& before, const DisplayList& after) {
  const auto& a = before.items;
  const auto& b = after.items;
  std::size_t head = 0;
  while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
  // The tail is counted within what the head left over, so no item counts twice: comparing A A
  // with A gives a head of 1 and a tail of 0.
  std::size_t tail = 0;
  while (tail < a.size() - head && tail < b.size() - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail]) ++tail;
  const std::size_t na = a.size() - head - tail, nb = b.size() - head - tail;
  std::vector<QRectF> out;
  if (na == 0 && nb == 0) return out;

  // Pair each new item with the first unused equal old one, then keep the longest
  // run of pairs whose old items stand in the same order: what they paint is
  // unchanged; everything else moved, came or went.
  std::unordered_map<std::uint64_t, std::vector<std::size_t>> where;
  // Filled from the back, so the last entry of each list is the earliest old item and can be
  // popped cheaply. Repeated equal items thus pair up in order.
  for (std::size_t i = na; i-- > 0;) where[a[head + i].hash].push_back(i);
  std::vector<long> match(nb, -1);
  for (std::size_t j = 0; j < nb; ++j) {
    auto it = where.find(b[head + j].hash);
    if (it == where.end()) continue;
    auto& v = it->second;
    while (!v.empty() && !(a[head + v.back()] == b[head + j])) v.pop_back();
    if (v.empty()) continue;
    match[j] = long(v.back());
    v.pop_back();
  }
  // Longest increasing subsequence of the matched old positions.
  std::vector<long> tails;      // old position ending the best run of each length
  std::vector<std::size_t> at;  // new index of that run's end
  std::vector<long> prev(nb, -1);
  for (std::size_t j = 0; j < nb; ++j) {
    if (match[j] < 0) continue;
    // For old A B C and new C A B the matches are 2, 0, 1. C starts a run, A replaces it as a
    // lower end, and B extends A to a run of two. A and B are kept, and C is reported at both its
    // old and its new position.
    const auto pos = std::lower_bound(tails.begin(), tails.end(), match[j]) - tails.begin();
    if (pos > 0) prev[j] = long(at[pos - 1]);
    if (std::size_t(pos) == tails.size()) {
      tails.push_back(match[j]);
      at.push_back(j);
    } else {
      tails[pos] = match[j];
      at[pos] = j;
    }
  }
  std::vector<char> keptNew(nb, 0), keptOld(na, 0);
  // Follows the links back from the end of the longest run and marks both sides of each pair.
  for (long j = at.empty() ? -1 : long(at.back()); j >= 0; j = prev[j]) {
    keptNew[j] = 1;
    keptOld[match[j]] = 1;
  }
  // Old boxes must be repainted where something went, new ones where something came.
  for (std::size_t i = 0; i < na; ++i)
    if (!keptOld[i]) out.push_back(a[head + i].bounds);
  for (std::size_t j = 0; j < nb; ++j)
    if (!keptNew[j]) out.push_back(b[head + j].bounds);
  return out;
}

std::vector<QRectF> DisplayList::simplify(std::vector<QRectF> rects, int most) {
  rects.erase(std::remove_if(rects.begin(), rects.end(), [](const QRectF& r) { return r.isEmpty(); }), rects.end());
  auto area = [](const QRectF& r) { return r.width() * r.height(); };
  // The merging below compares all pairs in every round, so long lists collapse to one enclosing
  // rectangle instead.
  if (rects.size() > 48) {
    QRectF all;
    for (const QRectF& r : rects) all |= r;
    return {all};
  }
  // Merge the pair whose union adds the least uncovered area, while that is small
  // or while there are too many rectangles.
  while (rects.size() > 1) {
    double best = INFINITY;
    std::size_t bi = 0, bj = 0;
    for (std::size_t i = 0; i < rects.size(); ++i)
      for (std::size_t j = i + 1; j < rects.size(); ++j) {
        // The part of the union that neither rectangle covers. Two touching 10 by 10 squares waste
        // 0 and merge; with a gap of 10 between them they waste 100, above the limit of 64, and
        // stay apart unless there are more than `most`.
        const double waste = area(rects[i] | rects[j]) - area(rects[i]) - area(rects[j]) + area(rects[i] & rects[j]);
        if (waste < best) {
          best = waste;
          bi = i;
          bj = j;
        }
      }
    if (best > 64 && int(rects.size()) <= most) break;
    rects[bi] |= rects[bj];
    // bj is greater than bi, so erasing it does not shift the merged rectangle.
    rects.erase(rects.begin() + long(bj));
  }
  return rects;
}

}  // namespace bk::ui
