#include "platform/layers/SmoothTurn.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/layers/BlendOver.h"

namespace bk {
namespace {

constexpr std::uint64_t kLaneMask = 0x00ff00ff00ff00ffULL;

// A pixel's four bytes spread one to each 16-bit lane, so that a lane can hold a byte
// times a weight up to 256.
inline std::uint64_t spread(std::uint32_t p) { return (p & 0x00ff00ffu) | (std::uint64_t(p & 0xff00ff00u) << 24); }

inline std::uint32_t gather(std::uint64_t e) {
  return std::uint32_t(e & 0x00ff00ffu) | std::uint32_t((e >> 24) & 0xff00ff00u);
}

// Spread pixels `a` and `b` mixed, `f` 256ths of the way to `b`, rounded.
inline std::uint64_t mix(std::uint64_t a, std::uint64_t b, std::uint32_t f) {
  return ((a * (256 - f) + b * f + 0x0080008000800080ULL) >> 8) & kLaneMask;
}

// The source's pixels within the part, a texel beyond its edge taking the edge's.
struct Texels {
  const uchar* bits;
  qsizetype stride;
  int left, right, top, bottom;
  const std::uint32_t* row(int y) const { return reinterpret_cast<const std::uint32_t*>(bits + y * stride); }
  std::uint32_t at(int x, int y) const { return row(std::clamp(y, top, bottom))[std::clamp(x, left, right)]; }
};

// The device pixels [from, to) along a row, centres at from + 0.5 and on, for which the
// source coordinate a + s * x lies within (lo, hi).
void narrow(double a, double s, double lo, double hi, double& from, double& to) {
  if (std::abs(s) < 1e-12) {
    if (a <= lo || a >= hi) to = from;
    return;
  }
  double x0 = (lo - a) / s, x1 = (hi - a) / s;
  if (x0 > x1) std::swap(x0, x1);
  from = std::max(from, x0);
  to = std::min(to, x1);
}

// How much of a device pixel centred at source coordinate `c` lies between `lo` and `hi`,
// `g` source units a device pixel across them, in 256ths: each edge covers it from half a
// pixel outside to half a pixel inside, as the painter's antialiased edge does.
inline int coverage(double c, double lo, double hi, double g) {
  const double in = std::min(std::clamp((c - lo) / g + 0.5, 0.0, 1.0), std::clamp((hi - c) / g + 0.5, 0.0, 1.0));
  return int(std::lround(in * 256));
}

// The mean of clamp(s, 0, 1) as s runs evenly from `s0` to `s1`: how much of a pixel lies
// within a straight edge crossing it, `s` the depth inside the edge down the pixel's sides.
inline double meanCover(double s0, double s1) {
  const auto area = [](double s) { return s <= 0 ? 0.0 : s >= 1 ? s - 0.5 : 0.5 * s * s; };
  if (std::abs(s1 - s0) < 1e-6) return std::clamp(0.5 * (s0 + s1), 0.0, 1.0);
  return std::clamp((area(s1) - area(s0)) / (s1 - s0), 0.0, 1.0);
}

}  // namespace

void smoothTurnOver(QImage& device, const QRect& clip, const QImage& source, const QRect& part,
                    const QTransform& toDevice, double opacity) {
  const QRect inside = part & source.rect();
  const std::uint32_t alpha = std::uint32_t(std::clamp(std::lround(opacity * 255), 0L, 255L));
  bool invertible = false;
  const QTransform back = toDevice.inverted(&invertible);
  if (inside.isEmpty() || alpha == 0 || !invertible) return;
  const QRect box = toDevice.mapRect(QRectF(inside)).toAlignedRect().adjusted(-1, -1, 1, 1) & clip & device.rect();
  if (box.isEmpty()) return;
  const int L = inside.left(), R = inside.right(), T = inside.top(), B = inside.bottom();
  const Texels texels{source.constBits(), source.bytesPerLine(), L, R, T, B};
  // Source coordinates, the part spanning [L, R + 1) x [T, B + 1), texel centres half a unit
  // in: a device pixel's centre (u, v) samples the four texels about it, clamped to the
  // part, and shows them by how much of the pixel the part covers.
  const double du = back.m11(), dv = back.m12();
  const double gu = std::hypot(back.m11(), back.m21()), gv = std::hypot(back.m12(), back.m22());
  const double uLo = L - 0.5 * gu, uHi = R + 1 + 0.5 * gu, vLo = T - 0.5 * gv, vHi = B + 1 + 0.5 * gv;
  constexpr double kFixed = 65536;
  constexpr std::int64_t kHalf = 32768;
  // Where a pixel lies wholly inside the part.
  const std::int64_t uIn = std::llround((L + 0.5 * gu) * kFixed), uOut = std::llround((R + 1 - 0.5 * gu) * kFixed);
  const std::int64_t vIn = std::llround((T + 0.5 * gv) * kFixed), vOut = std::llround((B + 1 - 0.5 * gv) * kFixed);
  const std::int64_t stepU = std::llround(du * kFixed), stepV = std::llround(dv * kFixed);
  // The memory a painter open on `device` draws into: never a copy made for this write.
  uchar* const deviceBits = const_cast<uchar*>(device.constBits());
  const qsizetype deviceLine = device.bytesPerLine();
  for (int y = box.top(); y <= box.bottom(); ++y) {
    const double yc = y + 0.5;
    const double au = back.m21() * yc + back.dx(), av = back.m22() * yc + back.dy();
    double from = box.left() + 0.5, to = box.right() + 0.5 + 1e-9;
    narrow(au, du, uLo, uHi, from, to);
    narrow(av, dv, vLo, vHi, from, to);
    const int x0 = std::max(box.left(), int(std::ceil(from - 0.5)));
    const int x1 = std::min(box.right(), int(std::floor(to - 0.5)));
    if (x0 > x1) continue;
    auto* row = reinterpret_cast<std::uint32_t*>(deviceBits + y * deviceLine);
    std::int64_t u = std::llround((au + du * (x0 + 0.5)) * kFixed), v = std::llround((av + dv * (x0 + 0.5)) * kFixed);
    for (int x = x0; x <= x1; ++x, u += stepU, v += stepV) {
      const int tx = int((u - kHalf) >> 16), ty = int((v - kHalf) >> 16);
      const std::uint32_t fx = std::uint32_t((u - kHalf) & 0xffff) >> 8, fy = std::uint32_t((v - kHalf) & 0xffff) >> 8;
      std::uint32_t tl, tr, bl, br;
      std::uint32_t strength = alpha;
      if (tx >= L && tx < R && ty >= T && ty < B && u >= uIn && u <= uOut && v >= vIn && v <= vOut) {
        const std::uint32_t* top = texels.row(ty) + tx;
        const std::uint32_t* bottom = texels.row(ty + 1) + tx;
        tl = top[0], tr = top[1], bl = bottom[0], br = bottom[1];
      } else {
        tl = texels.at(tx, ty), tr = texels.at(tx + 1, ty), bl = texels.at(tx, ty + 1), br = texels.at(tx + 1, ty + 1);
        const int cover = coverage(double(u) / kFixed, L, R + 1, gu) * coverage(double(v) / kFixed, T, B + 1, gv);
        strength = std::uint32_t((alpha * cover + 32768) >> 16);
        if (strength == 0) continue;
      }
      if ((tl | tr | bl | br) == 0) continue;
      std::uint32_t s = gather(mix(mix(spread(tl), spread(tr), fx), mix(spread(bl), spread(br), fx), fy));
      overPixel(row[x], s, strength < 255 ? int(strength) : 256);
    }
  }
}

bool smoothTurnInDepthOver(QImage& device, const QRect& clip, const QImage& source, const QRect& part,
                           const QTransform& toDevice, double opacity) {
  const QRect inside = part & source.rect();
  if (inside.isEmpty()) return true;
  const QTransform& m = toDevice;
  const double L = inside.left(), R = inside.right() + 1, T = inside.top(), B = inside.bottom() + 1;
  // Where a source point lands: x from u alone once the turn keeps columns upright.
  const auto weight = [&](double u, double v) { return m.m13() * u + m.m23() * v + m.m33(); };
  const auto xAt = [&](double u, double v) { return (m.m11() * u + m.m21() * v + m.m31()) / weight(u, v); };
  const auto yAt = [&](double u, double v) { return (m.m12() * u + m.m22() * v + m.m32()) / weight(u, v); };
  for (const double u : {L, R})
    for (const double v : {T, B})
      if (weight(u, v) <= 1e-9) return false;
  // Upright: a column's top and bottom lie within a 64th of a pixel across of each other.
  for (const double u : {L, 0.5 * (L + R), R})
    if (std::abs(xAt(u, T) - xAt(u, B)) > 1.0 / 64) return false;
  if (std::abs(m.m22()) < 1e-12) return false;
  const std::uint32_t alpha = std::uint32_t(std::clamp(std::lround(opacity * 255), 0L, 255L));
  if (alpha == 0) return true;
  const double xLo = std::min(xAt(L, T), xAt(R, T)), xHi = std::max(xAt(L, T), xAt(R, T));
  double yLo = 1e300, yHi = -1e300;
  for (const double u : {L, R})
    for (const double v : {T, B}) yLo = std::min(yLo, yAt(u, v)), yHi = std::max(yHi, yAt(u, v));
  const QRect box = QRect(QPoint(int(std::floor(xLo)), int(std::floor(yLo))),
                          QPoint(int(std::ceil(xHi)) - 1, int(std::ceil(yHi)) - 1)) &
                    clip & device.rect();
  if (box.isEmpty()) return true;

  // Each device column: its source column (clamped taps and weight), how much of it the picture
  // covers across, the picture's top and bottom edges where it begins and ends across the
  // column (straight lines, so a pixel they cross shows the area within them), and v down it as
  // a start and a step (32.32 fixed).
  struct Column {
    int left, right;
    std::uint32_t fx;
    int cover;                         // 256ths across
    int first, last, inFirst, inLast;  // rows reached; rows wholly inside
    double top0, top1, bottom0, bottom1;
    std::int64_t v0, dv;
  };
  std::vector<Column> columns(size_t(box.width()));
  constexpr double kOne = 4294967296.0;
  const int iL = inside.left(), iR = inside.right(), iT = inside.top(), iB = inside.bottom();
  const auto uAt = [&](double x) { return (m.m31() - x * m.m33()) / (x * m.m13() - m.m11()); };
  // The picture's top and bottom down the device line x.
  const auto edges = [&](double x, double& top, double& bottom) {
    const double u = uAt(x), w = m.m13() * u + m.m33();
    const double a = (m.m12() * u + m.m32()) / w, k = m.m22() / w;
    top = std::min(a + k * T, a + k * B), bottom = std::max(a + k * T, a + k * B);
  };
  for (int x = box.left(); x <= box.right(); ++x) {
    Column& c = columns[size_t(x - box.left())];
    // The edges where the picture begins and ends across the column, so that a corner pixel
    // shows the area under the edge within the picture's side only.
    edges(std::clamp(double(x), xLo, xHi), c.top0, c.bottom0);
    edges(std::clamp(x + 1.0, xLo, xHi), c.top1, c.bottom1);
    const double xc = x + 0.5;
    const double u = uAt(xc);
    const double w = m.m13() * u + m.m33();
    const double across = std::clamp(std::min(x + 1.0, xHi) - std::max(double(x), xLo), 0.0, 1.0);
    c.cover = int(std::lround(across * 256));
    c.first = std::max(box.top(), int(std::floor(std::min(c.top0, c.top1))));
    c.last = std::min(box.bottom(), int(std::ceil(std::max(c.bottom0, c.bottom1))) - 1);
    c.inFirst = int(std::ceil(std::max(c.top0, c.top1))), c.inLast = int(std::floor(std::min(c.bottom0, c.bottom1))) - 1;
    if (c.cover == 0 || !std::isfinite(u)) c.first = 1, c.last = 0;
    const double su = std::clamp(u, L - 1.0, R + 1.0) - 0.5;
    const int tx = int(std::floor(su));
    c.fx = std::uint32_t(std::clamp(int((su - tx) * 256), 0, 255));
    c.left = std::clamp(tx, iL, iR), c.right = std::clamp(tx + 1, iL, iR);
    // v at a row's centre y + 0.5 (y = a + k v), less the half texel to the taps' centres.
    const double a = (m.m12() * u + m.m32()) / w, k = m.m22() / w;
    c.dv = std::llround(kOne / k);
    c.v0 = std::llround((-a / k - 0.5) * kOne) + c.dv / 2;
  }
  uchar* const deviceBits = const_cast<uchar*>(device.constBits());
  const qsizetype deviceLine = device.bytesPerLine();
  const uchar* const bits = source.constBits();
  const qsizetype line = source.bytesPerLine();
  for (int y = box.top(); y <= box.bottom(); ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(deviceBits + y * deviceLine);
    for (int x = box.left(); x <= box.right(); ++x) {
      const Column& c = columns[size_t(x - box.left())];
      if (y < c.first || y > c.last) continue;
      const std::int64_t v = c.v0 + c.dv * y;
      const int ty = int(v >> 32);
      const std::uint32_t fy = std::uint32_t(v >> 24) & 0xff;
      const auto* top = reinterpret_cast<const std::uint32_t*>(bits + std::clamp(ty, iT, iB) * line);
      const auto* bottom = reinterpret_cast<const std::uint32_t*>(bits + std::clamp(ty + 1, iT, iB) * line);
      const std::uint32_t tl = top[c.left], tr = top[c.right], bl = bottom[c.left], br = bottom[c.right];
      if ((tl | tr | bl | br) == 0) continue;
      int cover = c.cover;
      if (y < c.inFirst || y > c.inLast)
        cover = int(std::lround(cover * meanCover(y + 1 - c.top0, y + 1 - c.top1) *
                                meanCover(c.bottom0 - y, c.bottom1 - y)));
      const std::uint32_t strength = std::uint32_t((alpha * std::uint32_t(cover) + 128) >> 8);
      if (strength == 0) continue;
      const std::uint32_t s =
          gather(mix(mix(spread(tl), spread(tr), c.fx), mix(spread(bl), spread(br), c.fx), fy));
      overPixel(row[x], s, strength < 255 ? int(strength) : 256);
    }
  }
  return true;
}

}  // namespace bk
