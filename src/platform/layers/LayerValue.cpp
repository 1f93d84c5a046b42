/*
 * Does the arithmetic on key path values: blending, adding, subtracting, scaling and measuring.
 * Kinds made of plain numbers go through one helper that applies a function to each component;
 * transforms and paths are dealt with before it is reached. Two values of different kinds are not
 * an error: a blend holds the first until t reaches 1, the distance is 1, and the other operations
 * hand back one of their operands. No state is kept between calls.
 */
#include "platform/layers/LayerValue.h"

#include <cmath>

namespace bk::layervalue {

namespace {

QColor mix(const QColor& a, const QColor& b, double t) {
  return QColor::fromRgbF(
      float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
      float(a.blueF() + (b.blueF() - a.blueF()) * t), float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

// Paths blend point by point when they have the same elements; else they switch.
bool samePathShape(const QPainterPath& a, const QPainterPath& b) {
  if (a.elementCount() != b.elementCount()) return false;
  for (int i = 0; i < a.elementCount(); ++i)
    if (a.elementAt(i).type != b.elementAt(i).type) return false;
  return true;
}

// Applies f to each matching pair of components. The index check comes first because each std::get
// on b relies on both holding the same kind. Lists of unequal length, and kinds without a case
// here, give b.
template <class F>
LayerValue combine(const LayerValue& a, const LayerValue& b, F f) {
  if (a.index() != b.index()) return b;
  if (auto x = std::get_if<double>(&a)) return f(*x, std::get<double>(b));
  if (auto x = std::get_if<QPointF>(&a)) {
    const auto& y = std::get<QPointF>(b);
    return QPointF(f(x->x(), y.x()), f(x->y(), y.y()));
  }
  if (auto x = std::get_if<QSizeF>(&a)) {
    const auto& y = std::get<QSizeF>(b);
    return QSizeF(f(x->width(), y.width()), f(x->height(), y.height()));
  }
  if (auto x = std::get_if<QRectF>(&a)) {
    const auto& y = std::get<QRectF>(b);
    return QRectF(f(x->x(), y.x()), f(x->y(), y.y()), f(x->width(), y.width()), f(x->height(), y.height()));
  }
  if (auto x = std::get_if<std::vector<double>>(&a)) {
    const auto& y = std::get<std::vector<double>>(b);
    if (x->size() != y.size()) return b;
    std::vector<double> r(x->size());
    for (size_t i = 0; i < r.size(); ++i) r[i] = f((*x)[i], y[i]);
    return r;
  }
  if (auto x = std::get_if<QColor>(&a)) {
    const auto& y = std::get<QColor>(b);
    return QColor::fromRgbF(float(f(x->redF(), y.redF())), float(f(x->greenF(), y.greenF())),
                            float(f(x->blueF(), y.blueF())), float(f(x->alphaF(), y.alphaF())));
  }
  return b;
}

}  // namespace

// Paths and colour lists count as interpolable though combine has no case for them, so lerp must
// handle both before it gets there.
bool interpolable(const LayerValue& v) {
  return !std::holds_alternative<QImage>(v) && !std::holds_alternative<std::monostate>(v);
}

LayerValue lerp(const LayerValue& a, const LayerValue& b, double t) {
  if (a.index() != b.index()) return t < 1 ? a : b;
  if (auto x = std::get_if<Transform3D>(&a)) return Transform3D::interpolate(*x, std::get<Transform3D>(b), t);
  if (auto x = std::get_if<QColor>(&a)) return mix(*x, std::get<QColor>(b), t);
  if (auto x = std::get_if<std::vector<QColor>>(&a)) {
    const auto& y = std::get<std::vector<QColor>>(b);
    if (x->size() != y.size()) return t < 1 ? a : b;
    std::vector<QColor> r(x->size());
    for (size_t i = 0; i < r.size(); ++i) r[i] = mix((*x)[i], y[i], t);
    return r;
  }
  if (auto x = std::get_if<QPainterPath>(&a)) {
    const auto& y = std::get<QPainterPath>(b);
    if (!samePathShape(*x, y)) return t < 1 ? a : b;
    QPainterPath r = *x;
    // Both paths have the same element types here, so only positions move in the copy. Control
    // points of curves are elements too and blend like end points.
    for (int i = 0; i < r.elementCount(); ++i) {
      const auto e = x->elementAt(i), f = y.elementAt(i);
      r.setElementPositionAt(i, e.x + (f.x - e.x) * t, e.y + (f.y - e.y) * t);
    }
    return r;
  }
  if (!interpolable(a)) return t < 1 ? a : b;
  // From 10 to 20 at t = 0.25 this gives 12.5. Nothing clamps t, so numbers run on past either end
  // when it leaves 0 to 1.
  return combine(a, b, [t](double p, double q) { return p + (q - p) * t; });
}

LayerValue add(const LayerValue& a, const LayerValue& b) {
  if (auto x = std::get_if<Transform3D>(&a)) {
    // Transforms add by multiplying, and the order matters: b is the left factor, matching
    // subtract.
    if (auto y = std::get_if<Transform3D>(&b)) return *y * *x;
    return a;
  }
  // An empty first value acts as zero, so the sum is b itself.
  if (std::holds_alternative<std::monostate>(a)) return b;
  if (!interpolable(a) || std::holds_alternative<QPainterPath>(a)) return b;
  return combine(a, b, [](double p, double q) { return p + q; });
}

LayerValue subtract(const LayerValue& a, const LayerValue& b) {
  if (auto x = std::get_if<Transform3D>(&a)) {
    // The inverse goes on the left so that adding b back gives b * (b inverted * a), which is a
    // again when b can be inverted.
    if (auto y = std::get_if<Transform3D>(&b)) return y->inverted() * *x;
    return a;
  }
  if (!interpolable(a) || std::holds_alternative<QPainterPath>(a)) return a;
  return combine(a, b, [](double p, double q) { return p - q; });
}

LayerValue scaled(const LayerValue& a, double k) {
  if (!interpolable(a) || std::holds_alternative<QPainterPath>(a) || std::holds_alternative<Transform3D>(a)) return a;
  // combine needs two operands, so a is passed twice and the second is ignored.
  return combine(a, a, [k](double p, double) { return p * k; });
}

double distance(const LayerValue& a, const LayerValue& b) {
  if (a.index() != b.index()) return 1;
  if (auto x = std::get_if<double>(&a)) return std::abs(*x - std::get<double>(b));
  if (auto x = std::get_if<QPointF>(&a)) {
    const QPointF d = *x - std::get<QPointF>(b);
    return std::hypot(d.x(), d.y());
  }
  if (auto x = std::get_if<QSizeF>(&a)) {
    const QSizeF d = *x - std::get<QSizeF>(b);
    return std::hypot(d.width(), d.height());
  }
  if (auto x = std::get_if<Transform3D>(&a)) {
    // Mixes units: the length of the move plus the plain differences in z rotation and in x and y
    // scale. Moves 3 and 4 apart with x scales 1 and 2 give 5 + 1 = 6.
    const auto p = x->decompose(), q = std::get<Transform3D>(b).decompose();
    return std::hypot(p.tx - q.tx, p.ty - q.ty) + std::abs(p.rz - q.rz) + std::abs(p.sx - q.sx) + std::abs(p.sy - q.sy);
  }
  // Kinds without a measure above count as 1 apart, even when equal.
  return 1;
}

}  // namespace bk::layervalue
