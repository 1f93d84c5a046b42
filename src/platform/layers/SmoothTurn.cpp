#include "platform/layers/SmoothTurn.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace bk {
namespace {

constexpr std::uint64_t kLanes = 0x00ff00ff00ff00ffULL;

// A pixel's four bytes spread one to each 16-bit lane, so that a lane can hold a byte
// times a weight up to 256.
inline std::uint64_t spread(std::uint32_t p) {
  return (p & 0x00ff00ffu) | (std::uint64_t(p & 0xff00ff00u) << 24);
}

inline std::uint32_t gather(std::uint64_t e) {
  return std::uint32_t(e & 0x00ff00ffu) | std::uint32_t((e >> 24) & 0xff00ff00u);
}

// Spread pixels `a` and `b` mixed, `f` 256ths of the way to `b`, rounded.
inline std::uint64_t mix(std::uint64_t a, std::uint64_t b, std::uint32_t f) {
  return ((a * (256 - f) + b * f + 0x0080008000800080ULL) >> 8) & kLanes;
}

// Each byte of `x` times `a` (0..255) over 255, rounded.
inline std::uint32_t byteMul(std::uint32_t x, std::uint32_t a) {
  std::uint64_t t = spread(x) * a;
  t = (t + ((t >> 8) & kLanes) + 0x0080008000800080ULL) >> 8;
  return gather(t & kLanes);
}

// The source's pixels, and the texel at (x, y), clear outside the part.
struct Texels {
  const uchar* bits;
  qsizetype stride;
  int left, right, top, bottom;
  const std::uint32_t* row(int y) const { return reinterpret_cast<const std::uint32_t*>(bits + y * stride); }
  std::uint32_t at(int x, int y) const {
    return x < left || x > right || y < top || y > bottom ? 0 : row(y)[x];
  }
};

// The device pixels [from, to) of the row at centre `yc` whose samples can touch the part,
// for a sample at u = a + s * x along one source axis, lying in [lo, hi).
void narrow(double a, double s, double lo, double hi, double& from, double& to) {
  if (std::abs(s) < 1e-12) {
    if (a < lo || a >= hi) to = from;
    return;
  }
  double x0 = (lo - a) / s, x1 = (hi - a) / s;
  if (x0 > x1) std::swap(x0, x1);
  from = std::max(from, x0);
  to = std::min(to, x1);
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
  // Sample positions in texel units, texel centres on whole numbers: a sample touches the
  // texels at its floor and one past, so it shows something from L - 1 up to R + 1.
  const double du = back.m11(), dv = back.m12();
  constexpr double kFixed = 65536;
  const std::int64_t stepU = std::llround(du * kFixed), stepV = std::llround(dv * kFixed);
  for (int y = box.top(); y <= box.bottom(); ++y) {
    const double yc = y + 0.5;
    const double au = back.m21() * yc + back.dx() - 0.5, av = back.m22() * yc + back.dy() - 0.5;
    double from = box.left() + 0.5, to = box.right() + 0.5 + 1e-9;
    narrow(au, du, L - 1, R + 1, from, to);
    narrow(av, dv, T - 1, B + 1, from, to);
    const int x0 = std::max(box.left(), int(std::ceil(from - 0.5)));
    const int x1 = std::min(box.right(), int(std::floor(to - 0.5)));
    if (x0 > x1) continue;
    std::uint32_t* row = reinterpret_cast<std::uint32_t*>(device.scanLine(y));
    std::int64_t u = std::llround((au + du * (x0 + 0.5)) * kFixed), v = std::llround((av + dv * (x0 + 0.5)) * kFixed);
    for (int x = x0; x <= x1; ++x, u += stepU, v += stepV) {
      const int tx = int(u >> 16), ty = int(v >> 16);
      const std::uint32_t fx = std::uint32_t(u & 0xffff) >> 8, fy = std::uint32_t(v & 0xffff) >> 8;
      std::uint32_t tl, tr, bl, br;
      if (tx >= L && tx < R && ty >= T && ty < B) {
        const std::uint32_t* top = texels.row(ty) + tx;
        const std::uint32_t* bottom = texels.row(ty + 1) + tx;
        tl = top[0], tr = top[1], bl = bottom[0], br = bottom[1];
      } else {
        tl = texels.at(tx, ty), tr = texels.at(tx + 1, ty), bl = texels.at(tx, ty + 1), br = texels.at(tx + 1, ty + 1);
      }
      if ((tl | tr | bl | br) == 0) continue;
      std::uint32_t s = gather(mix(mix(spread(tl), spread(tr), fx), mix(spread(bl), spread(br), fx), fy));
      if (alpha < 255) s = byteMul(s, alpha);
      if (s == 0) continue;
      std::uint32_t& d = row[x];
      d = s >= 0xff000000u ? s : s + byteMul(d, 255 - (s >> 24));
    }
  }
}

}  // namespace bk
