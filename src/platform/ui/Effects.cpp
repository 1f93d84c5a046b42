// Opacity, transforms and the group effects that draw a view as one picture.
#include <QMatrix4x4>

#include "platform/ui/DisplayList.h"
#include "platform/ui/Node.h"

namespace bk::ui {

namespace {

// Fades through the painter's opacity without a picture of its own, so overlapping children show
// through one another.
class OpacityNode : public Wrapper<OpacityNode> {
 public:
  void mount(Mount& m) override {
    carryAnimation(m, m.findOld(key));
    mountChildren(m);
  }
  void draw(QPainter& p, Renderer& r) override {
    const double o = std::clamp(shown(r.now)[0], 0.0, 1.0);
    if (o <= 0) return;
    // Multiplied, so nested fades combine: 0.5 within 0.5 paints at 0.25.
    p.setOpacity(p.opacity() * o);
    drawChildren(p, r);
  }
};

// Shifts by a transform at draw time, from the two animated values that View::offset puts in the
// model.
class OffsetNode : public Wrapper<OffsetNode> {
 public:
  void mount(Mount& m) override {
    carryAnimation(m, m.findOld(key));
    mountChildren(m);
  }
  QTransform transform(double now) const override {
    const auto v = shown(now);
    return QTransform::fromTranslate(v[0], v[1]);
  }
  bool onlyMoves() const override { return true; }
};

class ZIndexNode : public Wrapper<ZIndexNode> {
 public:
  double z = 0;
  double zIndex() const override { return z; }
};

// Scale, rotation, 3-D rotation and free geometry effects about an anchor.
class TransformNode : public Wrapper<TransformNode> {
 public:
  // The model holds two values for scale and one for the other kinds: the angle in degrees or the
  // value handed to `effect`.
  enum Kind { scale, rotate, rotate3d, custom } kind = scale;
  UnitPoint anchor;
  // Used by rotate3d alone.
  double ax = 0, ay = 1, az = 0, anchorZ = 0, perspective = 1;
  std::function<QTransform(double, Size)> effect;
  void mount(Mount& m) override {
    carryAnimation(m, m.findOld(key));
    mountChildren(m);
  }
  bool onlyMoves() const override { return true; }
  QTransform transform(double now) const override {
    const auto v = shown(now);
    const double px = anchor.x * frame.w, py = anchor.y * frame.h;
    QTransform t;
    switch (kind) {
      case scale:
        // The calls apply to a point in reverse order: the anchor moves to the origin, the scale
        // acts, the anchor moves back. In a view 100 wide, scaled by 2 about its centre, x = 0
        // goes to -50, -100 and then -50.
        t.translate(px, py);
        t.scale(v[0], v[1]);
        t.translate(-px, -py);
        return t;
      case rotate:
        t.translate(px, py);
        t.rotate(v[0]);
        t.translate(-px, -py);
        return t;
      case custom: return effect(v[0], size());
      case rotate3d: break;
    }
    // Rotation about (ax, ay, az) through the anchor, seen from a viewer whose
    // distance grows with the view's size over `perspective`.
    QMatrix4x4 m;
    m.translate(float(px), float(py), float(anchorZ));
    QMatrix4x4 persp;
    const double depth = std::max(frame.w, frame.h);
    // Divides a point by 1 - z * perspective / depth, so with a depth of 200 and a perspective of
    // 1 a point at z = 50 is divided by 0.75 and appears a third larger. A perspective of 0 or
    // less, or an empty view, gives a flat projection.
    if (perspective > 0 && depth > 0) persp(3, 2) = float(-perspective / depth);
    m *= persp;
    // A negative turn about the vertical axis brings the trailing edge towards the viewer.
    m.rotate(float(v[0]), float(ax), float(ay), float(az));
    // Applied to points first, taking the anchor to the origin; the translation at the top brings
    // it back after the turn and the perspective.
    m.translate(float(-px), float(-py), float(-anchorZ));
    // Drops the depth coordinate but keeps the perspective terms.
    return m.toTransform();
  }
};

// Draws its child into a picture first (saturation, brightness, blur, shadow,
// mask, clip shape), then the picture.
class EffectNode : public Wrapper<EffectNode> {
 public:
  enum Kind { saturation, brightness, blur, shadow, mask, clipShape } kind = blur;
  Color color;
  double radius = 0, dx = 0, dy = 0;
  std::function<QPainterPath(Rect)> clipPath;
  NodePtr maskNode;
  Alignment maskAlign;
  // The finished picture, kept while the content drawn into it stays the same.
  struct Cache {
    std::uint64_t content = 0;
    double scale = 0;
    // `shadow` stays null for the kinds other than shadow. Both pictures are in device pixels,
    // `origin` in points.
    QImage img, shadow;
    QPointF origin;
  };
  std::shared_ptr<Cache> cache = std::make_shared<Cache>();
  std::uint64_t content = 0;  // fingerprint of the content at the last recording

  void mount(Mount& m) override {
    // Shares the picture of the node that had this key before, so rebuilding the tree does not
    // force a new rendering. An old node of another type fails the cast and the fresh cache stays.
    if (auto* old = dynamic_cast<EffectNode*>(m.findOld(key)); old && old != this) cache = old->cache;
    // The other kinds are built without a model, so they have no value to animate.
    if (kind == saturation || kind == brightness || kind == blur) carryAnimation(m, m.findOld(key));
    mountChildren(m);
    if (maskNode) {
      // The mask is not among the children, so it gets by hand what it needs to be mounted. Its
      // key derives from this node's, which keeps it stable between mounts and different from the
      // node's own.
      maskNode->key = key ^ 0x5A5A;
      maskNode->env = env;
      maskNode->mountEpoch = m.epoch;
      maskNode->mount(m);
    }
  }
  void layoutChildren(Size s, std::uint64_t pass) override {
    Wrapper::layoutChildren(s, pass);
    if (maskNode) {
      // The mask is offered exactly the view's size but may choose another, and is then aligned
      // within it.
      const Size ms = maskNode->sizeThatFits(Proposal::exactly(s), pass);
      maskNode->place({alignOffset(maskAlign.h, s.w, ms.w), alignOffset(maskAlign.v, s.h, ms.h), ms.w, ms.h}, pass);
    }
  }
  double margin() const {
    // A radius of 10 gives 32 points. The blur uses half the radius as its deviation, and its
    // three passes reach about 15 points, so the picture's edge does not cut it off.
    if (kind == blur) return radius * 3 + 2;
    if (kind == shadow) return radius * 3 + std::max(std::abs(dx), std::abs(dy)) + 2;
    return 0;
  }
  void draw(QPainter& p, Renderer& r) override;
};

// Three box blurs approximate a Gaussian of deviation sigma (premultiplied ARGB).
void boxBlur(QImage& img, double sigma) {
  if (sigma <= 0.2) return;
  const int w = img.width(), h = img.height();
  // A deviation of 5 gives sqrt(101) / 2, rounded to 5: a window of 11 pixels, and a reach of 15
  // after three passes.
  const int r = std::max(1, int(std::lround(std::sqrt(12.0 * sigma * sigma / 3 + 1) / 2)));
  std::vector<quint32> line(std::max(w, h));
  auto pass = [&](quint32* base, int n, int stride) {
    // Works from a copy, because the results overwrite pixels the window still has to subtract.
    for (int k = 0; k < n; ++k) line[k] = base[k * stride];
    long long acc[4] = {0, 0, 0, 0};
    auto add = [&](quint32 c, int s) {
      acc[0] += s * long(c >> 24);
      acc[1] += s * long((c >> 16) & 255);
      acc[2] += s * long((c >> 8) & 255);
      acc[3] += s * long(c & 255);
    };
    const int win = 2 * r + 1;
    // Dividing by the window as a multiply and shift: exact for every sum a window of
    // bytes can reach, and several times cheaper than four divisions a pixel.
    const std::uint64_t inverse = (std::uint64_t(1) << 40) / std::uint64_t(win) + 1;
    const auto mean = [inverse](long long a) { return quint32((std::uint64_t(a) * inverse) >> 40); };
    // Fills the window around pixel 0. Positions outside the line add nothing but still count in
    // the divisor, so the picture fades towards its edges.
    for (int k = -r; k <= r; ++k)
      if (k >= 0 && k < n) add(line[k], 1);
    for (int k = 0; k < n; ++k) {
      base[k * stride] = mean(acc[0]) << 24 | mean(acc[1]) << 16 | mean(acc[2]) << 8 | mean(acc[3]);
      // Slides the window from k to k + 1 with one pixel in and one out, so the cost does not
      // depend on the radius.
      if (k + r + 1 < n) add(line[k + r + 1], 1);
      if (k - r >= 0) add(line[k - r], -1);
    }
  };
  // Each round blurs the rows and then the columns, which together act as a square box.
  for (int i = 0; i < 3; ++i) {
    for (int y = 0; y < h; ++y) pass(reinterpret_cast<quint32*>(img.scanLine(y)), w, 1);
    quint32* bits = reinterpret_cast<quint32*>(img.bits());
    const int stride = img.bytesPerLine() / 4;
    for (int x = 0; x < w; ++x) pass(bits + x, h, stride);
  }
}

void EffectNode::draw(QPainter& p, Renderer& r) {
  const auto v = shown(r.now);
  const double m = margin();
  if (r.recorder) {
    // What the picture is made of: the content in the node's own coordinates and
    // the effect's own values.
    std::uint64_t effect =
        hashMix(hashDouble(hashDouble(hashMix(0xEF, kind), frame.w), frame.h), color.qcolor(env->colorScheme).rgba64());
    for (double x : {radius, dx, dy}) effect = hashDouble(effect, x);
    // The animated values are part of the effect, so a running animation changes the fingerprint
    // in each frame where they change.
    for (double x : v) effect = hashDouble(effect, x);
    if (kind == clipShape) effect = hashPath(effect, clipPath({0, 0, frame.w, frame.h}));
    // The shadow's picture has the margin on all sides and is then shifted, so it reaches the
    // margin plus the offset.
    r.recorder->beginGroup(effect, m + std::max(std::abs(dx), std::abs(dy)));
    drawChildren(p, r);
    // The mask is recorded inside the group too, so a change in it also makes the kept picture
    // stale.
    if (maskNode) drawChild(p, r, *maskNode);
    content = hashMix(r.recorder->endGroup(), effect);
    return;
  }
  // Must stay the same formula as in renderOffscreen, whose scale is stored in the cache;
  // otherwise the comparison below would fail and every frame would render anew.
  const double want = std::max(0.01, r.scale * std::sqrt(std::abs(p.worldTransform().determinant())));
  if (content && cache->content == content && cache->scale == want && !cache->img.isNull()) {
    const QPointF o = cache->origin;
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The shadow goes first, to lie beneath the picture. Dividing pixel sizes by the scale gives
    // points.
    if (!cache->shadow.isNull())
      p.drawImage(QRectF(o.x() + dx, o.y() + dy, cache->shadow.width() / want, cache->shadow.height() / want),
                  cache->shadow);
    p.drawImage(QRectF(o.x(), o.y(), cache->img.width() / want, cache->img.height() / want), cache->img);
    return;
  }
  QPointF origin;
  double scale = 1;
  QImage img = renderOffscreen(*this, p, r, m, &origin, &scale);
  // An empty or oversized picture comes back null, and the view then paints nothing.
  if (img.isNull()) return;
  QImage shadowImg;
  switch (kind) {
    case saturation:
    case brightness: {
      const double amount = v.empty() ? 1 : v[0];
      for (int y = 0; y < img.height(); ++y) {
        quint32* px = reinterpret_cast<quint32*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
          const quint32 c = px[x];
          const double a = c >> 24;
          if (a == 0) continue;
          double rr = (c >> 16) & 255, gg = (c >> 8) & 255, bb = c & 255;
          if (kind == saturation) {
            // Moves each channel away from or towards the pixel's grey: 0 gives grey, 1 changes
            // nothing. Opaque red at 0.5 has a grey of 54.2 and becomes about 154, 27, 27.
            const double l = 0.2126 * rr + 0.7152 * gg + 0.0722 * bb;
            rr = l + (rr - l) * amount;
            gg = l + (gg - l) * amount;
            bb = l + (bb - l) * amount;
          } else {
            // The channels are premultiplied, so the addition is scaled by alpha: 0.2 adds 51 to
            // an opaque pixel and 25.6 to one with alpha 128.
            rr += amount * a;
            gg += amount * a;
            bb += amount * a;
          }
          // A premultiplied channel must not exceed its alpha.
          auto ch = [a](double x) { return quint32(std::clamp(x, 0.0, a)); };
          px[x] = quint32(a) << 24 | ch(rr) << 16 | ch(gg) << 8 | ch(bb);
        }
      }
      break;
    }
    // The radius is in points, so the scale turns the deviation into pixels and the blur looks
    // alike at every zoom.
    case blur: boxBlur(img, (v.empty() ? radius : v[0]) * 0.5 * scale); break;
    case shadow: {
      QImage sh = img.copy();
      QPainter q(&sh);
      // Keeps the alpha of the copied content and replaces its colour.
      q.setCompositionMode(QPainter::CompositionMode_SourceIn);
      q.fillRect(sh.rect(), color.qcolor(env->colorScheme));
      // The painter must be done with the image before boxBlur writes to its pixels directly.
      q.end();
      boxBlur(sh, radius * 0.5 * scale);
      p.drawImage(QRectF(origin.x() + dx, origin.y() + dy, img.width() / scale, img.height() / scale), sh);
      shadowImg = sh;
      break;
    }
    case mask:
    case clipShape: {
      // Same size, scale and origin as the content's picture, so the two line up pixel by pixel.
      QImage mk(img.size(), QImage::Format_ARGB32_Premultiplied);
      mk.fill(Qt::transparent);
      QPainter q(&mk);
      q.setRenderHint(QPainter::Antialiasing);
      q.scale(scale, scale);
      q.translate(-origin.x(), -origin.y());
      if (kind == clipShape) {
        // Only the alpha of the mask matters below, so the fill colour is of no importance.
        q.fillPath(clipPath({0, 0, frame.w, frame.h}), Qt::black);
      } else if (maskNode) {
        Renderer mr = r;
        // The picture is kept for later frames, so the mask has to be drawn whole, not just where
        // this frame repaints.
        mr.damage = nullptr;
        drawChild(q, mr, *maskNode);
      }
      q.end();
      QPainter c(&img);
      // Multiplies the content by the mask's alpha: where the mask is empty the content
      // disappears.
      c.setCompositionMode(QPainter::CompositionMode_DestinationIn);
      c.drawImage(0, 0, mk);
      break;
    }
  }
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(QRectF(origin.x(), origin.y(), img.width() / scale, img.height() / scale), img);
  // Without a fingerprint from a recording there is no way to tell later whether the picture still
  // holds, so it is not kept.
  if (content) *cache = Cache{content, scale, img, shadowImg, origin};
}

// Clips to the frame's rectangle on the painter itself, which needs no offscreen picture, unlike
// clipShape.
class ClipNode : public Wrapper<ClipNode> {
 public:
  bool clips() const override { return true; }
  void draw(QPainter& p, Renderer& r) override {
    p.save();
    p.setClipRect(QRectF(0, 0, frame.w, frame.h), Qt::IntersectClip);
    drawChildren(p, r);
    p.restore();
  }
};

template <class T>
std::shared_ptr<T> effectOver(const View& v) {
  auto n = std::make_shared<T>();
  n->children.push_back(v.node());
  return n;
}

}  // namespace

// Draws the children of `n` into a transparent picture at device resolution, with `margin` points
// added on every side. A view 100 wide with a margin of 32 at scale 2 takes 328 pixels. `topLeft`
// and `scale` are written on success alone, so callers must test for a null image first.
QImage renderOffscreen(Node& n, QPainter& p, Renderer& r, double margin, QPointF* topLeft, double* scale) {
  const QTransform& wt = p.worldTransform();
  const double s = std::max(0.01, r.scale * std::sqrt(std::abs(wt.determinant())));
  const QRectF area(-margin, -margin, n.frame.w + 2 * margin, n.frame.h + 2 * margin);
  // Rounded up so no partial pixel is lost, which is why callers take the drawn size from the
  // image rather than from the frame.
  const QSize px(int(std::ceil(area.width() * s)), int(std::ceil(area.height() * s)));
  // Bounds the memory: a side above 8000 pixels is refused.
  if (px.isEmpty() || px.width() > 8000 || px.height() > 8000) return {};
  QImage img(px, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter q(&img);
  q.setRenderHints(p.renderHints());
  q.scale(s, s);
  // The area starts at minus the margin, so this moves the content inwards by that much.
  q.translate(-area.x(), -area.y());
  Renderer inner = r;
  inner.scale = 1;         // q's own transform carries the scale
  inner.damage = nullptr;  // the picture is kept whole for later frames
  n.drawChildren(q, inner);
  q.end();
  *topLeft = area.topLeft();
  *scale = s;
  return img;
}

View View::opacity(double o) const {
  auto n = effectOver<OpacityNode>(*this);
  n->model = {o};
  return View(n);
}
View View::offset(double x, double y) const {
  auto n = effectOver<OffsetNode>(*this);
  n->model = {x, y};
  return View(n);
}
View View::zIndex(double z) const {
  auto n = effectOver<ZIndexNode>(*this);
  n->z = z;
  return View(n);
}
View View::scaleEffect(double sx, double sy, UnitPoint anchor) const {
  auto n = effectOver<TransformNode>(*this);
  n->kind = TransformNode::scale;
  n->anchor = anchor;
  n->model = {sx, sy};
  return View(n);
}
View View::rotationEffect(double degrees, UnitPoint anchor) const {
  auto n = effectOver<TransformNode>(*this);
  n->kind = TransformNode::rotate;
  n->anchor = anchor;
  n->model = {degrees};
  return View(n);
}
View View::rotation3DEffect(double degrees, double ax, double ay, double az, UnitPoint anchor, double anchorZ,
                            double perspective) const {
  auto n = effectOver<TransformNode>(*this);
  n->kind = TransformNode::rotate3d;
  n->anchor = anchor;
  n->ax = ax;
  n->ay = ay;
  n->az = az;
  n->anchorZ = anchorZ;
  n->perspective = perspective;
  n->model = {degrees};
  return View(n);
}
View View::geometryEffect(double value, std::function<QTransform(double, Size)> effect) const {
  auto n = effectOver<TransformNode>(*this);
  n->kind = TransformNode::custom;
  n->effect = std::move(effect);
  n->model = {value};
  return View(n);
}
View View::saturation(double s) const {
  auto n = effectOver<EffectNode>(*this);
  n->kind = EffectNode::saturation;
  n->model = {s};
  return View(n);
}
View View::brightness(double b) const {
  auto n = effectOver<EffectNode>(*this);
  n->kind = EffectNode::brightness;
  n->model = {b};
  return View(n);
}
View View::blur(double radius) const {
  auto n = effectOver<EffectNode>(*this);
  n->kind = EffectNode::blur;
  n->radius = radius;
  // The model carries the radius that animates, while the `radius` field sizes the margin.
  n->model = {radius};
  return View(n);
}
// Sets no model, so a changed shadow takes effect at once.
View View::shadow(Color c, double radius, double x, double y) const {
  auto n = effectOver<EffectNode>(*this);
  n->kind = EffectNode::shadow;
  n->color = c;
  n->radius = radius;
  n->dx = x;
  n->dy = y;
  return View(n);
}
View View::mask(const View& m, Alignment a) const {
  auto n = effectOver<EffectNode>(*this);
  n->kind = EffectNode::mask;
  n->maskNode = m.node();
  n->maskAlign = a;
  return View(n);
}
View View::clipShape(const ShapeView& s) const {
  auto n = effectOver<EffectNode>(*this);
  n->kind = EffectNode::clipShape;
  // The shape is captured by value, as the node outlives this call.
  n->clipPath = [s](Rect r) { return s.path(r); };
  return View(n);
}
View View::clipped() const { return View(effectOver<ClipNode>(*this)); }
// Goes through clipShape, so rounded corners cost an offscreen picture and get antialiased edges.
View View::cornerRadius(double r) const { return clipShape(RoundedRectangle(r, false)); }

}  // namespace bk::ui
