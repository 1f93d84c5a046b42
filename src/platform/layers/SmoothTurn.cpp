#include "platform/layers/SmoothTurn.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/WideRegisters.h"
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

constexpr std::int64_t kHalf = 32768;  // half a texel, 16.16

// A picture's part turned onto the device: where a device pixel lies, its source coordinates
// (u, v) in 16.16, and how it is laid.
struct Turn {
  Texels texels;
  int L, R, T, B;                     // the part's texels
  std::int64_t uIn, uOut, vIn, vOut;  // where a pixel lies wholly inside the part
  double gu, gv;                      // source units a device pixel across
  std::uint32_t alpha;                // 0..255

  // Its four taps within the part and it wholly inside: laid at full strength, nothing clamped.
  bool inside(std::int64_t u, std::int64_t v) const {
    const int tx = int((u - kHalf) >> 16), ty = int((v - kHalf) >> 16);
    return tx >= L && tx < R && ty >= T && ty < B && u >= uIn && u <= uOut && v >= vIn && v <= vOut;
  }

  void pixel(std::int64_t u, std::int64_t v, std::uint32_t& d) const {
    const int tx = int((u - kHalf) >> 16), ty = int((v - kHalf) >> 16);
    const std::uint32_t fx = std::uint32_t((u - kHalf) & 0xffff) >> 8, fy = std::uint32_t((v - kHalf) & 0xffff) >> 8;
    std::uint32_t tl, tr, bl, br;
    std::uint32_t strength = alpha;
    if (inside(u, v)) {
      const std::uint32_t* top = texels.row(ty) + tx;
      const std::uint32_t* bottom = texels.row(ty + 1) + tx;
      tl = top[0], tr = top[1], bl = bottom[0], br = bottom[1];
    } else {
      tl = texels.at(tx, ty), tr = texels.at(tx + 1, ty), bl = texels.at(tx, ty + 1), br = texels.at(tx + 1, ty + 1);
      const int cover = coverage(double(u) / 65536, L, R + 1, gu) * coverage(double(v) / 65536, T, B + 1, gv);
      strength = std::uint32_t((alpha * cover + 32768) >> 16);
      if (strength == 0) return;
    }
    if ((tl | tr | bl | br) == 0) return;
    const std::uint32_t s = gather(mix(mix(spread(tl), spread(tr), fx), mix(spread(bl), spread(br), fx), fy));
    overPixel(d, s, strength < 255 ? int(strength) : 256);
  }
};

// The mean of clamp(s, 0, 1) as s runs evenly from `s0` to `s1`: how much of a pixel lies
// within a straight edge crossing it, `s` the depth inside the edge down the pixel's sides.
inline double meanCover(double s0, double s1) {
  const auto area = [](double s) { return s <= 0 ? 0.0 : s >= 1 ? s - 0.5 : 0.5 * s * s; };
  if (std::abs(s1 - s0) < 1e-6) return std::clamp(0.5 * (s0 + s1), 0.0, 1.0);
  return std::clamp((area(s1) - area(s0)) / (s1 - s0), 0.0, 1.0);
}

// The device columns of a picture turned in depth, by their index across the box drawn.
struct Columns {
  explicit Columns(int n)
      : left(size_t(n)),
        right(size_t(n)),
        fx(size_t(n)),
        inFirst(size_t(n)),
        inLast(size_t(n)),
        v0(size_t(n)),
        dv(size_t(n)),
        edges(size_t(n)) {}
  std::vector<int> left, right, fx;  // the taps' source columns, and the right one's weight in 256ths
  std::vector<int> inFirst, inLast;  // the rows wholly inside (none where the column is part-covered)
  std::vector<float> v0, dv;         // v at row y's centre, less half a texel: v0 + dv * y
  struct Edges {
    int cover;        // 256ths across
    int first, last;  // rows reached
    double top0, top1, bottom0, bottom1;
  };
  std::vector<Edges> edges;
};

// The texel row and the weight of the one below it (256ths) at row y of column i.
inline void columnRow(const Columns& c, size_t i, int y, int& ty, std::uint32_t& fy) {
  const float v = c.v0[i] + c.dv[i] * float(y);
  // Truncated, not floored: the two differ only for v below 0, above the source's first row,
  // where both taps clamp to the part's top row or the weight to the one below comes out 0, so
  // the pixel is the same; and the two conversions no longer wait on each other.
  ty = int(v);
  fy = std::uint32_t(std::clamp(int(v * 256.0f) - ty * 256, 0, 255));
}

// Device pixel `d` at row y of column i.
inline void columnPixel(const Columns& c, int i, const Texels& texels, int y, std::uint32_t& d, std::uint32_t alpha) {
  const size_t k = size_t(i);
  const Columns::Edges& e = c.edges[k];
  if (y < e.first || y > e.last) return;
  int ty;
  std::uint32_t fy;
  columnRow(c, k, y, ty, fy);
  const std::uint32_t* top = texels.row(std::clamp(ty, texels.top, texels.bottom));
  const std::uint32_t* bottom = texels.row(std::clamp(ty + 1, texels.top, texels.bottom));
  const int l = c.left[k], r = c.right[k];
  const std::uint32_t tl = top[l], tr = top[r], bl = bottom[l], br = bottom[r];
  if ((tl | tr | bl | br) == 0) return;
  int cover = e.cover;
  if (y < c.inFirst[k] || y > c.inLast[k])
    cover =
        int(std::lround(cover * meanCover(y + 1 - e.top0, y + 1 - e.top1) * meanCover(e.bottom0 - y, e.bottom1 - y)));
  const std::uint32_t strength = (alpha * std::uint32_t(cover) + 128) >> 8;
  if (strength == 0) return;
  const auto fx = std::uint32_t(c.fx[k]);
  const std::uint32_t s = gather(mix(mix(spread(tl), spread(tr), fx), mix(spread(bl), spread(br), fx), fy));
  overPixel(d, s, strength < 255 ? int(strength) : 256);
}

#ifdef BK_AVX2
// Eight pixels' bytes two to a 32-bit lane, each in 16 bits: the even ones (blue, red) as they
// lie under 0x00ff00ff, the odd ones (green, alpha) shifted down to them.
__attribute__((target("avx2"))) inline __m256i oddLanes(__m256i p) {
  return _mm256_and_si256(_mm256_srli_epi32(p, 8), _mm256_set1_epi32(0x00ff00ff));
}

// a + (b - a) f in 256ths, per 16-bit lane, rounded as mix() rounds.
__attribute__((target("avx2"))) inline __m256i mixLanes(__m256i a, __m256i b, __m256i f) {
  const __m256i t =
      _mm256_add_epi16(_mm256_mullo_epi16(a, _mm256_sub_epi16(_mm256_set1_epi16(256), f)), _mm256_mullo_epi16(b, f));
  return _mm256_srli_epi16(_mm256_add_epi16(t, _mm256_set1_epi16(0x80)), 8);
}

// Each 16-bit lane's byte times a (0..255) over 255, rounded as byteMul() rounds.
__attribute__((target("avx2"))) inline __m256i mulLanes(__m256i x, __m256i a) {
  const __m256i t = _mm256_mullo_epi16(x, a);
  return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), _mm256_set1_epi16(0x80)), 8);
}

// Eight pixels' four taps mixed, fx across (each lane's 256ths) and then fy down, and laid over
// `row` at alpha (0..255), as mix() and overPixel() lay one.
__attribute__((target("avx2"))) inline void mixedOver(__m256i tl, __m256i tr, __m256i bl, __m256i br, __m256i fx,
                                                      __m256i fy, std::uint32_t alpha, std::uint32_t* row) {
  const __m256i low = _mm256_set1_epi32(0x00ff00ff);
  // Each weight in both 16-bit halves of its pixel's lane.
  const __m256i wx = _mm256_or_si256(fx, _mm256_slli_epi32(fx, 16));
  const __m256i wy = _mm256_or_si256(fy, _mm256_slli_epi32(fy, 16));
  __m256i rb = mixLanes(mixLanes(_mm256_and_si256(tl, low), _mm256_and_si256(tr, low), wx),
                        mixLanes(_mm256_and_si256(bl, low), _mm256_and_si256(br, low), wx), wy);
  __m256i ag = mixLanes(mixLanes(oddLanes(tl), oddLanes(tr), wx), mixLanes(oddLanes(bl), oddLanes(br), wx), wy);
  if (alpha < 255) {
    const __m256i strength = _mm256_set1_epi16(short(alpha));
    rb = mulLanes(rb, strength), ag = mulLanes(ag, strength);
  }
  // Over: d times what the source leaves of it, 255 less its alpha, plus the source.
  const __m256i d = _mm256_loadu_si256((const __m256i*)row);
  const __m256i leave = _mm256_sub_epi32(_mm256_set1_epi32(255), _mm256_srli_epi32(ag, 16));
  const __m256i keep = _mm256_or_si256(leave, _mm256_slli_epi32(leave, 16));
  const __m256i drb = mulLanes(_mm256_and_si256(d, low), keep);
  const __m256i dag = mulLanes(oddLanes(d), keep);
  const __m256i s = _mm256_or_si256(rb, _mm256_slli_epi32(ag, 8));
  const __m256i under = _mm256_or_si256(drb, _mm256_slli_epi32(dag, 8));
  _mm256_storeu_si256((__m256i*)row, _mm256_add_epi32(s, under));
}

// The pixels of row y eight columns at a time from the left, as columnPixel() lays them (eight
// wholly inside the picture together, any others one by one); the index of the first column
// left over.
__attribute__((target("avx2"))) int columnsWide(const Columns& c, const Texels& texels, int y, std::uint32_t* row,
                                                std::uint32_t alpha) {
  const int n = int(c.left.size());
  const __m256i first = _mm256_set1_epi32(texels.top), last = _mm256_set1_epi32(texels.bottom);
  const __m256i rowY = _mm256_set1_epi32(y), one = _mm256_set1_epi32(1);
  const __m256i stride = _mm256_set1_epi32(int(texels.stride / 4));
  const __m256 yf = _mm256_set1_ps(float(y));
  const auto* base = reinterpret_cast<const int*>(texels.bits);
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i in = _mm256_and_si256(
        _mm256_cmpgt_epi32(_mm256_add_epi32(rowY, one), _mm256_loadu_si256((const __m256i*)&c.inFirst[size_t(i)])),
        _mm256_cmpgt_epi32(_mm256_add_epi32(_mm256_loadu_si256((const __m256i*)&c.inLast[size_t(i)]), one), rowY));
    if (_mm256_movemask_epi8(in) != -1) {
      for (int k = i; k < i + 8; ++k) columnPixel(c, k, texels, y, row[k], alpha);
      continue;
    }
    const __m256 v =
        _mm256_add_ps(_mm256_loadu_ps(&c.v0[size_t(i)]), _mm256_mul_ps(_mm256_loadu_ps(&c.dv[size_t(i)]), yf));
    const __m256 f = _mm256_floor_ps(v);
    const __m256i ty = _mm256_cvtps_epi32(f);
    __m256i fy = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_sub_ps(v, f), _mm256_set1_ps(256.0f)));
    fy = _mm256_min_epi32(_mm256_max_epi32(fy, _mm256_setzero_si256()), _mm256_set1_epi32(255));
    const __m256i upper = _mm256_mullo_epi32(_mm256_min_epi32(_mm256_max_epi32(ty, first), last), stride);
    const __m256i lower =
        _mm256_mullo_epi32(_mm256_min_epi32(_mm256_max_epi32(_mm256_add_epi32(ty, one), first), last), stride);
    const __m256i l = _mm256_loadu_si256((const __m256i*)&c.left[size_t(i)]);
    const __m256i r = _mm256_loadu_si256((const __m256i*)&c.right[size_t(i)]);
    const __m256i tl = _mm256_i32gather_epi32(base, _mm256_add_epi32(upper, l), 4);
    const __m256i tr = _mm256_i32gather_epi32(base, _mm256_add_epi32(upper, r), 4);
    const __m256i bl = _mm256_i32gather_epi32(base, _mm256_add_epi32(lower, l), 4);
    const __m256i br = _mm256_i32gather_epi32(base, _mm256_add_epi32(lower, r), 4);
    const __m256i fx = _mm256_loadu_si256((const __m256i*)&c.fx[size_t(i)]);
    mixedOver(tl, tr, bl, br, fx, fy, alpha, row + i);
  }
  return i;
}

// Row pixels x .. x1 of a turned picture, the first at source coordinates (u, v) (16.16),
// stepping (stepU, stepV) a pixel: eight wholly inside the part together,
// as turnedPixel() lays them, any others one by one; the first pixel left over.
__attribute__((target("avx2"))) int turnedWide(const Turn& turn, int x, int x1, std::int64_t& u, std::int64_t& v,
                                               std::int64_t stepU, std::int64_t stepV, std::uint32_t* row) {
  const auto* base = reinterpret_cast<const int*>(turn.texels.bits);
  const int stride = int(turn.texels.stride / 4);
  const __m256i steps = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i laneU = _mm256_mullo_epi32(steps, _mm256_set1_epi32(int(stepU)));
  const __m256i laneV = _mm256_mullo_epi32(steps, _mm256_set1_epi32(int(stepV)));
  const __m256i byte = _mm256_set1_epi32(0xff);
  for (; x + 7 <= x1; x += 8, u += 8 * stepU, v += 8 * stepV) {
    // Each test is a range of u or of v, which run straight along the row: the ends inside, all are.
    if (!turn.inside(u, v) || !turn.inside(u + 7 * stepU, v + 7 * stepV)) {
      for (int k = 0; k < 8; ++k) turn.pixel(u + k * stepU, v + k * stepV, row[x + k]);
      continue;
    }
    const __m256i su = _mm256_add_epi32(_mm256_set1_epi32(int(u - kHalf)), laneU);
    const __m256i sv = _mm256_add_epi32(_mm256_set1_epi32(int(v - kHalf)), laneV);
    const __m256i at = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srai_epi32(sv, 16), _mm256_set1_epi32(stride)),
                                        _mm256_srai_epi32(su, 16));
    const __m256i below = _mm256_add_epi32(at, _mm256_set1_epi32(stride));
    const __m256i one = _mm256_set1_epi32(1);
    const __m256i tl = _mm256_i32gather_epi32(base, at, 4);
    const __m256i tr = _mm256_i32gather_epi32(base, _mm256_add_epi32(at, one), 4);
    const __m256i bl = _mm256_i32gather_epi32(base, below, 4);
    const __m256i br = _mm256_i32gather_epi32(base, _mm256_add_epi32(below, one), 4);
    const __m256i fx = _mm256_and_si256(_mm256_srli_epi32(su, 8), byte);
    const __m256i fy = _mm256_and_si256(_mm256_srli_epi32(sv, 8), byte);
    mixedOver(tl, tr, bl, br, fx, fy, turn.alpha, row + x);
  }
  return x;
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
  // Source coordinates, the part spanning [L, R + 1) x [T, B + 1), texel centres half a unit
  // in: a device pixel's centre (u, v) samples the four texels about it, clamped to the
  // part, and shows them by how much of the pixel the part covers.
  const double du = back.m11(), dv = back.m12();
  const double gu = std::hypot(back.m11(), back.m21()), gv = std::hypot(back.m12(), back.m22());
  const double uLo = L - 0.5 * gu, uHi = R + 1 + 0.5 * gu, vLo = T - 0.5 * gv, vHi = B + 1 + 0.5 * gv;
  constexpr double kFixed = 65536;
  const Turn turn{Texels{source.constBits(), source.bytesPerLine(), L, R, T, B},
                  L,
                  R,
                  T,
                  B,
                  std::llround((L + 0.5 * gu) * kFixed),
                  std::llround((R + 1 - 0.5 * gu) * kFixed),
                  std::llround((T + 0.5 * gv) * kFixed),
                  std::llround((B + 1 - 0.5 * gv) * kFixed),
                  gu,
                  gv,
                  alpha};
  const std::int64_t stepU = std::llround(du * kFixed), stepV = std::llround(dv * kFixed);
#ifdef BK_AVX2
  // Eight pixels' texel indices and steps in 32 bits.
  const bool wide = hasAvx2() && source.bytesPerLine() % 4 == 0 &&
                    double(source.bytesPerLine() / 4) * source.height() < 2147483647.0 &&
                    std::max(std::abs(stepU), std::abs(stepV)) < (std::int64_t(1) << 27);
#endif
  // The memory a painter open on `device` draws into: never a copy made for this write.
  uchar* const deviceBits = const_cast<uchar*>(device.constBits());
  const qsizetype deviceLine = device.bytesPerLine();
  for (int y = box.top(); y <= box.bottom(); ++y) {
    const double yc = y + 0.5;
    const double au = back.m21() * yc + back.dx(), av = back.m22() * yc + back.dy();
    double from = box.left() + 0.5, to = box.right() + 0.5 + 1e-9;
    narrow(au, du, uLo, uHi, from, to);
    narrow(av, dv, vLo, vHi, from, to);
    int x = std::max(box.left(), int(std::ceil(from - 0.5)));
    const int x1 = std::min(box.right(), int(std::floor(to - 0.5)));
    if (x > x1) continue;
    auto* row = reinterpret_cast<std::uint32_t*>(deviceBits + y * deviceLine);
    std::int64_t u = std::llround((au + du * (x + 0.5)) * kFixed), v = std::llround((av + dv * (x + 0.5)) * kFixed);
#ifdef BK_AVX2
    if (wide) x = turnedWide(turn, x, x1, u, v, stepU, stepV, row);
#endif
    for (; x <= x1; ++x, u += stepU, v += stepV) turn.pixel(u, v, row[x]);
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
  // column (straight lines, so a pixel they cross shows the area within them), and v at a
  // row's centre as v0 + dv * row.
  Columns c(box.width());
  const int iL = inside.left(), iR = inside.right(), iT = inside.top(), iB = inside.bottom();
  const auto uAt = [&](double x) { return (m.m31() - x * m.m33()) / (x * m.m13() - m.m11()); };
  // The picture's top and bottom down the device line x.
  const auto edges = [&](double x, double& top, double& bottom) {
    const double u = uAt(x), w = m.m13() * u + m.m33();
    const double a = (m.m12() * u + m.m32()) / w, k = m.m22() / w;
    top = std::min(a + k * T, a + k * B), bottom = std::max(a + k * T, a + k * B);
  };
  for (int i = 0; i < box.width(); ++i) {
    const int x = box.left() + i;
    Columns::Edges& e = c.edges[size_t(i)];
    // The edges where the picture begins and ends across the column, so that a corner pixel
    // shows the area under the edge within the picture's side only.
    edges(std::clamp(double(x), xLo, xHi), e.top0, e.bottom0);
    edges(std::clamp(x + 1.0, xLo, xHi), e.top1, e.bottom1);
    const double xc = x + 0.5;
    const double u = uAt(xc);
    const double w = m.m13() * u + m.m33();
    const double across = std::clamp(std::min(x + 1.0, xHi) - std::max(double(x), xLo), 0.0, 1.0);
    e.cover = int(std::lround(across * 256));
    e.first = std::max(box.top(), int(std::floor(std::min(e.top0, e.top1))));
    e.last = std::min(box.bottom(), int(std::ceil(std::max(e.bottom0, e.bottom1))) - 1);
    c.inFirst[size_t(i)] = int(std::ceil(std::max(e.top0, e.top1)));
    c.inLast[size_t(i)] = int(std::floor(std::min(e.bottom0, e.bottom1))) - 1;
    if (e.cover == 0 || !std::isfinite(u)) e.first = 1, e.last = 0;
    // A column the picture covers only in part is drawn pixel by pixel.
    if (e.cover < 256) c.inFirst[size_t(i)] = 1, c.inLast[size_t(i)] = 0;
    const double su = std::clamp(u, L - 1.0, R + 1.0) - 0.5;
    const int tx = int(std::floor(su));
    c.fx[size_t(i)] = std::clamp(int((su - tx) * 256), 0, 255);
    c.left[size_t(i)] = std::clamp(tx, iL, iR), c.right[size_t(i)] = std::clamp(tx + 1, iL, iR);
    // v at a row's centre y + 0.5 (y = a + k v), less the half texel to the taps' centres.
    const double a = (m.m12() * u + m.m32()) / w, k = m.m22() / w;
    c.dv[size_t(i)] = float(1 / k);
    c.v0[size_t(i)] = float((0.5 - a) / k - 0.5);
  }
  uchar* const deviceBits = const_cast<uchar*>(device.constBits());
  const qsizetype deviceLine = device.bytesPerLine();
  const Texels texels{source.constBits(), source.bytesPerLine(), iL, iR, iT, iB};
#ifdef BK_AVX2
  const bool wide =
      hasAvx2() && source.bytesPerLine() % 4 == 0 && double(source.bytesPerLine() / 4) * source.height() < 2147483647.0;
#endif
  for (int y = box.top(); y <= box.bottom(); ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(deviceBits + y * deviceLine) + box.left();
    int i = 0;
#ifdef BK_AVX2
    if (wide) i = columnsWide(c, texels, y, row, alpha);
#endif
    for (; i < box.width(); ++i) columnPixel(c, i, texels, y, row[i], alpha);
  }
  return true;
}

}  // namespace bk
