/*
 * Holds a vector outline with its fill and stroke settings, and paints it. Setters change the
 * model's fields; readKey and writeKey reach some of the same fields by name through one shared
 * table. Drawing and measuring take their values from the presentation layer handed in, not from
 * this object, so both must downcast it and rely on its being a ShapeLayer. When only a part of
 * the outline is stroked, the path first passes through trimmedPath, which cuts it by length.
 */
#include "platform/layers/ShapeLayer.h"

#include <algorithm>
#include <cmath>

namespace bk {

// An equal path returns early and so announces nothing. willChange has to come before the
// assignment, while path_ still holds the old value.
void ShapeLayer::setPath(const QPainterPath& p) {
  if (p == path_) return;
  willChange("path");
  path_ = p;
  changed();
}
void ShapeLayer::setFillColor(const QColor& c) { assign(fillColor_, c, "fillColor"); }
void ShapeLayer::setStrokeColor(const QColor& c) { assign(strokeColor_, c, "strokeColor"); }
void ShapeLayer::setLineWidth(double w) { assign(lineWidth_, w, "lineWidth"); }
void ShapeLayer::setLineCap(LineCap c) { assign(lineCap_, c, "lineCap"); }
void ShapeLayer::setLineJoin(LineJoin j) { assign(lineJoin_, j, "lineJoin"); }
void ShapeLayer::setMiterLimit(double m) { assign(miterLimit_, m, "miterLimit"); }
void ShapeLayer::setLineDashPattern(std::vector<double> d) { assign(dash_, d, "lineDashPattern"); }
void ShapeLayer::setLineDashPhase(double p) { assign(dashPhase_, p, "lineDashPhase"); }
void ShapeLayer::setFillRule(FillRule r) { assign(fillRule_, r, "fillRule"); }
void ShapeLayer::setStrokeStart(double s) { assign(strokeStart_, s, "strokeStart"); }
void ShapeLayer::setStrokeEnd(double e) { assign(strokeEnd_, e, "strokeEnd"); }

// The cast relies on `into` being a ShapeLayer, as makeEmpty creates. A field added to the class
// must be added here too, or copies keep its default.
void ShapeLayer::copyInto(Layer& into) const {
  Layer::copyInto(into);
  auto& o = static_cast<ShapeLayer&>(into);
  o.path_ = path_;
  o.fillColor_ = fillColor_;
  o.strokeColor_ = strokeColor_;
  o.lineWidth_ = lineWidth_;
  o.lineCap_ = lineCap_;
  o.lineJoin_ = lineJoin_;
  o.miterLimit_ = miterLimit_;
  o.dash_ = dash_;
  o.dashPhase_ = dashPhase_;
  o.fillRule_ = fillRule_;
  o.strokeStart_ = strokeStart_;
  o.strokeEnd_ = strokeEnd_;
}

// Self is const for reading and mutable for writing, so both share one list of keys. An empty
// result means the key isn't listed here, which differs from a false returned by `use`: only the
// former sends the callers on to Layer.
template <class Self, class Use>
std::optional<bool> ShapeLayer::withField(Self& self, std::string_view k, Use&& use) {
  if (k == "path") return use(self.path_);
  if (k == "fillColor") return use(self.fillColor_);
  if (k == "strokeColor") return use(self.strokeColor_);
  if (k == "lineWidth") return use(self.lineWidth_);
  if (k == "lineDashPhase") return use(self.dashPhase_);
  if (k == "strokeStart") return use(self.strokeStart_);
  if (k == "strokeEnd") return use(self.strokeEnd_);
  if (k == "miterLimit") return use(self.miterLimit_);
  return std::nullopt;
}

bool ShapeLayer::readKey(std::string_view k, LayerValue& out) const {
  if (auto r = withField(*this, k, reading(out))) return *r;
  return Layer::readKey(k, out);
}

bool ShapeLayer::writeKey(std::string_view k, const LayerValue& v) {
  if (auto r = withField(*this, k, writing(v))) return *r;
  return Layer::writeKey(k, v);
}

QRectF ShapeLayer::contentExtent(const Layer& presentation) const {
  const auto& p = static_cast<const ShapeLayer&>(presentation);
  // A miter's tip reaches up to miterLimit / 2 widths from the outline: width 2 and limit 10 give
  // 10. Other joins get a full width, which also covers a square cap's corners.
  const double e = p.strokeColor_.alpha() > 0
                       ? p.lineWidth_ * std::max(1.0, p.lineJoin_ == LineJoin::Miter ? p.miterLimit_ / 2 : 1.0)
                       : 0;
  return p.path_.controlPointRect().adjusted(-e, -e, e, e);
}

// Curves are flattened to line segments, and all subpaths are measured as one continuous length.
// Two separate lines of 10 cut from 0.25 to 0.75 give a = 5 and b = 15: the second half of the
// first and the first half of the second.
QPainterPath trimmedPath(const QPainterPath& path, double from, double to) {
  from = std::clamp(from, 0.0, 1.0), to = std::clamp(to, 0.0, 1.0);
  QPainterPath out;
  if (to <= from) return out;
  const auto polys = path.toSubpathPolygons();
  double total = 0;
  for (auto& poly : polys)
    for (int i = 1; i < poly.size(); ++i) total += QLineF(poly[i - 1], poly[i]).length();
  const double a = from * total, b = to * total;
  double at = 0;
  for (auto& poly : polys) {
    // Reset for each subpath, so that no line is drawn across the gap between two.
    bool open = false;
    for (int i = 1; i < poly.size(); ++i) {
      const QLineF seg(poly[i - 1], poly[i]);
      const double len = seg.length(), s0 = at, s1 = at + len;
      at = s1;
      // Zero-length segments are left out because the fractions below divide by len.
      if (s1 < a || s0 > b || len <= 0) {
        open = false;
        continue;
      }
      const QPointF p0 = seg.pointAt(std::max(0.0, (a - s0) / len));
      const QPointF p1 = seg.pointAt(std::min(1.0, (b - s0) / len));
      if (!open) out.moveTo(p0), open = true;
      out.lineTo(p1);
    }
  }
  return out;
}

void ShapeLayer::drawContent(QPainter& q, const Layer& presentation, double, double, bool) const {
  const auto& p = static_cast<const ShapeLayer&>(presentation);
  if (p.path_.isEmpty()) return;
  if (p.fillColor_.alpha() > 0) {
    // The fill rule belongs to the path, and the presentation's is const, so a copy carries it.
    QPainterPath fill = p.path_;
    fill.setFillRule(p.fillRule_ == FillRule::EvenOdd ? Qt::OddEvenFill : Qt::WindingFill);
    q.fillPath(fill, p.fillColor_);
  }
  if (p.strokeColor_.alpha() > 0 && p.lineWidth_ > 0 && p.strokeEnd_ > p.strokeStart_) {
    QPen pen(p.strokeColor_, p.lineWidth_);
    pen.setCapStyle(p.lineCap_ == LineCap::Round    ? Qt::RoundCap
                    : p.lineCap_ == LineCap::Square ? Qt::SquareCap
                                                    : Qt::FlatCap);
    pen.setJoinStyle(p.lineJoin_ == LineJoin::Round   ? Qt::RoundJoin
                     : p.lineJoin_ == LineJoin::Bevel ? Qt::BevelJoin
                                                      : Qt::SvgMiterJoin);
    pen.setMiterLimit(p.miterLimit_);
    if (!p.dash_.empty()) {
      // Qt counts dashes in line widths; ours are in points.
      QList<qreal> pattern;
      // The width is above 0 here, checked before the pen was made. A dash of 6 at width 2 becomes
      // 3.
      for (double d : p.dash_) pattern.push_back(std::max(1e-3, d / p.lineWidth_));
      // Qt wants dash and gap in pairs, so an odd pattern is doubled: 3, 1, 2 becomes 3, 1, 2, 3,
      // 1, 2.
      if (pattern.size() % 2) pattern.append(pattern);
      pen.setDashPattern(pattern);
      pen.setDashOffset(p.dashPhase_ / p.lineWidth_);
    }
    q.setPen(pen);
    q.setBrush(Qt::NoBrush);
    // An untrimmed outline is drawn as it is, keeping its curves and the joins where subpaths
    // close.
    const bool whole = p.strokeStart_ <= 0 && p.strokeEnd_ >= 1;
    q.drawPath(whole ? p.path_ : trimmedPath(p.path_, p.strokeStart_, p.strokeEnd_));
    q.setPen(Qt::NoPen);
  }
}

}  // namespace bk
