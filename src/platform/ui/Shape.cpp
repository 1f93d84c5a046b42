// Shapes, colour fills, dividers, pictures and symbols.
#include <QFile>
#include <QGradient>
#include <QHash>
#include <QSvgRenderer>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <cmath>

#include "platform/Log.h"
#include "platform/OneThreadPaint.h"
#include "platform/ui/Node.h"

namespace bk::ui {

QRectF qrect(Rect r) { return QRectF(r.x, r.y, r.w, r.h); }

// The smooth corner takes up 1.52866483 radii of each side it joins, so it is used only where two
// of them fit along the shorter side. In a 100 by 40 rectangle the limit is 20: radius 13 reaches
// 19.9 and stays smooth, radius 14 reaches 21.4 and gets the circular corner.
QPainterPath continuousRoundedRect(Rect r, double radius) {
  QPainterPath p;
  const double limit = std::min(r.w, r.h) / 2;
  radius = std::max(0.0, radius);
  if (radius <= 0) {
    p.addRect(qrect(r));
    return p;
  }
  if (radius * 1.52866483 > limit) {
    // Too small for the smooth corner: a plain circular corner, never more than half round.
    p.addRoundedRect(qrect(r), std::min(radius, limit), std::min(radius, limit));
    return p;
  }
  // Each corner eases from the straight edge into the arc over 1.53 radii (the
  // "continuous" curve), drawn as three cubic segments per corner.
  const double x0 = r.x, y0 = r.y, x1 = r.x + r.w, y1 = r.y + r.h, k = radius;
  // Each call goes on from the current point: a line to where the corner starts on the incoming
  // edge, then three curves that end equally far along the outgoing edge. The calls must therefore
  // follow one another round the outline.
  auto corner = [&](double cx, double cy, double ax, double ay, double bx, double by) {
    // (cx, cy) is the corner; (ax, ay) points along the incoming edge back from the
    // corner, (bx, by) along the outgoing edge.
    auto pt = [&](double along, double off) {  // along incoming edge distance, offset toward outgoing
      return QPointF(cx + ax * along + bx * off, cy + ay * along + by * off);
    };
    p.lineTo(pt(1.52866483 * k, 0));
    p.cubicTo(pt(1.08849323 * k, 0), pt(0.86840689 * k, 0), pt(0.63149399 * k, 0.07491100 * k));
    p.cubicTo(pt(0.37282392 * k, 0.16905899 * k), pt(0.16905899 * k, 0.37282392 * k),
              pt(0.07491100 * k, 0.63149399 * k));
    p.cubicTo(pt(0, 0.86840689 * k), pt(0, 1.08849323 * k), pt(0, 1.52866483 * k));
  };
  // The outline starts on the top edge, past the top left corner, and runs clockwise. The last
  // corner ends at this same point, so closing the path adds no visible line.
  p.moveTo(x0 + 1.52866483 * k, y0);
  corner(x1, y0, -1, 0, 0, 1);
  corner(x1, y1, 0, -1, -1, 0);
  corner(x0, y1, 1, 0, 0, -1);
  corner(x0, y0, 0, 1, 1, 0);
  p.closeSubpath();
  return p;
}

// Lays the paint out for r, given in the coordinates the caller draws in. Images start at r's
// corner and gradients take their points from r, so the brush must be made anew when r changes; a
// plain colour depends only on the colour scheme.
QBrush brushFor(const Paint& paint, const Environment& env, Rect r) {
  switch (paint.kind) {
    case Paint::Kind::none: return Qt::NoBrush;
    case Paint::Kind::color: return QBrush(paint.color.qcolor(env.colorScheme));
    case Paint::Kind::image: {
      QBrush b(paint.image);
      QTransform t;
      t.translate(r.x, r.y);
      // Dividing by the pixel ratio sizes the tile in units, not in the image's pixels: at
      // imageScale 1, an image with a ratio of 2 gets the factor 0.5.
      const double dpr = paint.image.devicePixelRatio();
      t.scale(paint.imageScale / dpr, paint.imageScale / dpr);
      b.setTransform(t);
      return b;
    }
    case Paint::Kind::gradient: break;
  }
  const Gradient& g = *paint.gradient;
  auto at = [&](UnitPoint u) { return QPointF(r.x + u.x * r.w, r.y + u.y * r.h); };
  QGradientStops stops;
  for (const auto& s : g.stops) stops.append({std::clamp(s.location, 0.0, 1.0), s.color.qcolor(env.colorScheme)});
  if (g.kind == Gradient::Kind::linear) {
    QLinearGradient q(at(g.start), at(g.end));
    q.setStops(stops);
    return QBrush(q);
  }
  if (g.kind == Gradient::Kind::radial) {
    const double r1 = std::max(g.endRadius, 1e-3);
    QRadialGradient q(at(g.center), r1);
    QGradientStops scaled;
    // Qt's gradient starts at the centre, so the stops are squeezed into the part between the two
    // radii. With radii 20 and 100, a stop at 0.5 goes to (20 + 0.5 * 80) / 100 = 0.6.
    for (auto& s : stops) scaled.append({(g.startRadius + s.first * (r1 - g.startRadius)) / r1, s.second});
    q.setStops(scaled);
    return QBrush(q);
  }
  // Elliptical: a radial gradient in a unit circle stretched to the rectangle.
  QRadialGradient q(QPointF(g.center.x, g.center.y), std::max(g.endRadius, 1e-3) * 0.5);
  // The radii are fractions here, not units: 1 is half the unit square, so from the middle it just
  // reaches the edges. In a rectangle of 200 by 100 that makes an ellipse with half axes of 100
  // and 50.
  QGradientStops scaled;
  for (auto& s : stops)
    scaled.append({(g.startRadius + s.first * (g.endRadius - g.startRadius)) / std::max(g.endRadius, 1e-3), s.second});
  q.setStops(scaled);
  QBrush b(q);
  QTransform t;
  t.translate(r.x, r.y);
  t.scale(r.w, r.h);
  b.setTransform(t);
  return b;
}

namespace {

using PathFn = std::function<QPainterPath(Rect)>;
using InsetFn = std::function<QPainterPath(Rect, double)>;

// A shape drawn from functions that make its outline for a given rectangle, so one node serves
// whatever size layout gives it. Plain colours pass through model, from which draw reads the
// values for the current moment; images and gradients are taken from the paint itself.
class ShapeNode : public NodeOf<ShapeNode> {
 public:
  PathFn path;
  InsetFn inset;  // the same shape inside a smaller rectangle
  Paint fill, stroke;
  StrokeStyle strokeStyle;
  bool strokeInside = false;

  void mount(Mount& m) override {
    model.clear();
    // Fill comes before stroke, four numbers each, and draw takes them in the same order. A
    // gradient fill with a plain stroke leaves only the stroke's four.
    for (const Paint* p : {&fill, &stroke})
      if (p->kind == Paint::Kind::color) {
        const Color c = env->resolve(p->color);
        model.insert(model.end(), {c.r, c.g, c.b, c.a});
      }
    carryAnimation(m, m.findOld(key));
  }
  Size measure(Proposal p, std::uint64_t) override { return {p.w.value_or(10), p.h.value_or(10)}; }
  // A filled shape takes clicks inside its outline; a stroked one only on its line.
  bool hitsSelf(Point q) const override {
    const Rect box{0, 0, frame.w, frame.h};
    const QPointF at(q.x, q.y);
    if (fill.visible() && path(box).contains(at)) return true;
    if (!stroke.visible() || strokeStyle.width <= 0) return false;
    // A line thinner than 1 unit is hit as if it were 1 wide, so a hairline can still be clicked.
    // The dash pattern isn't given to the stroker, so the gaps of a dashed line take clicks too.
    QPainterPathStroker stroker;
    stroker.setWidth(std::max(strokeStyle.width, 1.0));
    return stroker.createStroke(strokeInside ? inset(box, strokeStyle.width / 2) : path(box)).contains(at);
  }
  void draw(QPainter& p, Renderer& r) override {
    const Rect box{0, 0, frame.w, frame.h};
    const auto v = shown(r.now);
    std::size_t at = 0;
    // Uses up the next four numbers for each plain colour, so fill must ask before stroke. If the
    // values run short, the colour comes straight from the paint. Alpha is clamped because QColor
    // takes it only from 0 to 1.
    auto brush = [&](const Paint& paint) {
      if (paint.kind == Paint::Kind::color && at + 4 <= v.size()) {
        const QColor c = QColor::fromRgbF(v[at], v[at + 1], v[at + 2], std::clamp(v[at + 3], 0.0, 1.0));
        at += 4;
        return QBrush(c);
      }
      return brushFor(paint, *env, box);
    };
    p.setRenderHint(QPainter::Antialiasing);
    if (fill.kind != Paint::Kind::none) {
      const QBrush b = brush(fill);
      p.fillPath(path(box), b);
    }
    if (stroke.kind != Paint::Kind::none && strokeStyle.width > 0) {
      const QBrush b = brush(stroke);
      QPen pen(b, strokeStyle.width, Qt::SolidLine, strokeStyle.cap, strokeStyle.join);
      pen.setMiterLimit(strokeStyle.miterLimit);
      if (!strokeStyle.dash.empty()) {
        QVector<qreal> d;
        for (double x : strokeStyle.dash) d.append(x / strokeStyle.width);  // Qt dashes are in pen widths
        pen.setDashPattern(d);
      }
      // A border 4 wide follows the outline inset by 2, and so covers the 4 units just inside the
      // edge.
      p.strokePath(strokeInside ? inset(box, strokeStyle.width / 2) : path(box), pen);
    }
  }
};

// Insets a shape by giving its function a smaller rectangle, never one with negative sides. This
// suits shapes whose curves follow from the rectangle: a capsule 40 high, inset by 2, gets radius
// 18 in place of 20, concentric with the first.
InsetFn insetByRect(PathFn f) {
  return [f](Rect r, double d) {
    return f({r.x + d, r.y + d, std::max(0.0, r.w - 2 * d), std::max(0.0, r.h - 2 * d)});
  };
}

ShapeNode& shapeOf(const View& v) { return static_cast<ShapeNode&>(*v.node()); }

ShapeView makeShape(PathFn f, InsetFn in) {
  ShapeView s(f);
  shapeOf(s).inset = in ? std::move(in) : insetByRect(f);
  return s;
}

}  // namespace

ShapeView::ShapeView(std::function<QPainterPath(Rect)> path) {
  auto n = std::make_shared<ShapeNode>();
  n->path = std::move(path);
  n->inset = insetByRect(n->path);
  node_ = n;
}
// Works on a copy of the node, so other views sharing the first one keep their look. What was set
// before stays: a fill followed by a stroke gives both, while a second fill replaces the first.
ShapeView ShapeView::fill(Paint p) const {
  ShapeView s = *this;
  auto n = std::make_shared<ShapeNode>(shapeOf(*this));
  n->fill = std::move(p);
  s.node_ = n;
  return s;
}
ShapeView ShapeView::stroke(Paint p, const StrokeStyle& st) const {
  ShapeView s = *this;
  auto n = std::make_shared<ShapeNode>(shapeOf(*this));
  n->stroke = std::move(p);
  n->strokeStyle = st;
  n->strokeInside = false;
  s.node_ = n;
  return s;
}
ShapeView ShapeView::strokeBorder(Paint p, const StrokeStyle& st) const {
  ShapeView s = stroke(std::move(p), st);
  shapeOf(s).strokeInside = true;
  return s;
}
QPainterPath ShapeView::path(Rect r) const { return shapeOf(*this).path(r); }

ShapeView Rectangle() {
  return makeShape(
      [](Rect r) {
        QPainterPath p;
        p.addRect(qrect(r));
        return p;
      },
      nullptr);
}
// The same function gives outline and inset. The radius shrinks with the inset, which keeps the
// corners concentric: radius 12 inset by 2 becomes 10. An inset at or past the radius leaves
// square corners.
ShapeView RoundedRectangle(double radius, bool continuous) {
  auto f = [radius, continuous](Rect r, double d) {
    const Rect in{r.x + d, r.y + d, std::max(0.0, r.w - 2 * d), std::max(0.0, r.h - 2 * d)};
    const double rr = std::max(0.0, radius - d);
    if (continuous) return continuousRoundedRect(in, rr);
    QPainterPath p;
    p.addRoundedRect(qrect(in), std::min(rr, std::min(in.w, in.h) / 2), std::min(rr, std::min(in.w, in.h) / 2));
    return p;
  };
  return makeShape([f](Rect r) { return f(r, 0); }, f);
}
ShapeView Capsule() {
  return makeShape(
      [](Rect r) {
        QPainterPath p;
        const double k = std::min(r.w, r.h) / 2;
        p.addRoundedRect(qrect(r), k, k);
        return p;
      },
      nullptr);
}
ShapeView Circle() {
  return makeShape(
      [](Rect r) {
        QPainterPath p;
        const double d = std::min(r.w, r.h);
        p.addEllipse(QRectF(r.x + (r.w - d) / 2, r.y + (r.h - d) / 2, d, d));
        return p;
      },
      nullptr);
}
ShapeView Ellipse() {
  return makeShape(
      [](Rect r) {
        QPainterPath p;
        p.addEllipse(qrect(r));
        return p;
      },
      nullptr);
}
ShapeView PathShape(std::function<QPainterPath(Rect)> path) { return makeShape(std::move(path), nullptr); }

View Fill(Paint p) { return Rectangle().fill(std::move(p)); }

namespace {

class DividerNode : public NodeOf<DividerNode> {
 public:
  // A 1-point line across a vertical stack, or down a horizontal one.
  Axis axis = Axis::vertical;
  void setStackAxis(Axis a) override { axis = a; }
  Size measure(Proposal p, std::uint64_t) override {
    if (axis == Axis::horizontal) return {1, p.h.value_or(1)};
    return {p.w.value_or(1), 1};
  }
  void draw(QPainter& p, Renderer&) override {
    const Color c = env->colorScheme == ColorScheme::dark ? Color::white(0.1) : Color::black(0.1);
    p.fillRect(QRectF(0, 0, frame.w, frame.h), c.qcolor());
  }
};

std::function<QImage(const QString&)>& pictureSource() {
  static std::function<QImage(const QString&)> source;
  return source;
}

class ImageNode : public NodeOf<ImageNode> {
 public:
  QImage image;
  bool resizable = false, smooth = true;
  // Looked at only when resizable is set: fitting or filling does nothing to a picture that keeps
  // its natural size.
  int mode = 0;  // 0 stretch, 1 fit, 2 fill
  Size natural() const {
    if (image.isNull()) return {};
    const double dpr = image.devicePixelRatio();
    return {image.width() / dpr, image.height() / dpr};
  }
  // Fit and fill keep the ratio and differ in which side rules. A picture of 200 by 100 offered
  // 100 by 100 becomes 100 by 50 to fit, and 200 by 100 to fill, running past the offer. With just
  // one side offered, the other follows from the ratio.
  Size measure(Proposal p, std::uint64_t) override {
    const Size n = natural();
    if (!resizable) return n;
    if (mode == 0 || n.w <= 0 || n.h <= 0) return {p.w.value_or(n.w), p.h.value_or(n.h)};
    const double ratio = n.w / n.h;
    if (!p.w && !p.h) return n;
    if (!p.w) return {*p.h * ratio, *p.h};
    if (!p.h) return {*p.w, *p.w / ratio};
    const bool widthRules = mode == 1 ? *p.w / *p.h < ratio : *p.w / *p.h > ratio;
    return widthRules ? Size{*p.w, *p.w / ratio} : Size{*p.h * ratio, *p.h};
  }
  bool hitsSelf(Point) const override { return !image.isNull(); }
  void draw(QPainter& p, Renderer& r) override {
    if (image.isNull()) return;
    p.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    const QImage& shown = shrunk(p, r);
    // A turned picture whose edge is clear looks the same with that edge left sharp.
    // Antialiased, each row of a turned edge is many spans, so many that Qt's painter slices
    // even a low band of it across the thread pool and waits for the slices.
    const QTransform& t = p.worldTransform();
    // Gives clearEdge the picture's pixels per device pixel, with the root of the determinant as
    // the transform's scale: 400 pixels over 100 units at scale 2, only turned, make 2.
    const bool sharp = t.type() > QTransform::TxScale && p.testRenderHint(QPainter::Antialiasing) &&
                       clearEdge(shown, shown.width() / (frame.w * r.scale * std::sqrt(std::abs(t.determinant()))));
    if (sharp) p.setRenderHint(QPainter::Antialiasing, false);
    if (!r.recorder && t.type() > QTransform::TxScale && r.scale == std::floor(r.scale) &&
        !QThreadPool::globalInstance()->contains(QThread::currentThread()))
      drawInBands(p, shown, r.scale);
    else
      p.drawImage(QRectF(0, 0, frame.w, frame.h), shown);
    if (sharp) p.setRenderHint(QPainter::Antialiasing, true);
  }
  // Draws the picture turned in bands of device rows, each of too few spans for the painter
  // to slice (off the pool, where it does): a row crossed by a turned edge has a span for each
  // pixel the edge passes through, so a band of the rows an edge close to level crosses is low.
  void drawInBands(QPainter& p, const QImage& shown, double scale) {
    const QTransform world = p.worldTransform(), device = world * QTransform::fromScale(scale, scale);
    const QPointF c[4] = {device.map(QPointF(0, 0)), device.map(QPointF(frame.w, 0)),
                          device.map(QPointF(frame.w, frame.h)), device.map(QPointF(0, frame.h))};
    double top = c[0].y(), bottom = top;
    for (const QPointF& q : c) {
      top = std::min(top, q.y());
      bottom = std::max(bottom, q.y());
    }
    if (p.hasClipping()) {
      const QRectF clip = device.mapRect(p.clipBoundingRect());
      top = std::max(top, clip.top());
      bottom = std::min(bottom, clip.bottom());
    }
    // The most spans row `y` can have: the pixels each edge crossing it passes through, and
    // the run inside.
    const auto spans = [&](int y) {
      // Starts at 1 for the run inside, then adds each edge's sideways travel within the row and 2
      // for the pixels it enters and leaves. An edge moving 50 pixels a row adds 52; a level one
      // counts its full length, as it doesn't spread over several rows.
      int n = 1;
      for (int i = 0; i < 4; ++i) {
        const QPointF a = c[i], b = c[(i + 1) % 4];
        const double lo = std::max(std::min(a.y(), b.y()), double(y)), hi = std::min(std::max(a.y(), b.y()), y + 1.0);
        if (hi < lo) continue;
        const double dy = b.y() - a.y();
        const double across = dy == 0 ? std::abs(b.x() - a.x()) : std::abs((b.x() - a.x()) / dy) * (hi - lo);
        n += int(std::ceil(across)) + 2;
      }
      return n;
    };
    const int last = int(std::ceil(bottom));
    for (int y = int(std::floor(top)); y < last;) {
      int end = y + 1, sum = spans(y);
      // Rows join the band while its sum stays under the limit. The first row is taken whatever it
      // costs, so each turn moves on by at least one row.
      for (int next; end < last && sum + (next = spans(end)) < kSpansSliced; ++end) sum += next;
      p.save();
      // The band is set in whole device rows, hence the untransformed painter and the division by
      // scale. Save and restore keep each band's clip from being intersected with the last one's,
      // which would leave nothing to draw.
      p.resetTransform();
      p.setClipRect(QRectF(-1e6, y / scale, 2e6, (end - y) / scale), Qt::IntersectClip);
      p.setTransform(world);
      p.drawImage(QRectF(0, 0, frame.w, frame.h), shown);
      p.restore();
      y = end;
    }
  }
  // Whether every pixel within reach of the picture's edge drawn at `texelsPerPixel` (an
  // edge pixel, smoothly sampled, reads the picture about that far in and one beyond) is clear.
  static bool clearEdge(const QImage& image, double texelsPerPixel) {
    if (!image.hasAlphaChannel() || !std::isfinite(texelsPerPixel)) return false;
    // At 2.5 pixels of the picture per device pixel the ring is 4 wide.
    const int ring = int(std::ceil(texelsPerPixel)) + 1;
    if (2 * ring >= image.width() || 2 * ring >= image.height()) return false;
    thread_local QHash<QPair<qint64, int>, bool> known;
    const QPair<qint64, int> key(image.cacheKey(), ring);
    if (const auto it = known.constFind(key); it != known.cend()) return *it;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    bool clear = true;
    for (int y = 0; y < argb.height() && clear; ++y) {
      const QRgb* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
      const bool whole = y < ring || y >= argb.height() - ring;
      // Rows at the top and bottom are read whole; the others jump from the left ring to the right
      // one. With width 100 and ring 4, x runs from 0 to 3 and then from 96 to 99.
      for (int x = 0; x < argb.width() && clear;
           x = whole || x + 1 < ring || x + 1 >= argb.width() - ring ? x + 1 : argb.width() - ring)
        clear = qAlpha(row[x]) == 0;
    }
    if (known.size() > 600) known.clear();
    known.insert(key, clear);
    return clear;
  }
  // A picture much larger than it is drawn is scaled down once, well, and kept:
  // drawing it then costs a copy, not a filtered reduction on every frame.
  QImage shrunk(const QPainter& p, const Renderer& r) const {
    const QTransform& t = p.worldTransform();
    if (!smooth || t.type() > QTransform::TxScale) return image;
    const QSize px(int(std::ceil(frame.w * r.scale * std::abs(t.m11()))),
                   int(std::ceil(frame.h * r.scale * std::abs(t.m22()))));
    // Kept as it is unless it has at least 1.5 times the pixels needed both ways: for 100 pixels,
    // 150 is scaled down and 149 is not.
    if (px.isEmpty() || image.width() < px.width() * 1.5 || image.height() < px.height() * 1.5) return image;
    thread_local QHash<QString, QImage> cache;
    const QString key =
        QString::number(image.cacheKey()) + '/' + QString::number(px.width()) + 'x' + QString::number(px.height());
    auto it = cache.find(key);
    if (it == cache.end()) {
      if (cache.size() > 600) cache.clear();
      it = cache.insert(key, image.scaled(px, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    return *it;
  }
};

ImageNode& imageOf(const View& v) { return static_cast<ImageNode&>(*v.node()); }

}  // namespace

View Divider() { return View(std::make_shared<DividerNode>()); }

void setPictureSource(std::function<QImage(const QString&)> source) { pictureSource() = std::move(source); }
QImage picture(const QString& name) { return pictureSource() ? pictureSource()(name) : QImage(); }

ImageView Image(const QString& name) { return Image(picture(name)); }
ImageView Image(const QImage& image) {
  auto n = std::make_shared<ImageNode>();
  n->image = image;
  return ImageView(n);
}
ImageView ImageView::resizable() const {
  auto n = std::make_shared<ImageNode>(imageOf(*this));
  n->resizable = true;
  return ImageView(n);
}
ImageView ImageView::scaledToFit() const {
  auto n = std::make_shared<ImageNode>(imageOf(*this));
  n->mode = 1;
  return ImageView(n);
}
ImageView ImageView::scaledToFill() const {
  auto n = std::make_shared<ImageNode>(imageOf(*this));
  n->mode = 2;
  return ImageView(n);
}
ImageView ImageView::interpolation(bool smooth) const {
  auto n = std::make_shared<ImageNode>(imageOf(*this));
  n->smooth = smooth;
  return ImageView(n);
}

// --- Symbols ---------------------------------------------------------------

namespace {

// Symbols are SVG line drawings on a 24-unit grid with 2-unit strokes; the weight
// thickens the strokes.
double strokeFor(Weight w) {
  switch (w) {
    case Weight::light: return 1.5;
    case Weight::regular: return 1.8;
    case Weight::medium: return 2.0;
    case Weight::semibold: return 2.3;
    case Weight::bold: return 2.6;
    case Weight::heavy: return 3.0;
    case Weight::black: return 3.3;
  }
  return 2;
}

// A missing file is kept as empty data, so it is logged once per thread and not on every draw.
// Each thread has its own cache, so none needs a lock.
const QByteArray& symbolSource(const QString& name) {
  thread_local QHash<QString, QByteArray> cache;
  auto it = cache.find(name);
  if (it != cache.end()) return *it;
  QFile f(":/bk/symbols/" + name + ".svg");
  QByteArray data;
  if (f.open(QIODevice::ReadOnly))
    data = f.readAll();
  else
    log("no symbol named " + name.toStdString());
  return *cache.insert(name, data);
}

// The symbol drawn in black (primary parts) and red (secondary parts) at a pixel
// size, cached.
QImage symbolImage(const QString& name, Weight w, QSize px, bool secondaryOnly, bool primaryOnly) {
  thread_local QHash<QString, QImage> cache;
  const QString key = name + '/' + QString::number(int(w)) + '/' + QString::number(px.width()) + 'x' +
                      QString::number(px.height()) +
                      (secondaryOnly ? "s"
                       : primaryOnly ? "p"
                                     : "");
  auto it = cache.find(key);
  if (it != cache.end()) return *it;
  QByteArray svg = symbolSource(name);
  // Asks for the two parts separately and removes the currentColor part from the #f00 part. Each
  // inner call has one of the flags set, so the recursion goes one level deep. Painting on img
  // detaches it from the cached picture it shares data with.
  if (!secondaryOnly && !primaryOnly && svg.contains("#f00")) {
    // One colour: the mark is cut out of the solid shape under it.
    QImage img = symbolImage(name, w, px, true, false);
    QPainter p(&img);
    p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    p.drawImage(0, 0, symbolImage(name, w, px, false, true));
    p.end();
    cache.insert(key, img);
    return img;
  }
  // Only strokes written with exactly 2 follow the weight; other widths stay as drawn.
  svg.replace("stroke-width=\"2\"", "stroke-width=\"" + QByteArray::number(strokeFor(w)) + "\"");
  if (secondaryOnly)
    svg.replace("currentColor", "none").replace("#f00", "#000");
  else
    svg.replace("#f00", "none").replace("currentColor", "#000");
  QImage img(px, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds arbitrary pixels until filled. If the SVG can't be read, the picture stays
  // transparent and is cached like that.
  img.fill(Qt::transparent);
  QSvgRenderer r(svg);
  if (r.isValid()) {
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    r.render(&p, QRectF(0, 0, px.width(), px.height()));
  }
  if (cache.size() > 2000) cache.clear();
  cache.insert(key, img);
  return img;
}

QSizeF symbolAspect(const QString& name) {
  thread_local QHash<QString, QSizeF> cache;
  auto it = cache.find(name);
  if (it != cache.end()) return *it;
  QSvgRenderer r(symbolSource(name));
  QSizeF s = r.isValid() ? r.viewBoxF().size() : QSizeF(24, 24);
  if (s.isEmpty()) s = QSizeF(24, 24);
  return *cache.insert(name, s);
}

// Draws a symbol by using its rendered drawing as a mask for the foreground paint. Plain colours
// are cached ready tinted; gradients are tinted again at each draw.
class SymbolNode : public NodeOf<SymbolNode> {
 public:
  QString name;
  Font font;
  Paint paint;
  std::optional<Color> secondary;
  void mount(Mount& m) override {
    font = env->font;
    paint = env->foreground;
    secondary = env->symbolSecondary;
    model.clear();
    // Only a plain colour goes into model; with any other paint it stays empty and draw builds the
    // brush from paint.
    if (paint.kind == Paint::Kind::color) {
      const Color c = env->resolve(paint.color);
      model = {c.r, c.g, c.b, c.a};
    }
    carryAnimation(m, m.findOld(key));
  }
  Size measure(Proposal, std::uint64_t) override {
    const QSizeF a = symbolAspect(name);
    const double h = font.size * 1.15;
    return {h * a.width() / a.height(), h};
  }
  std::optional<double> firstBaseline(Size s) const override { return s.h * 0.85; }
  bool hitsSelf(Point) const override { return true; }
  void draw(QPainter& p, Renderer& r) override {
    // Renders at the size shown on the device, so a symbol under a scaling transform stays sharp.
    // The sides are at least 1, as a QImage of no size can't be painted on.
    const double scale = r.scale * std::sqrt(std::abs(p.worldTransform().determinant()));
    const QSize px(std::max(1, int(std::ceil(frame.w * scale))), std::max(1, int(std::ceil(frame.h * scale))));
    const QRectF target(0, 0, frame.w, frame.h);
    QBrush main;
    const auto v = shown(r.now);
    if (paint.kind == Paint::Kind::color && v.size() == 4)
      main = QColor::fromRgbF(v[0], v[1], v[2], std::clamp(v[3], 0.0, 1.0));
    else
      main = brushFor(paint, *env, {0, 0, frame.w, frame.h});
    const bool flat = main.style() == Qt::SolidPattern;
    const QColor second = secondary ? env->resolve(*secondary).qcolor() : QColor();
    // The tinted picture is kept for the next frames (the same picture paints the same).
    thread_local QHash<QString, QImage> tintedCache;
    // Any value that alters the tinted picture must be in the key. It holds one colour for main,
    // which is why gradients neither look up nor store here.
    const QString key = name + '/' + QString::number(int(font.weight)) + '/' + QString::number(px.width()) + 'x' +
                        QString::number(px.height()) + '/' + QString::number(main.color().rgba64(), 16) + '/' +
                        (secondary ? QString::number(second.rgba64(), 16) : QString());
    auto it = flat ? tintedCache.find(key) : tintedCache.end();
    if (!flat && r.recorder) {
      p.fillRect(target, main);  // what matters for a gradient symbol: its brush and place
      return;
    }
    if (it == tintedCache.end()) {
      auto tinted = [&](const QImage& mask, const QBrush& brush) {
        // SourceIn keeps the mask's alpha and takes the colour from the brush. The scale lets the
        // brush, laid out in the node's units, span the pixels: 23 units on 46 pixels give a
        // factor of 2.
        QImage img = mask.copy();
        QPainter q(&img);
        q.setCompositionMode(QPainter::CompositionMode_SourceIn);
        q.scale(px.width() / std::max(frame.w, 1e-6), px.height() / std::max(frame.h, 1e-6));
        q.fillRect(target, brush);
        return img;
      };
      QImage img;
      if (secondary) {
        img = tinted(symbolImage(name, font.weight, px, true, false), QBrush(second));
        QPainter q(&img);
        q.drawImage(0, 0, tinted(symbolImage(name, font.weight, px, false, true), main));
      } else {
        img = tinted(symbolImage(name, font.weight, px, false, false), main);
      }
      if (!flat) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(target, img);
        return;
      }
      if (tintedCache.size() > 2000) tintedCache.clear();
      it = tintedCache.insert(key, img);
    }
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, *it);
  }
};

}  // namespace

View Symbol(const QString& name) {
  auto n = std::make_shared<SymbolNode>();
  n->name = name;
  return View(n);
}

}  // namespace bk::ui
