#include "sky/AuroraLight.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <deque>

#include <QPaintEngine>

#include "platform/layers/GradientLayer.h"
#include "platform/layers/LayerRenderer.h"
#include "platform/layers/SmoothUpscale.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace bk {
namespace {

using Presented = std::shared_ptr<const Layer>;

// An upright map from a space to the small frame's pixels: X = sx x + dx, Y = sy y + dy.
struct Upright {
  double sx = 1, dx = 0, sy = 1, dy = 0;
};

bool upright(const Transform3D& m, Upright& out) {
  const QTransform t = m.toQTransform();
  if (t.m12() != 0 || t.m21() != 0 || t.m13() != 0 || t.m23() != 0) return false;
  out = {t.m11(), t.dx(), t.m22(), t.dy()};
  return true;
}

// The span [lo, hi) of pixels an upright map puts `a`..`b` (its own coordinates) on.
std::pair<double, double> span(double scale, double offset, double a, double b) {
  const double p = scale * a + offset, q = scale * b + offset;
  return {std::min(p, q), std::max(p, q)};
}

// How much of pixel [i, i + 1) lies inside [lo, hi).
float covered(int i, double lo, double hi) {
  return float(std::clamp(std::min(i + 1.0, hi) - std::max(double(i), lo), 0.0, 1.0));
}

// 256 premultiplied colours along a gradient's stops, as its painter would blend them.
using Ramp = std::array<std::array<float, 4>, 256>;

Ramp ramp(const GradientLayer& g) {
  const auto& colours = g.colors();
  const auto& locations = g.locations();
  const size_t n = colours.size();
  std::vector<std::pair<double, std::array<float, 4>>> stops;
  for (size_t i = 0; i < n; ++i) {
    const QColor c = colours[i].toRgb();
    const float a = c.alphaF();
    stops.push_back({locations.size() == n ? locations[i] : (n > 1 ? double(i) / double(n - 1) : 0),
                     {c.redF() * a, c.greenF() * a, c.blueF() * a, a}});
  }
  std::stable_sort(stops.begin(), stops.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  Ramp out{};
  for (int k = 0; k < 256; ++k) {
    const double x = k / 255.0;
    auto& c = out[size_t(k)];
    if (stops.empty()) continue;
    if (x <= stops.front().first)
      c = stops.front().second;
    else if (x >= stops.back().first)
      c = stops.back().second;
    else
      for (size_t i = 1; i < stops.size(); ++i)
        if (x <= stops[i].first) {
          const double w = stops[i].first - stops[i - 1].first;
          const float f = float(w > 0 ? (x - stops[i - 1].first) / w : 1);
          for (int ch = 0; ch < 4; ++ch)
            c[size_t(ch)] = stops[i - 1].second[size_t(ch)] * (1 - f) + stops[i].second[size_t(ch)] * f;
          break;
        }
  }
  return out;
}

// One picture of a curtain's mask: where its pixels fall on the small frame.
struct Shown {
  const AuroraPlane* plane;
  Upright map;  // the picture's pixels (from its top-left corner) to the small frame's
  float opacity;
};

// A radial spot seen through: alpha by distance from its centre, in the small frame's pixels.
struct Spot {
  double cx, cy, rx, ry;
  double x0, x1, y0, y1;
  std::array<float, 256> alpha;
};

struct Curtain {
  Ramp colours;
  double x0, x1, y0, y1;  // the gradient's bounds on the small frame
  double tX, tY, t0;      // where along the gradient a pixel's centre lies
  float opacity;
  std::vector<Shown> pictures;
  bool masked;
  const Spot* spot;
};

Presented presented(const Layer& l, double t, bool modelOnly) {
  if (modelOnly) return Presented(Presented(), &l);
  return l.presentationAt(t);
}

// Walks the light's sublayers at one time, gathering what to draw and, in `inputs`,
// everything the drawing depends on.
class Plan {
 public:
  Plan(bool modelOnly, std::vector<double>& inputs, std::deque<AuroraPlane>& planes)
      : modelOnly_(modelOnly), inputs_(inputs), planes_(planes) {}

  std::vector<Curtain> curtains;
  std::vector<std::unique_ptr<Spot>> spots;

  void note(const Transform3D& m) {
    const QTransform t = m.toQTransform();
    inputs_.insert(inputs_.end(), {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()});
  }

  // A sublayer of the light (or of a patch) at `world`: a curtain, or a patch of curtains
  // seen through its spot.
  void add(const Layer& l, double parentTime, const Transform3D& parentWorld, float opacity, const Spot* spot) {
    const double t = LayerRenderer::layerTime(l, parentTime);
    const Presented p = presented(l, t, modelOnly_);
    if (p->isHidden() || p->opacity() <= 0.001) return;
    const Transform3D w = p->transformToSuperlayer() * parentWorld;
    const float alpha = opacity * float(std::min(1.0, p->opacity()));
    if (const auto* g = dynamic_cast<const GradientLayer*>(p.get())) {
      curtain(l, *g, t, w, alpha, spot);
      return;
    }
    const Spot* seen = spot;
    if (l.mask())
      if (const auto* m = dynamic_cast<const GradientLayer*>(l.mask().get())) seen = addSpot(*m, t, w);
    const Transform3D cw = LayerRenderer::childParentWorld(l, *p, w);
    for (const auto& c : l.sublayers()) add(*c, t, cw, alpha, seen);
  }

 private:
  void curtain(const Layer& l, const GradientLayer& g, double t, const Transform3D& w, float alpha, const Spot* spot) {
    Upright u;
    if (!upright(w, u) || g.colors().empty()) return;
    note(w);
    inputs_.push_back(alpha);
    for (const QColor& c : g.colors()) inputs_.push_back(double(c.rgba()));
    for (double x : g.locations()) inputs_.push_back(x);
    inputs_.insert(inputs_.end(), {g.startPoint().x(), g.startPoint().y(), g.endPoint().x(), g.endPoint().y()});
    const QRectF b = g.bounds();
    Curtain c;
    c.colours = ramp(g);
    std::tie(c.x0, c.x1) = span(u.sx, u.dx, b.left(), b.right());
    std::tie(c.y0, c.y1) = span(u.sy, u.dy, b.top(), b.bottom());
    // Along the gradient: ((unit point - start) . (end - start)) / |end - start|^2, linear in X and Y.
    const QPointF s = g.startPoint(), e = g.endPoint();
    const double len = (e.x() - s.x()) * (e.x() - s.x()) + (e.y() - s.y()) * (e.y() - s.y());
    const double ex = len > 0 ? (e.x() - s.x()) / len : 0, ey = len > 0 ? (e.y() - s.y()) / len : 0;
    const double aU = 1 / (u.sx * b.width()), cU = -u.dx * aU - b.x() / b.width();
    const double aV = 1 / (u.sy * b.height()), cV = -u.dy * aV - b.y() / b.height();
    c.tX = aU * ex;
    c.tY = aV * ey;
    c.t0 = (cU - s.x()) * ex + (cV - s.y()) * ey;
    c.opacity = alpha;
    c.spot = spot;
    c.masked = bool(l.mask());
    if (l.mask()) pictures(*l.mask(), t, w, 1, c.pictures);
    curtains.push_back(std::move(c));
  }

  // The pictures of a mask's subtree, with their opacities.
  void pictures(const Layer& l, double parentTime, const Transform3D& parentWorld, float opacity,
                std::vector<Shown>& out) {
    const double t = LayerRenderer::layerTime(l, parentTime);
    const Presented p = presented(l, t, modelOnly_);
    if (p->isHidden() || p->opacity() <= 0.001) return;
    const Transform3D w = p->transformToSuperlayer() * parentWorld;
    const float alpha = opacity * float(std::min(1.0, p->opacity()));
    const QImage& img = p->contents();
    if (!img.isNull()) {
      const QRectF b = p->bounds();
      // Resized to the bounds, its top row at the top edge (y grows upward).
      const Transform3D toLayer = Transform3D::scale(b.width() / img.width(), -b.height() / img.height()) *
                                  Transform3D::translation(b.x(), b.y() + b.height());
      Upright u;
      if (upright(toLayer * w, u)) {
        note(toLayer * w);
        inputs_.insert(inputs_.end(), {double(img.cacheKey()), alpha});
        out.push_back({&plane(img), u, alpha});
      }
    }
    const Transform3D cw = LayerRenderer::childParentWorld(l, *p, w);
    for (const auto& c : l.sublayers()) pictures(*c, t, cw, alpha, out);
  }

  const Spot* addSpot(const Layer& mask, double parentTime, const Transform3D& parentWorld) {
    const double t = LayerRenderer::layerTime(mask, parentTime);
    const Presented p = presented(mask, t, modelOnly_);
    const auto* g = dynamic_cast<const GradientLayer*>(p.get());
    const Transform3D w = p->transformToSuperlayer() * parentWorld;
    Upright u;
    if (!g || g->type() != GradientType::Radial || !upright(w, u)) return nullptr;
    note(w);
    for (const QColor& c : g->colors()) inputs_.push_back(double(c.rgba()));
    const QRectF b = g->bounds();
    auto spot = std::make_unique<Spot>();
    const QPointF c(b.x() + g->startPoint().x() * b.width(), b.y() + g->startPoint().y() * b.height());
    spot->cx = u.sx * c.x() + u.dx;
    spot->cy = u.sy * c.y() + u.dy;
    spot->rx = std::max(1e-6, std::abs((g->endPoint().x() - g->startPoint().x()) * b.width() * u.sx));
    spot->ry = std::max(1e-6, std::abs((g->endPoint().y() - g->startPoint().y()) * b.height() * u.sy));
    std::tie(spot->x0, spot->x1) = span(u.sx, u.dx, b.left(), b.right());
    std::tie(spot->y0, spot->y1) = span(u.sy, u.dy, b.top(), b.bottom());
    const Ramp r = ramp(*g);
    for (size_t k = 0; k < 256; ++k) spot->alpha[k] = r[k][3];
    spots.push_back(std::move(spot));
    return spots.back().get();
  }

  const AuroraPlane& plane(const QImage& img) {
    for (const AuroraPlane& p : planes_)
      if (p.key == img.cacheKey()) return p;
    AuroraPlane p{img.cacheKey(), img.width(), img.height(), {}, {}};
    p.a.resize(size_t(p.w) * size_t(p.h));
    p.rowEmpty.assign(size_t(p.h), true);
    for (int y = 0; y < p.h; ++y) {
      const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
      const bool argb = img.hasAlphaChannel() && img.depth() == 32;
      for (int x = 0; x < p.w; ++x) {
        const int a = argb ? qAlpha(row[x]) : qAlpha(img.pixel(x, y));
        p.a[size_t(y * p.w + x)] = a / 255.0f;
        if (a) p.rowEmpty[size_t(y)] = false;
      }
    }
    planes_.push_back(std::move(p));
    return planes_.back();
  }

  bool modelOnly_;
  std::vector<double>& inputs_;
  std::deque<AuroraPlane>& planes_;
};

// Taps of one picture across the columns [from, to) of the small frame.
struct Columns {
  std::vector<int> u0, u1;
  std::vector<float> f, cover;
  size_t first = 0, last = 0;  // the columns it covers
  int uFirst = 0, uLast = 0;   // the picture's columns they look into
};

Columns columns(const Shown& s, int from, int to) {
  Columns c;
  const size_t n = size_t(std::max(0, to - from));
  c.u0.resize(n), c.u1.resize(n), c.f.resize(n), c.cover.resize(n);
  const auto [lo, hi] = span(s.map.sx, s.map.dx, 0, s.plane->w);
  for (int i = from; i < to; ++i) {
    const double u = std::clamp((i + 0.5 - s.map.dx) / s.map.sx - 0.5, 0.0, double(s.plane->w - 1));
    const int a = int(u);
    const size_t k = size_t(i - from);
    c.u0[k] = a;
    c.u1[k] = std::min(a + 1, s.plane->w - 1);
    c.f[k] = float(u - a);
    c.cover[k] = covered(i, lo, hi) * s.opacity;
  }
  while (c.first < n && c.cover[c.first] <= 0) ++c.first;
  c.last = n;
  while (c.last > c.first && c.cover[c.last - 1] <= 0) --c.last;
  if (c.first < c.last) c.uFirst = c.u0[c.first], c.uLast = c.u1[c.last - 1] + 1;
  return c;
}

// Paints one curtain over `paint` (four premultiplied floats a pixel, `w` by `h`).
void paintCurtain(const Curtain& c, std::vector<float>& paint, int w, int h) {
  const int x0 = std::max(0, int(std::floor(c.x0))), x1 = std::min(w, int(std::ceil(c.x1)));
  const int y0 = std::max(0, int(std::floor(c.y0))), y1 = std::min(h, int(std::ceil(c.y1)));
  if (x0 >= x1 || y0 >= y1) return;
  const size_t n = size_t(x1 - x0);
  std::vector<Columns> taps;
  for (const Shown& s : c.pictures) taps.push_back(columns(s, x0, x1));
  // Per column: the edge's share with the curtain's opacity, and where along the gradient
  // the column's centre lies (rows add their own part).
  std::vector<float> edge(n), along(n), cover(n), row;
  for (int i = x0; i < x1; ++i) {
    edge[size_t(i - x0)] = covered(i, c.x0, c.x1) * c.opacity;
    along[size_t(i - x0)] = float((c.tX * (i + 0.5) + c.t0) * 255);
  }
  // Seen through a spot, only the columns whose centres lie within it (and one to spare
  // either side) are worked out: the pointer's patch is a third of a wide sky.
  size_t from = 0, to = n;
  if (c.spot) {
    from = size_t(std::clamp(std::floor(c.spot->x0 - x0 - 0.5), 0.0, double(n)));
    to = size_t(std::clamp(std::ceil(c.spot->x1 - x0 - 0.5) + 1, double(from), double(n)));
  }
  for (int j = y0; j < y1; ++j) {
    const float down = covered(j, c.y0, c.y1);
    if (c.masked) {
      std::fill(cover.begin(), cover.end(), 0.0f);
      for (size_t k = 0; k < c.pictures.size(); ++k) {
        const Shown& s = c.pictures[k];
        const auto [lo, hi] = span(s.map.sy, s.map.dy, 0, s.plane->h);
        const float rowCover = covered(j, lo, hi);
        if (rowCover <= 0) continue;
        const double v = std::clamp((j + 0.5 - s.map.dy) / s.map.sy - 0.5, 0.0, double(s.plane->h - 1));
        const int v0 = int(v), v1 = std::min(v0 + 1, s.plane->h - 1);
        const float fv = float(v - v0);
        if (s.plane->rowEmpty[size_t(v0)] && s.plane->rowEmpty[size_t(v1)]) continue;
        const float* a = s.plane->a.data() + size_t(v0) * size_t(s.plane->w);
        const float* b = s.plane->a.data() + size_t(v1) * size_t(s.plane->w);
        const Columns& t = taps[k];
        // The two source rows blended once, for every column that looks into them.
        row.resize(size_t(s.plane->w));
        int u = t.uFirst;
#ifdef __SSE2__
        const __m128 f4 = _mm_set1_ps(fv), c4 = _mm_set1_ps(rowCover);
        for (; u + 4 <= t.uLast; u += 4) {
          const __m128 top = _mm_loadu_ps(a + u);
          _mm_storeu_ps(row.data() + u,
                        _mm_mul_ps(_mm_add_ps(top, _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(b + u), top), f4)), c4));
        }
#endif
        for (; u < t.uLast; ++u) row[size_t(u)] = (a[u] + (b[u] - a[u]) * fv) * rowCover;
        size_t i = std::max(t.first, from);
        const size_t last = std::min(t.last, to);
        const float* r = row.data();
#ifdef __SSE2__
        for (; i + 4 <= last; i += 4) {
          const int* p = t.u0.data() + i;
          const int* q = t.u1.data() + i;
          const __m128 left = _mm_setr_ps(r[p[0]], r[p[1]], r[p[2]], r[p[3]]);
          const __m128 right = _mm_setr_ps(r[q[0]], r[q[1]], r[q[2]], r[q[3]]);
          const __m128 m =
              _mm_mul_ps(_mm_add_ps(left, _mm_mul_ps(_mm_sub_ps(right, left), _mm_loadu_ps(t.f.data() + i))),
                         _mm_loadu_ps(t.cover.data() + i));
          const __m128 was = _mm_loadu_ps(cover.data() + i);
          _mm_storeu_ps(cover.data() + i, _mm_add_ps(was, _mm_mul_ps(m, _mm_sub_ps(_mm_set1_ps(1), was))));
        }
#endif
        for (; i < last; ++i) {
          const float m = (r[t.u0[i]] + (r[t.u1[i]] - r[t.u0[i]]) * t.f[i]) * t.cover[i];
          cover[i] += m * (1 - cover[i]);  // copies overlapping at the seam lie over one another
        }
      }
    } else {
      std::fill(cover.begin(), cover.end(), 1.0f);
    }
    size_t i = from;
    float* out = paint.data() + (size_t(j) * size_t(w) + size_t(x0) + i) * 4;
    const float yc = float(j) + 0.5f, rowAlong = float(c.tY * (j + 0.5) * 255);
#ifdef __SSE2__
    if (!c.spot) {
      // Four pixels' shares and ramp steps at once, each then laid as below (a share of
      // nothing leaves the pixel as it was).
      const __m128 zero = _mm_setzero_ps(), top = _mm_set1_ps(255), half = _mm_set1_ps(0.5f), one = _mm_set1_ps(1),
                   down4 = _mm_set1_ps(down), rowAlong4 = _mm_set1_ps(rowAlong);
      for (; i + 4 <= n; i += 4, out += 16) {
        const __m128 k4 = _mm_mul_ps(_mm_mul_ps(_mm_loadu_ps(cover.data() + i), _mm_loadu_ps(edge.data() + i)), down4);
        if (_mm_movemask_ps(_mm_cmpgt_ps(k4, zero)) == 0) continue;
        alignas(16) float k[4];
        alignas(16) std::int32_t step[4];
        _mm_store_ps(k, k4);
        const __m128 at = _mm_min_ps(_mm_max_ps(_mm_add_ps(_mm_loadu_ps(along.data() + i), rowAlong4), zero), top);
        _mm_store_si128(reinterpret_cast<__m128i*>(step), _mm_cvttps_epi32(_mm_add_ps(at, half)));
        for (int m = 0; m < 4; ++m) {
          const __m128 colour = _mm_loadu_ps(c.colours[size_t(step[m])].data()), km = _mm_set1_ps(k[m]);
          const __m128 keep = _mm_sub_ps(one, _mm_mul_ps(_mm_shuffle_ps(colour, colour, 0xff), km));
          _mm_storeu_ps(out + 4 * m, _mm_add_ps(_mm_mul_ps(colour, km), _mm_mul_ps(_mm_loadu_ps(out + 4 * m), keep)));
        }
      }
    }
#endif
    for (; i < to; ++i, out += 4) {
      float k = cover[i] * edge[i] * down;
      if (k <= 0) continue;
      if (c.spot) {
        const Spot& s = *c.spot;
        const float xc = float(x0 + int(i)) + 0.5f;
        if (xc < s.x0 || xc >= s.x1 || yc < s.y0 || yc >= s.y1) continue;
        const float dx = float((xc - s.cx) / s.rx), dy = float((yc - s.cy) / s.ry);
        k *= s.alpha[size_t(std::min(255.0f, std::sqrt(dx * dx + dy * dy) * 255 + 0.5f))];
        if (k <= 0) continue;
      }
      const auto& colour = c.colours[size_t(std::clamp(along[i] + rowAlong, 0.0f, 255.0f) + 0.5f)];
#ifdef __SSE2__
      const __m128 src = _mm_mul_ps(_mm_loadu_ps(colour.data()), _mm_set1_ps(k));
      const __m128 keep = _mm_set1_ps(1 - colour[3] * k);
      _mm_storeu_ps(out, _mm_add_ps(src, _mm_mul_ps(_mm_loadu_ps(out), keep)));
#else
      const float keep = 1 - colour[3] * k;
      for (int ch = 0; ch < 4; ++ch) out[ch] = colour[size_t(ch)] * k + out[ch] * keep;
#endif
    }
  }
}

}  // namespace

void AuroraLight::drawSmall(const Layer& presentation, double scale, double layerTime, bool modelOnly) const {
  const QRectF b = presentation.bounds();
  const double ks = scale * kScale;
  const int w = std::max(1, int(std::ceil(b.width() * ks))), h = std::max(1, int(std::ceil(b.height() * ks)));
  // The light's points (y up) to the small frame's pixels (y down).
  const Transform3D toSmall = Transform3D::translation(-b.x(), -b.y() - b.height()) * Transform3D::scale(ks, -ks);
  std::vector<double> inputs{double(w), double(h), ks};
  Plan plan(modelOnly, inputs, planes_);
  const Transform3D cw = LayerRenderer::childParentWorld(*this, presentation, toSmall);
  for (const auto& c : sublayers()) plan.add(*c, layerTime, cw, 1, nullptr);
  if (inputs == smallFor_ && !small_.isNull()) return;
  smallFor_ = std::move(inputs);
  paint_.assign(size_t(w) * size_t(h) * 4, 0.0f);
  for (const Curtain& c : plan.curtains) paintCurtain(c, paint_, w, h);
  if (small_.size() != QSize(w, h)) small_ = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<QRgb*>(small_.scanLine(y));
    const float* p = paint_.data() + size_t(y) * size_t(w) * 4;
    int x = 0;
#ifdef __SSE2__
    // Four pixels at a time, rounded as below: red, green, blue, alpha to the bytes of a QRgb.
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1), scale = _mm_set1_ps(255), half = _mm_set1_ps(0.5f);
    auto bytes = [&](const float* v) {
      const __m128 c = _mm_min_ps(_mm_max_ps(_mm_loadu_ps(v), zero), one);
      return _mm_shuffle_epi32(_mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(c, scale), half)), _MM_SHUFFLE(3, 0, 1, 2));
    };
    for (; x + 4 <= w; x += 4, p += 16)
      _mm_storeu_si128(
          reinterpret_cast<__m128i*>(row + x),
          _mm_packus_epi16(_mm_packs_epi32(bytes(p), bytes(p + 4)), _mm_packs_epi32(bytes(p + 8), bytes(p + 12))));
#endif
    for (; x < w; ++x, p += 4) {
      auto byte = [](float v) { return int(std::clamp(v, 0.0f, 1.0f) * 255 + 0.5f); };
      row[x] = qRgba(byte(p[0]), byte(p[1]), byte(p[2]), byte(p[3]));
    }
  }
  // Pictures no curtain shows any longer are let go.
  std::erase_if(planes_, [&](const AuroraPlane& p) {
    for (const Curtain& c : plan.curtains)
      for (const Shown& s : c.pictures)
        if (s.plane == &p) return false;
    return true;
  });
}

void AuroraLight::prepare(const Layer& presentation, double layerTime) const {
  lit_.reset();
  if (scale_ <= 0) return;
  drawSmall(presentation, scale_, layerTime, false);
  const auto clear = [this](int y) {
    const auto* row = reinterpret_cast<const QRgb*>(small_.constScanLine(y));
    return std::all_of(row, row + small_.width(), [](QRgb v) { return v == 0; });
  };
  int top = 0, bottom = small_.height();
  while (top < bottom && clear(top)) ++top;
  while (bottom > top && clear(bottom - 1)) --bottom;
  // A row scaled up reaches half a small pixel beyond itself on either side; one whole
  // pixel is kept to spare.
  const QRectF b = presentation.bounds();
  const double ks = scale_ * kScale;
  const double y0 = std::max(b.top(), b.bottom() - (bottom + 1) / ks),
               y1 = std::min(b.bottom(), b.bottom() - (top - 1) / ks);
  lit_ = top < bottom ? QRectF(b.left(), y0, b.width(), y1 - y0) : QRectF();
}

QRectF AuroraLight::contentExtent(const Layer& presentation) const { return lit_.value_or(presentation.bounds()); }

void AuroraLight::drawContent(QPainter& q, const Layer& presentation, double scale, double layerTime,
                              bool modelOnly) const {
  if (!modelOnly) scale_ = scale;
  drawSmall(presentation, scale, layerTime, modelOnly);
  const QRectF b = presentation.bounds();
  const double ks = scale * kScale;
  const QTransform toDevice = QTransform(1 / ks, 0, 0, -1 / ks, b.x(), b.y() + b.height()) * q.transform();
  if (toDevice.type() != QTransform::TxScale || toDevice.m11() < 1 || toDevice.m22() < 1) {
    // Turned or shrunk: the painter's own path.
    q.save();
    q.setTransform(toDevice);
    q.drawImage(QPointF(0, 0), small_);
    q.restore();
    return;
  }
  q.save();
  q.resetTransform();
  const QRect device(QPoint(0, 0), QSize(q.device()->width(), q.device()->height()));
  const QRect clip = q.hasClipping() ? q.clipBoundingRect().toAlignedRect().intersected(device) : device;
  const QRect placed = toDevice.mapRect(QRectF(QPointF(0, 0), QSizeF(small_.size()))).toAlignedRect().intersected(clip);
  QImage* image = q.device()->devType() == QInternal::Image ? static_cast<QImage*>(q.device()) : nullptr;
  const bool straight = image && image->format() == QImage::Format_ARGB32_Premultiplied && q.paintEngine() &&
                        q.paintEngine()->type() == QPaintEngine::Raster &&
                        q.compositionMode() == QPainter::CompositionMode_SourceOver &&
                        (!q.hasClipping() || q.clipRegion().rectCount() == 1);
  if (!placed.isEmpty() && straight) {
    // Scaled up row by row straight over the frame: no frame-sized bitmap between.
    smoothUpscaleOver(small_, QPointF(toDevice.dx(), toDevice.dy()), toDevice.m11(), toDevice.m22(), placed, *image,
                      q.opacity());
  } else if (!placed.isEmpty()) {
    if (big_.width() < placed.width() || big_.height() < placed.height())
      big_ = QImage(std::max(big_.width(), placed.width()), std::max(big_.height(), placed.height()),
                    QImage::Format_ARGB32_Premultiplied);
    smoothUpscale(small_, QPointF(toDevice.dx(), toDevice.dy()), toDevice.m11(), toDevice.m22(), placed, big_);
    q.setRenderHint(QPainter::SmoothPixmapTransform, false);
    q.drawImage(placed.topLeft(), big_, QRect(QPoint(0, 0), placed.size()));
  }
  q.restore();
}

}  // namespace bk
