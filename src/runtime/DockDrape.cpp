// The Dock's magnification: a modelled bulge of the Dock's top edge under the pointer,
// eased in and out. Docks on Linux do not tell where their icons are, so the model runs
// from the pointer and the dock's settings alone.
#include <QString>
#include <algorithm>
#include <cmath>

#include "platform/Clock.h"
#include "platform/Events.h"
#include "runtime/DockGeometry.h"
#include "runtime/DockState.h"

namespace bk {
namespace {
using dock::state;

// g(x) = A cos²(π/2 · |x − p| / R) within R of the pointer.
double bump(double x, double p, double reach, double amplitude) {
  const double d = std::abs(x - p);
  // Half way out the bump has half its height, as cos²(π/4) is 0.5. The cut at the reach is needed
  // because cos² would rise again beyond it.
  if (d >= reach) return 0;
  const double c = std::cos(M_PI / 2 * d / reach);
  return amplitude * c * c;
}

// How far an icon d from the pointer grows, as plank zooms: the full amount under the
// pointer, falling off to nothing one zoomed icon away.
double zoomRise(double d, double large, double amplitude) {
  const double f = 1 - (d / large) * (d / large);
  // The fall is quadratic: half a zoomed icon away, 1 - 0.25 leaves three quarters of the
  // amplitude. The test drops the negative values farther out.
  return f > 0 ? amplitude * f : 0;
}

// A position pushed away from the pointer by the integral of g / m between them.
template <typename Rise>
double displaced(double y, double p, double spacing, int steps, double span, const Rise& g) {
  // A midpoint sum over the span on y's own side of the pointer. As the rises used here are not
  // negative, a position moves away from the pointer or stays put.
  const double sign = y >= p ? 1 : -1;
  const double h = span / steps;
  double sum = 0;
  for (int k = 0; k < steps; ++k) sum += g(p + sign * (k + 0.5) * h) / spacing * h;
  return y + sign * sum;
}

std::string number(double v) {
  QString s = QString::number(v, 'g', 17);
  // Shortest form that reads back the same.
  for (int precision = 1; precision <= 17; ++precision) {
    const QString t = QString::number(v, 'g', precision);
    if (t.toDouble() == v) {
      s = t;
      break;
    }
  }
  // An exponent form is kept as it is, so 100 gives "1e+02". That is enough here, where the text
  // is only compared with the previous setup.
  if (!s.contains('.') && !s.contains('e')) s += ".0";
  return s.toStdString();
}

std::vector<double> grid(const QRectF& plate, double tile) {
  std::vector<double> out;
  if (const auto pitch = dock::prefs().iconPitch; pitch && *pitch >= 16) {
    // The dock's own spacing: as many icons as its plate holds, centred on it.
    const int n = static_cast<int>(plate.width() / *pitch);
    // A plate 500 wide with a pitch of 52 holds 9 icons, whose offsets run from -4 to 4 pitches,
    // so the first centre lies 208 left of the middle.
    for (int i = 0; i < n; ++i) out.push_back(plate.center().x() + (i - (n - 1) / 2.0) * *pitch);
    return out;
  }
  // Without a usable pitch, icons are assumed to start 8 inside the plate and to stand 4 apart.
  for (double x = plate.left() + 8 + tile / 2; x < plate.right() - 8; x += tile + 4) out.push_back(x);
  return out;
}

// Lays out flat samples 2 units apart, with 20 units to spare on both sides. From 100 to 500 the
// drape starts at 80 and gets 221 samples; sample j stands at drapeStart + 2 * j, which update()
// and surface() both rely on.
void buildDrape(const QRectF& plate, double left, double right) {
  auto& s = state();
  s.drapeStart = left - 20;
  const int n = static_cast<int>((right + 20 - s.drapeStart) / 2);
  s.drape.assign(n + 1, plate.bottom());  // bottom() is the plate's top edge in y-up terms
}

void smooth() {
  auto& s = state();
  // Averages from a copy, so that samples already smoothed do not feed into the next ones.
  const auto raw = s.drape;
  const int n = static_cast<int>(raw.size()) - 1;
  for (int j = 0; j <= n; ++j) {
    double sum = 0, weights = 0;
    for (int k = std::max(0, j - 8); k <= std::min(n, j + 8); ++k) {
      // Weights fall from 9 at the sample to 1 eight samples away. Dividing by the weights
      // actually used keeps the ends level where the window is cut short.
      const double w = 9 - std::abs(k - j);
      sum += raw[k] * w;
      weights += w;
    }
    s.drape[j] = sum / weights;
  }
}
}  // namespace

void DockGeometry::update(const QRectF& plate) {
  auto& s = state();
  const double now = Clock::media();
  // surface(), reach() and iconGaps() each call this, often within one frame. The early return
  // lets them share a single step of the easing.
  if (now - s.updatedAt < 1.0 / 60) return;
  double dt = now - s.updatedAt;
  s.updatedAt = now;

  const auto p = dock::prefs();
  double tile = realTile(dock::tileSetting(48));
  const double large = dock::largeFor(tile);
  const bool magnification = p.magnification.value_or(false);
  const std::string setup =
      number(p.tileSize.value_or(0)) + "|" + number(p.largeSize.value_or(0)) + "|" + (magnification ? "true" : "false");
  // Changed dock settings make the remembered frames and centres stale. The first call has no
  // earlier setup to compare with and forgets nothing. forgetDock() also clears the measured dock
  // height, so realTile() measures again for the new tile.
  if (setup != s.lastSetup && !s.lastSetup.empty()) {
    forgetDock();
    tile = realTile(p.tileSize.value_or(0));
    if (tile < 16) tile = 48;
  }
  s.lastSetup = setup;
  const bool canMagnify = magnification && large > tile + 1;

  // The centres are taken only while the dock is practically at rest, so the grid stays fixed
  // under a bulge. At rest they are renewed after 2 seconds, or at once when there are none.
  if (s.strength < 0.01 && (now - s.restCheckedAt > 2 || s.restCentres.empty())) {
    s.restCentres = grid(plate, tile);
    s.restCheckedAt = now;
  }

  // Limits the step after a pause: shrinking covers at most 90% of the way at once, while growing,
  // at rate 14, can arrive in one step.
  dt = std::min(dt, 0.1);
  double target = 0, rate = 9;
  const QPointF pointer = Events::shared().pointer();
  if (canMagnify && pointerIsMagnifying(pointer, plate, large - tile)) {
    s.magnifying = true;
    // Stored only while magnifying, so a shrinking bulge stays where the pointer left it.
    s.lastPointerX = pointer.x();
    target = 1;
    rate = 14;
  } else {
    s.magnifying = false;
  }
  // Covers a fraction of the remaining distance: at 60 steps a second and rate 14, about 23% each
  // time.
  s.strength += (target - s.strength) * std::min(dt * rate, 1.0);
  // The easing alone would never reach zero. The empty drape set here is what surface() and
  // readExactFrame() take as the sign of a dock at rest.
  if (s.strength < 0.005) {
    s.strength = 0;
    s.drape.clear();
    s.reachNow.reset();
    return;
  }

  const auto& c = s.restCentres;
  const double m = c.size() >= 2 ? (c.back() - c.front()) / (c.size() - 1) : tile + 4;
  const double amplitude = (large - tile) * s.strength;
  const double px = s.lastPointerX;
  const auto g = [&](double x) { return zoomRise(std::abs(x - px), large, amplitude); };
  // Icons move apart by what the zoomed ones between them and the pointer grew.
  auto moved = [&](double x) { return displaced(x, px, m, 24, std::abs(x - px), g); };
  const double left = moved(plate.left());
  const double right = moved(plate.right());
  // Written as a negation so that NaN, which fails every comparison, ends up here too.
  if (!(left <= right)) {  // no span can be formed: draw nothing from it
    s.drape.clear();
    s.reachNow.reset();
    return;
  }
  s.reachNow = {left, right};
  buildDrape(plate, left, right);
  const int n = static_cast<int>(s.drape.size()) - 1;
  for (double centre : c) {
    const double rise = g(centre);
    if (rise <= 0.5) continue;
    const double h = tile + rise;
    const double at = moved(centre);
    const double peak = plate.bottom() + rise;
    // Farther than 1.5 icon sizes away, the curve is already below the plate's edge, so those
    // samples need no visit.
    const int from = std::max(0, static_cast<int>((at - 1.5 * h - s.drapeStart) / 2));
    const int to = std::min(n, static_cast<int>((at + 1.5 * h - s.drapeStart) / 2));
    for (int j = from; j <= to; ++j) {
      const double x = s.drapeStart + 2 * j;
      // Each icon gives a flat top 0.55 h wide with parabolic shoulders. For h = 100, a point 50
      // from the centre is 22.5 past the flat part and lies 22.5² / 45 = 11.25 below the peak.
      const double fall = std::max(std::abs(x - at) - 0.55 * h / 2, 0.0);
      // Taking the maximum lets neighbouring icons overlap without adding up.
      s.drape[j] = std::max(s.drape[j], peak - fall * fall / (0.9 * h / 2));
    }
  }
  smooth();
}

bool DockGeometry::pointerIsMagnifying(const QPointF& p, const QRectF& plate, double grow) {
  const auto& s = state();
  const Range span = s.reachNow.value_or(Range{plate.left(), plate.right()});
  double lo = span.first, hi = span.second;
  // Once magnifying, the zone grows so the bulge does not flicker at its border. With grow 52 at
  // full strength, it gains 68 on each side and ends 70 above the plate instead of 8.
  if (s.magnifying && p.y() >= plate.top() - 4) {
    const double widen = s.strength * grow + 16;
    lo -= widen;
    hi += widen;
  }
  if (!(p.x() > lo && p.x() < hi)) return false;
  double below = plate.bottom() + 8;
  if (s.magnifying) below = std::max(below, plate.bottom() + grow * s.strength + 18);
  return p.y() < below;
}

std::function<double(double)> DockGeometry::surface(const QRectF& plate) {
  update(plate);
  const auto& s = state();
  const double top = plate.bottom();
  if (s.drape.empty()) return [top](double) { return top; };
  // The function owns a copy of the samples, so it stays valid after later updates. It
  // interpolates between samples and returns the plate's edge outside them.
  return [top, start = s.drapeStart, drape = s.drape](double x) {
    const double at = (x - start) / 2;
    if (at < 0 || at > static_cast<double>(drape.size() - 1)) return top;
    const auto j = static_cast<std::size_t>(at);
    const double a = drape[j];
    const double b = j + 1 < drape.size() ? drape[j + 1] : a;
    return std::max(top, a + (b - a) * (at - j));
  };
}

DockGeometry::Range DockGeometry::reach(const QRectF& plate) {
  update(plate);
  return state().reachNow.value_or(Range{plate.left(), plate.right()});
}

std::vector<double> DockGeometry::iconGaps(const QRectF& plate) {
  update(plate);
  auto c = state().restCentres;
  std::sort(c.begin(), c.end());
  if (c.size() < 2) c = grid(plate, dock::tileSetting(48));
  if (c.size() < 2) return {};
  const double s = (c.back() - c.front()) / (c.size() - 1);
  // n centres give n + 1 boundaries: 100, 152 and 204 yield 74, 126, 178 and 230.
  std::vector<double> gaps{c.front() - s / 2};
  for (std::size_t i = 0; i + 1 < c.size(); ++i) gaps.push_back((c[i] + c[i + 1]) / 2);
  gaps.push_back(c.back() + s / 2);
  return gaps;
}

DockGeometry::SideShape DockGeometry::sideShape(const QRectF& bar, bool left) {
  auto& s = state();
  const double tile = std::max(bar.width() - 14, 16.0);
  const double diff = dock::largeFor(tile) - tile;
  const bool magnification = dock::prefs().magnification.value_or(false);
  const double now = Clock::media();
  const double dt = std::min(now - s.sideUpdatedAt, 0.1);
  // Calls that follow each other closely reuse the strength instead of advancing it twice.
  if (dt > 1.0 / 120) {
    s.sideUpdatedAt = now;
    const QPointF p = Events::shared().pointer();
    // As with the bottom Dock, the zone widens with the strength, from 12 across and 24 along at
    // rest.
    const double across = s.sideStrength * diff + 12;
    const bool near = left ? p.x() < bar.right() + across : p.x() > bar.left() - across;
    const double u = 2 * diff * s.sideStrength + 24;
    double target = 0, rate = 9;
    if (diff > 1 && magnification && near && p.y() > bar.top() - u && p.y() < bar.bottom() + u) {
      s.sidePointerY = p.y();
      target = 1;
      rate = 14;
    }
    s.sideStrength += (target - s.sideStrength) * std::min(dt * rate, 1.0);
    if (s.sideStrength < 0.005) s.sideStrength = 0;
  }
  if (s.sideStrength <= 0) return {};
  const double reachR = 3.2 * (tile + 4);
  const double amplitude = diff * s.sideStrength;
  const double py = s.sidePointerY;
  SideShape shape;
  shape.growth = [=](double y) {
    const double g = bump(y, py, reachR, amplitude);
    // Rises above 0.5 get 3 units of extra clearance.
    return g > 0.5 ? g + 3 : g;
  };
  shape.shift = [=](double y) {
    return displaced(y, py, tile + 4, 12, std::min(std::abs(y - py), reachR),
                     [=](double v) { return bump(v, py, reachR, amplitude); });
  };
  // Packs strength and pointer into one number to compare: strength 0.5 at y 640 gives 200 * 10000
  // + 640 = 2000640.
  shape.key = static_cast<long long>(s.sideStrength * 400) * 10000 + std::llround(py);
  return shape;
}

}  // namespace bk
