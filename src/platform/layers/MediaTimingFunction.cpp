/*
 * Maps a time fraction to progress along a curve whose x is time and y is progress. Both depend on
 * a parameter u, so evaluating first finds the u whose x is t, then reads y there. Newton steps do
 * this quickly, with halving to fall back on.
 */
#include "platform/layers/MediaTimingFunction.h"

#include <cmath>

namespace bk {

MediaTimingFunction::MediaTimingFunction(Name name) {
  switch (name) {
    case Name::Linear: *this = MediaTimingFunction(0, 0, 1, 1); break;
    case Name::EaseIn: *this = MediaTimingFunction(0.42, 0, 1, 1); break;
    case Name::EaseOut: *this = MediaTimingFunction(0, 0, 0.58, 1); break;
    case Name::EaseInEaseOut: *this = MediaTimingFunction(0.42, 0, 0.58, 1); break;
    case Name::Default: *this = MediaTimingFunction(0.25, 0.1, 0.25, 1); break;
  }
}

double MediaTimingFunction::evaluate(double t) const {
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  if (isLinear()) return t;
  // B(u) = 3(1-u)^2 u P1 + 3(1-u) u^2 P2 + u^3, solved for x = t, then y(u).
  const double cx = 3 * x1_, bx = 3 * (x2_ - x1_) - cx, ax = 1 - cx - bx;
  const double cy = 3 * y1_, by = 3 * (y2_ - y1_) - cy, ay = 1 - cy - by;
  auto x = [&](double u) { return ((ax * u + bx) * u + cx) * u; };
  auto dx = [&](double u) { return (3 * ax * u + 2 * bx) * u + cx; };
  double u = t;
  for (int i = 0; i < 8; ++i) {
    const double e = x(u) - t;
    if (std::abs(e) < 1e-7) return ((ay * u + by) * u + cy) * u;
    const double d = dx(u);
    if (std::abs(d) < 1e-6) break;
    u -= e / d;
  }
  // Reached when the slope is nearly flat or eight steps were too few. Halving relies on x rising
  // with u, as it does while both control x values lie within 0 to 1.
  double lo = 0, hi = 1;
  u = t;
  for (int i = 0; i < 40; ++i) {
    const double v = x(u);
    if (std::abs(v - t) < 1e-7) break;
    (v < t ? lo : hi) = u;
    u = (lo + hi) / 2;
  }
  return ((ay * u + by) * u + cy) * u;
}

}  // namespace bk
