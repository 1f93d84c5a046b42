#include "platform/layers/SmoothTurn.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/layers/BlendOver.h"
#include "platform/layers/BlendOverWide.h"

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
  return int(in * 256 + 0.5);  // in is 0..1: rounds as lround, without its call
}

#ifdef BK_AVX2
// Spread pixels `a` and `b` mixed, `f` 256ths of the way to `b` (in both halves of each
// pixel's lane), rounded: mix() for eight pixels' two channels a lane.
__attribute__((target("avx2"))) inline __m256i mix8(__m256i a, __m256i b, __m256i f) {
  const __m256i g = _mm256_sub_epi16(_mm256_set1_epi16(256), f);
  const __m256i sum = _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(a, g), _mm256_mullo_epi16(b, f)),
                                       _mm256_set1_epi16(0x80));
  return _mm256_srli_epi16(sum, 8);
}

// What the wide sampling holds for a whole bitmap: lane k's step k (du, dv), the part's
// bounds and the fixed-point bounds of pixels wholly inside it, and the texels.
struct Wide {
  __m256i stepU, stepV;
  __m256i left, rightLess, top, bottomLess;  // L, R - 1, T, B - 1
  __m256i uIn, uOut, vIn, vOut;
  __m256i stride;  // in pixels
  const int* bits;
};

constexpr std::int64_t kFits = std::int64_t(1) << 30;  // fixed-point values the wide lanes hold

__attribute__((target("avx2"))) Wide makeWide(std::int64_t stepU, std::int64_t stepV, const QRect& inside,
                                              std::int64_t uIn, std::int64_t uOut, std::int64_t vIn, std::int64_t vOut,
                                              const QImage& source) {
  const __m256i k = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const auto all = [](std::int64_t x) { return std::int32_t(std::clamp(x, -kFits, kFits)); };
  return Wide{_mm256_mullo_epi32(_mm256_set1_epi32(all(stepU)), k),
              _mm256_mullo_epi32(_mm256_set1_epi32(all(stepV)), k),
              _mm256_set1_epi32(inside.left()),
              _mm256_set1_epi32(inside.right() - 1),
              _mm256_set1_epi32(inside.top()),
              _mm256_set1_epi32(inside.bottom() - 1),
              _mm256_set1_epi32(all(uIn)),
              _mm256_set1_epi32(all(uOut)),
              _mm256_set1_epi32(all(vIn)),
              _mm256_set1_epi32(all(vOut)),
              _mm256_set1_epi32(int(source.bytesPerLine() / 4)),
              reinterpret_cast<const int*>(source.constBits())};
}

// Eight pixels over `d`, sampled about fixed-point (u, v) + k (du, dv) for k = 0..7 and laid
// at `alpha`, into `out`; false when one of them is not wholly inside the part.
__attribute__((target("avx2"), always_inline)) inline bool sample8(const std::uint32_t* d, std::int32_t u, std::int32_t v, const Wide& w,
                                             int alpha, __m256i& out) {
  const __m256i uu = _mm256_add_epi32(_mm256_set1_epi32(u), w.stepU);
  const __m256i vv = _mm256_add_epi32(_mm256_set1_epi32(v), w.stepV);
  const __m256i half = _mm256_set1_epi32(32768);
  const __m256i su = _mm256_sub_epi32(uu, half), sv = _mm256_sub_epi32(vv, half);
  const __m256i tx = _mm256_srai_epi32(su, 16), ty = _mm256_srai_epi32(sv, 16);
  const __m256i outside = _mm256_or_si256(
      _mm256_or_si256(_mm256_or_si256(_mm256_cmpgt_epi32(w.left, tx), _mm256_cmpgt_epi32(tx, w.rightLess)),
                      _mm256_or_si256(_mm256_cmpgt_epi32(w.top, ty), _mm256_cmpgt_epi32(ty, w.bottomLess))),
      _mm256_or_si256(_mm256_or_si256(_mm256_cmpgt_epi32(w.uIn, uu), _mm256_cmpgt_epi32(uu, w.uOut)),
                      _mm256_or_si256(_mm256_cmpgt_epi32(w.vIn, vv), _mm256_cmpgt_epi32(vv, w.vOut))));
  if (!_mm256_testz_si256(outside, outside)) return false;
  // Each texel with its right-hand neighbour in one 64-bit load, then parted: lane k of
  // `tl` is pixel k's top left, and so on.
  const __m256i at = _mm256_add_epi32(_mm256_mullo_epi32(ty, w.stride), tx);
  const __m256i below = _mm256_add_epi32(at, w.stride);
  const auto* bits = reinterpret_cast<const long long*>(w.bits);
  const __m256i topLo = _mm256_i32gather_epi64(bits, _mm256_castsi256_si128(at), 4);
  const __m256i topHi = _mm256_i32gather_epi64(bits, _mm256_extracti128_si256(at, 1), 4);
  const __m256i bottomLo = _mm256_i32gather_epi64(bits, _mm256_castsi256_si128(below), 4);
  const __m256i bottomHi = _mm256_i32gather_epi64(bits, _mm256_extracti128_si256(below, 1), 4);
  const __m256i part = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
  const __m256i a = _mm256_permutevar8x32_epi32(topLo, part), b = _mm256_permutevar8x32_epi32(topHi, part);
  const __m256i c = _mm256_permutevar8x32_epi32(bottomLo, part), e = _mm256_permutevar8x32_epi32(bottomHi, part);
  const __m256i tl = _mm256_permute2x128_si256(a, b, 0x20), tr = _mm256_permute2x128_si256(a, b, 0x31);
  const __m256i bl = _mm256_permute2x128_si256(c, e, 0x20), br = _mm256_permute2x128_si256(c, e, 0x31);
  const __m256i any = _mm256_or_si256(_mm256_or_si256(tl, tr), _mm256_or_si256(bl, br));
  if (_mm256_testz_si256(any, any)) {
    out = load8(d);
    return true;
  }
  // Weights in both 16-bit halves of a lane.
  const __m256i byte = _mm256_set1_epi32(0xff);
  __m256i fx = _mm256_and_si256(_mm256_srli_epi32(su, 8), byte), fy = _mm256_and_si256(_mm256_srli_epi32(sv, 8), byte);
  fx = _mm256_or_si256(fx, _mm256_slli_epi32(fx, 16));
  fy = _mm256_or_si256(fy, _mm256_slli_epi32(fy, 16));
  const __m256i lanes = _mm256_set1_epi32(0x00ff00ff);
  const __m256i mixedRb = mix8(mix8(_mm256_and_si256(tl, lanes), _mm256_and_si256(tr, lanes), fx),
                               mix8(_mm256_and_si256(bl, lanes), _mm256_and_si256(br, lanes), fx), fy);
  const __m256i mixedAg = mix8(mix8(_mm256_and_si256(_mm256_srli_epi16(tl, 8), lanes),
                                    _mm256_and_si256(_mm256_srli_epi16(tr, 8), lanes), fx),
                               mix8(_mm256_and_si256(_mm256_srli_epi16(bl, 8), lanes),
                                    _mm256_and_si256(_mm256_srli_epi16(br, 8), lanes), fx),
                               fy);
  out = blend8(load8(d), _mm256_or_si256(mixedRb, _mm256_slli_epi16(mixedAg, 8)), alpha);
  return true;
}

// The `n` pixels from `d` on, eight at a time, their first about (u, v); how many of them
// from the first on it laid (none for a run under eight). The run's last eight are worked
// out first from the row as it was and written last, so it needs no narrower step.
__attribute__((target("avx2"))) int sampleRun(std::uint32_t* d, int n, std::int64_t u, std::int64_t v,
                                              std::int64_t stepU, std::int64_t stepV, const Wide& w, int alpha) {
  const std::int64_t lastU = u + (n - 8) * stepU, lastV = v + (n - 8) * stepV;
  if (n < 8 || std::max({std::abs(u), std::abs(v), std::abs(lastU), std::abs(lastV)}) >= kFits) return 0;
  __m256i last, group;
  if (!sample8(d + n - 8, std::int32_t(lastU), std::int32_t(lastV), w, alpha, last)) return 0;
  for (int i = 0; i + 8 <= n; i += 8, u += 8 * stepU, v += 8 * stepV) {
    if (!sample8(d + i, std::int32_t(u), std::int32_t(v), w, alpha, group)) return i;
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), group);
  }
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + n - 8), last);
  return n;
}
#endif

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
  const int strength = alpha < 255 ? int(alpha) : 256;
#ifdef BK_AVX2
  // Eight at a time where fixed-point places and texel offsets fit 32 bits.
  const bool wide = hasAvx2() && source.width() < 16384 && source.height() < 16384 &&
                    source.bytesPerLine() / 4 * std::int64_t(source.height()) < kFits && std::abs(stepU) < kFits / 16 &&
                    std::abs(stepV) < kFits / 16;
  const Wide w = wide ? makeWide(stepU, stepV, inside, uIn, uOut, vIn, vOut, source) : Wide{};
#endif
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
    const std::int64_t u0 = std::llround((au + du * (x0 + 0.5)) * kFixed);
    const std::int64_t v0 = std::llround((av + dv * (x0 + 0.5)) * kFixed);
    const auto uAt = [&](int x) { return u0 + (x - x0) * stepU; };
    const auto vAt = [&](int x) { return v0 + (x - x0) * stepV; };
    const auto inside = [&](std::int64_t u, std::int64_t v) {
      const int tx = int((u - kHalf) >> 16), ty = int((v - kHalf) >> 16);
      return tx >= L && tx < R && ty >= T && ty < B && u >= uIn && u <= uOut && v >= vIn && v <= vOut;
    };
    // One pixel, its four texels clamped to the part where it is not wholly inside.
    const auto one = [&](int x) {
      const std::int64_t u = uAt(x), v = vAt(x);
      const int tx = int((u - kHalf) >> 16), ty = int((v - kHalf) >> 16);
      const std::uint32_t fx = std::uint32_t((u - kHalf) & 0xffff) >> 8, fy = std::uint32_t((v - kHalf) & 0xffff) >> 8;
      std::uint32_t tl, tr, bl, br;
      int shown = strength;
      if (inside(u, v)) {
        const std::uint32_t* top = texels.row(ty) + tx;
        const std::uint32_t* bottom = texels.row(ty + 1) + tx;
        tl = top[0], tr = top[1], bl = bottom[0], br = bottom[1];
      } else {
        tl = texels.at(tx, ty), tr = texels.at(tx + 1, ty), bl = texels.at(tx, ty + 1), br = texels.at(tx + 1, ty + 1);
        const int cover = coverage(double(u) / kFixed, L, R + 1, gu) * coverage(double(v) / kFixed, T, B + 1, gv);
        const std::uint32_t part = std::uint32_t((alpha * cover + 32768) >> 16);
        if (part == 0) return;
        shown = part < 255 ? int(part) : 256;
      }
      if ((tl | tr | bl | br) == 0) return;
      overPixel(row[x], gather(mix(mix(spread(tl), spread(tr), fx), mix(spread(bl), spread(br), fx), fy)), shown);
    };
    int x = x0, end = x1;
#ifdef BK_AVX2
    // The pixels wholly inside lie in one run along the row: those before and after it one
    // by one, the run eight at a time.
    if (wide) {
      for (; x <= end && !inside(uAt(x), vAt(x)); ++x) one(x);
      for (; end >= x && !inside(uAt(end), vAt(end)); --end) one(end);
      x += sampleRun(row + x, end - x + 1, uAt(x), vAt(x), stepU, stepV, w, strength);
    }
#endif
    for (; x <= end; ++x) one(x);
  }
}

}  // namespace bk
