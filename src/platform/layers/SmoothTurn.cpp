#include "platform/layers/SmoothTurn.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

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

}  // namespace bk
