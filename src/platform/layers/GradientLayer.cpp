/*
 * Paints a layer's bounds with a linear or elliptical gradient and exposes its colours, locations
 * and end points by string key. Drawing reads the presentation layer passed in rather than this
 * object's own fields, turns its colours and locations into stops within 0...1, then maps the
 * unit-square points onto the bounds to build the brush. Keys not handled here go on to Layer.
 */
#include "platform/layers/GradientLayer.h"

#include <QLinearGradient>
#include <QRadialGradient>
#include <algorithm>

namespace bk {

void GradientLayer::setColors(std::vector<QColor> c) { assign(colors_, c, "colors"); }
void GradientLayer::setLocations(std::vector<double> l) { assign(locations_, l, "locations"); }
void GradientLayer::setStartPoint(QPointF p) { assign(startPoint_, p, "startPoint"); }
void GradientLayer::setEndPoint(QPointF p) { assign(endPoint_, p, "endPoint"); }
void GradientLayer::setType(GradientType t) { assign(type_, t, "type"); }

// The cast is unchecked, so `into` must be a GradientLayer, such as makeEmpty() gives.
void GradientLayer::copyInto(Layer& into) const {
  Layer::copyInto(into);
  auto& o = static_cast<GradientLayer&>(into);
  o.colors_ = colors_;
  o.locations_ = locations_;
  o.startPoint_ = startPoint_;
  o.endPoint_ = endPoint_;
  o.type_ = type_;
}

// Self is const for reading and mutable for writing, so both share one list of keys. An empty
// result means the key is not listed here; a false from `use` is final and does not fall back to
// Layer.
template <class Self, class Use>
std::optional<bool> GradientLayer::withField(Self& self, std::string_view k, Use&& use) {
  if (k == "colors") return use(self.colors_);
  if (k == "locations") return use(self.locations_);
  if (k == "startPoint") return use(self.startPoint_);
  if (k == "endPoint") return use(self.endPoint_);
  return std::nullopt;
}

bool GradientLayer::readKey(std::string_view k, LayerValue& out) const {
  if (auto r = withField(*this, k, reading(out))) return *r;
  return Layer::readKey(k, out);
}

bool GradientLayer::writeKey(std::string_view k, const LayerValue& v) {
  if (auto r = withField(*this, k, writing(v))) return *r;
  return Layer::writeKey(k, v);
}

namespace {

QColor mix(const QColor& a, const QColor& b, double t) {
  return QColor::fromRgbF(
      float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
      float(a.blueF() + (b.blueF() - a.blueF()) * t), float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

// Stops within 0...1, cutting colours placed outside at the ends.
QGradientStops stopsFor(const std::vector<QColor>& colors, const std::vector<double>& locations) {
  // Needs at least one colour, since `at` reads the front and back. Locations count only when
  // there is one per colour: three colours with two locations land at 0, 0.5 and 1.
  const size_t n = colors.size();
  std::vector<std::pair<double, QColor>> s;
  for (size_t i = 0; i < n; ++i)
    s.push_back({locations.size() == n ? locations[i] : (n > 1 ? double(i) / double(n - 1) : 0), colors[i]});
  // Stable, so colours sharing a location keep their given order.
  std::stable_sort(s.begin(), s.end(), [](auto& a, auto& b) { return a.first < b.first; });
  auto at = [&](double x) {
    if (x <= s.front().first) return s.front().second;
    if (x >= s.back().first) return s.back().second;
    for (size_t i = 1; i < s.size(); ++i)
      if (x <= s[i].first) {
        const double span = s[i].first - s[i - 1].first;
        // Clear at -0.5 and white at 0.5 give half-clear white's alpha at 0: (0 + 0.5) / 1 = 0.5.
        return mix(s[i - 1].second, s[i].second, span > 0 ? (x - s[i - 1].first) / span : 1);
      }
    return s.back().second;
  };
  QGradientStops stops;
  stops.push_back({0.0, at(0)});
  // Strict bounds, because the stops at 0 and 1 are added separately.
  for (auto& [x, c] : s)
    if (x > 0 && x < 1) stops.push_back({x, c});
  stops.push_back({1.0, at(1)});
  return stops;
}

}  // namespace

void GradientLayer::drawContent(QPainter& q, const Layer& presentation, double, double, bool) const {
  const auto& p = static_cast<const GradientLayer&>(presentation);
  if (p.colors_.empty()) return;
  const QRectF b = p.bounds();
  auto unit = [&](QPointF u) { return QPointF(b.x() + u.x() * b.width(), b.y() + u.y() * b.height()); };
  const QGradientStops stops = stopsFor(p.colors_, p.locations_);
  // A shine waiting beyond the layer's edge leaves only clear stops within it.
  if (std::all_of(stops.begin(), stops.end(), [](const QGradientStop& s) { return s.second.alpha() == 0; })) return;
  QBrush brush;
  if (p.type_ == GradientType::Radial) {
    QRadialGradient g(QPointF(0, 0), 1);
    g.setStops(stops);
    brush = QBrush(g);
    const QPointF c = unit(p.startPoint_);
    // The floor keeps the brush transform invertible when the points share a coordinate. Bounds of
    // 200 by 100 with points (0.5, 0.5) and (1, 1) give radii 100 and 50.
    const double rx = std::max(1e-6, std::abs(p.endPoint_.x() - p.startPoint_.x()) * b.width());
    const double ry = std::max(1e-6, std::abs(p.endPoint_.y() - p.startPoint_.y()) * b.height());
    // Scales the unit circle before moving it; the other order would scale the centre too.
    brush.setTransform(QTransform::fromScale(rx, ry) * QTransform::fromTranslate(c.x(), c.y()));
  } else {
    QLinearGradient g(unit(p.startPoint_), unit(p.endPoint_));
    g.setStops(stops);
    brush = QBrush(g);
  }
  if (p.cornerRadius() > 0) {
    QPainterPath path;
    path.addRoundedRect(b, p.cornerRadius(), p.cornerRadius());
    q.fillPath(path, brush);
  } else {
    q.fillRect(b, brush);
  }
}

}  // namespace bk
