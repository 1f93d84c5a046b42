#include "platform/layers/Blur.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "platform/WideRegisters.h"

namespace bk {

namespace {

constexpr int kLanes = 16;  // neighbouring columns blurred together

// A box's running sums of one line, the four channels side by side, and the division of
// a sum by the box's width rounded down.
#ifdef __SSE2__
struct Sums {
  explicit Sums(int w) : width(_mm_set1_epi32(w)), inverse(_mm_set1_ps(1.0f / float(w))) {}
  static __m128i spread(std::uint32_t v) {
    const __m128i zero = _mm_setzero_si128();
    return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(v)), zero), zero);
  }
  void add(int j, std::uint32_t v) { s[j] = _mm_add_epi32(s[j], spread(v)); }
  void remove(int j, std::uint32_t v) { s[j] = _mm_sub_epi32(s[j], spread(v)); }
  std::uint32_t mean(int j) const {
    // The float quotient is off by at most one either way; the products put it right.
    __m128i q = _mm_cvttps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(s[j]), inverse));
    q = _mm_add_epi32(q, _mm_cmpgt_epi32(_mm_madd_epi16(q, width), s[j]));
    q = _mm_sub_epi32(
        q, _mm_cmpgt_epi32(_mm_add_epi32(s[j], _mm_set1_epi32(1)), _mm_add_epi32(_mm_madd_epi16(q, width), width)));
    const __m128i packed = _mm_packs_epi32(q, q);
    return std::uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(packed, packed)));
  }
  __m128i width;
  __m128 inverse;
  __m128i s[kLanes] = {};
};
#else
struct Sums {
  explicit Sums(int w) : width(std::uint32_t(w)) {}
  void add(int j, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) s[j][k] += (v >> (8 * k)) & 0xff;
  }
  void remove(int j, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) s[j][k] -= (v >> (8 * k)) & 0xff;
  }
  std::uint32_t mean(int j) const {
    return (s[j][0] / width) | ((s[j][1] / width) << 8) | ((s[j][2] / width) << 16) | ((s[j][3] / width) << 24);
  }
  std::uint32_t width;
  std::uint32_t s[kLanes][4] = {};
};
#endif

// One box pass along `lanes` neighbouring lines of `n` pixels at once: pixel i of line j
// is p[i * step + j * across]. Lines go together so that each lane's running sum is a
// chain of its own beside the others, and so that down the columns the bitmap is read a
// row at a time, not a word at a time down each column.
void boxLines(std::uint32_t* p, int n, int step, int across, int lanes, int r, std::vector<std::uint32_t>& tmp) {
  if (r <= 0 || n <= 1) return;
  tmp.resize(size_t(n) * size_t(lanes));
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < lanes; ++j)
      tmp[size_t(i) * size_t(lanes) + size_t(j)] = p[size_t(i) * size_t(step) + size_t(j) * size_t(across)];
  const auto at = [&](int i) { return &tmp[size_t(i) * size_t(lanes)]; };
  Sums sums(2 * r + 1);
  for (int i = 0; i <= std::min(r, n - 1); ++i)
    for (int j = 0; j < lanes; ++j) sums.add(j, at(i)[j]);
  for (int i = 0; i < n; ++i) {
    std::uint32_t* out = p + size_t(i) * size_t(step);
    for (int j = 0; j < lanes; ++j) out[size_t(j) * size_t(across)] = sums.mean(j);
    if (i + r + 1 < n)
      for (int j = 0; j < lanes; ++j) sums.add(j, at(i + r + 1)[j]);
    if (i - r >= 0)
      for (int j = 0; j < lanes; ++j) sums.remove(j, at(i - r)[j]);
  }
}

#ifdef BK_AVX2
// Two lines' pixels, their four channels each, in the halves of a wide register.
__attribute__((target("avx2"))) inline __m256i spread2(std::uint32_t a, std::uint32_t b) {
  return _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(std::int64_t(std::uint64_t(a) | (std::uint64_t(b) << 32))));
}

// The same pass as boxLines, two lines a register where the processor has wide ones: the
// same sums and quotients (Sums::mean), so the same pixels.
__attribute__((target("avx2"))) void boxLinesWide(std::uint32_t* p, int n, int step, int across, int lanes, int r,
                                                  std::vector<std::uint32_t>& tmp) {
  if (r <= 0 || n <= 1) return;
  const int pairs = (lanes + 1) / 2, padded = 2 * pairs;  // an odd last line beside a clear one
  tmp.resize(size_t(n) * size_t(padded));
  for (int i = 0; i < n; ++i) {
    std::uint32_t* line = &tmp[size_t(i) * size_t(padded)];
    for (int j = 0; j < lanes; ++j) line[j] = p[size_t(i) * size_t(step) + size_t(j) * size_t(across)];
    if (lanes < padded) line[lanes] = 0;
  }
  const int w = 2 * r + 1;
  const __m256i width = _mm256_set1_epi32(w), one = _mm256_set1_epi32(1);
  const __m256 inverse = _mm256_set1_ps(1.0f / float(w));
  __m256i s[kLanes / 2];
  for (int k = 0; k < pairs; ++k) s[k] = _mm256_setzero_si256();
  const auto change = [&](int i, bool add) __attribute__((target("avx2"))) {
    const std::uint32_t* line = &tmp[size_t(i) * size_t(padded)];
    for (int k = 0; k < pairs; ++k) {
      const __m256i v = spread2(line[2 * k], line[2 * k + 1]);
      s[k] = add ? _mm256_add_epi32(s[k], v) : _mm256_sub_epi32(s[k], v);
    }
  };
  for (int i = 0; i <= std::min(r, n - 1); ++i) change(i, true);
  for (int i = 0; i < n; ++i) {
    std::uint32_t* out = p + size_t(i) * size_t(step);
    for (int k = 0; k < pairs; ++k) {
      __m256i q = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(s[k]), inverse));
      q = _mm256_add_epi32(q, _mm256_cmpgt_epi32(_mm256_madd_epi16(q, width), s[k]));
      q = _mm256_sub_epi32(
          q, _mm256_cmpgt_epi32(_mm256_add_epi32(s[k], one), _mm256_add_epi32(_mm256_madd_epi16(q, width), width)));
      const __m256i packed = _mm256_packs_epi32(q, q);
      const __m256i bytes = _mm256_packus_epi16(packed, packed);
      out[size_t(2 * k) * size_t(across)] = std::uint32_t(_mm256_cvtsi256_si32(bytes));
      if (2 * k + 1 < lanes)
        out[size_t(2 * k + 1) * size_t(across)] = std::uint32_t(_mm_cvtsi128_si32(_mm256_extracti128_si256(bytes, 1)));
    }
    if (i + r + 1 < n) change(i + r + 1, true);
    if (i - r >= 0) change(i - r, false);
  }
}

#endif

// One pass of either kind.
void boxPass(std::uint32_t* p, int n, int step, int across, int lanes, int r, std::vector<std::uint32_t>& tmp) {
#ifdef BK_AVX2
  if (hasAvx2()) return boxLinesWide(p, n, step, across, lanes, r, tmp);
#endif
  boxLines(p, n, step, across, lanes, r, tmp);
}

// Three boxes of width sqrt(12 sigma^2 / 3 + 1) give a close Gaussian; no wider than a
// sum of its pixels can be divided exactly.
int boxRadius(double sigma) {
  return std::min(std::max(1, int(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2))), 4000);
}

// Three box passes each way, of the radii given.
void boxBlur(std::uint32_t* bits, int stride, int w, int h, const int (&radii)[3]) {
  static thread_local std::vector<std::uint32_t> tmp;
  for (const int r : radii) {
    for (int y = 0; y < h; y += kLanes)
      boxPass(bits + size_t(y) * size_t(stride), w, 1, stride, std::min(kLanes, h - y), r, tmp);
    for (int x = 0; x < w; x += kLanes) boxPass(bits + x, h, stride, 1, std::min(kLanes, w - x), r, tmp);
  }
}

// a + (b - a) * f / 256, channel by channel.
inline std::uint32_t mix(std::uint32_t a, std::uint32_t b, std::uint32_t f) {
  const std::uint32_t rb = ((a & 0x00ff00ff) * (256 - f) + (b & 0x00ff00ff) * f) >> 8;
  const std::uint32_t ag = ((a >> 8) & 0x00ff00ff) * (256 - f) + ((b >> 8) & 0x00ff00ff) * f;
  return (rb & 0x00ff00ff) | (ag & 0xff00ff00);
}

}  // namespace

BlurPasses blurPasses(double sigma) {
  if (sigma <= 0.2) return {};
  // A wide blur keeps nothing finer than a few pixels: it is made at half or a quarter of
  // the size, a quarter or a sixteenth of the pixels, and brought back up smoothly.
  // Averaging down (f^2 - 1) / 12 and the smooth way up f^2 / 6 spread it themselves, px^2
  // the small blur leaves out.
  const int r = boxRadius(sigma);
  if (sigma < 4) return {r, 1, {r, r, r}};
  const int f = sigma < 12 ? 2 : 4;
  // The small boxes spread as far as the three full-size ones would, r (r + 1) px^2: a box
  // of radius k spreads k (k + 1) / 3, so the passes mix two neighbouring radii to come close.
  const double wanted = std::max((r * (r + 1.0) - (f * f - 1) / 12.0 - f * f / 6.0) / (f * f), 2.0);
  int k = 1;
  while ((k + 1) * (k + 2) <= wanted) ++k;
  const auto spread = [k](int wider) { return ((3 - wider) * k * (k + 1) + wider * (k + 1) * (k + 2)) / 3.0; };
  int wider = 0;
  for (int n = 1; n <= 3; ++n)
    if (std::abs(spread(n) - wanted) < std::abs(spread(wider) - wanted)) wider = n;
  return {r, f, {wider > 0 ? k + 1 : k, wider > 1 ? k + 1 : k, wider > 2 ? k + 1 : k}};
}

void blurImage(QImage& image, QSize area, double sigma) { blurImage(image, area, blurPasses(sigma)); }

void blurImage(QImage& image, QSize area, const BlurPasses& passes) {
  if (passes.radius <= 0 || image.isNull()) return;
  const int w = std::min(area.width(), image.width()), h = std::min(area.height(), image.height());
  auto* bits = reinterpret_cast<std::uint32_t*>(image.bits());
  const int stride = int(image.bytesPerLine() / 4);
  const int r = passes.radius, f = passes.scale;
  if (f == 1 || w < 8 || h < 8) return boxBlur(bits, stride, w, h, {r, r, r});
  const int radii[3] = {passes.radii[0], passes.radii[1], passes.radii[2]};
  const int sw = (w + f - 1) / f, sh = (h + f - 1) / f;
  std::vector<std::uint32_t> small(size_t(sw) * size_t(sh));
  for (int y = 0; y < sh; ++y)
    for (int x = 0; x < sw; ++x) {
      std::uint32_t s[4] = {};
      for (int dy = 0; dy < f; ++dy) {
        const std::uint32_t* line = bits + size_t(std::min(f * y + dy, h - 1)) * size_t(stride);
        for (int dx = 0; dx < f; ++dx) {
          const std::uint32_t v = line[std::min(f * x + dx, w - 1)];
          for (int k = 0; k < 4; ++k) s[k] += (v >> (8 * k)) & 0xff;
        }
      }
      const int n = f * f;
      std::uint32_t v = 0;
      for (int k = 0; k < 4; ++k) v |= ((s[k] + std::uint32_t(n / 2)) / std::uint32_t(n)) << (8 * k);
      small[size_t(y) * size_t(sw) + size_t(x)] = v;
    }
  boxBlur(small.data(), sw, sw, sh, radii);
  // Pixel i's centre lies at (i + 0.5) / f - 0.5 in the small bitmap, here in 256ths.
  const auto along = [f](int i, int n, int& from, int& to, std::uint32_t& weight) {
    const int at = (2 * i + 1) * (128 / f) - 128;
    from = std::clamp(at >> 8, 0, n - 1);
    to = std::min(from + 1, n - 1);
    weight = at < 0 ? 0 : std::uint32_t(at & 255);
  };
  std::vector<int> x0(static_cast<size_t>(w)), x1(static_cast<size_t>(w));
  std::vector<std::uint32_t> fx(static_cast<size_t>(w));
  for (int x = 0; x < w; ++x) along(x, sw, x0[size_t(x)], x1[size_t(x)], fx[size_t(x)]);
  for (int y = 0; y < h; ++y) {
    int y0 = 0, y1 = 0;
    std::uint32_t fy = 0;
    along(y, sh, y0, y1, fy);
    const std::uint32_t* top = &small[size_t(y0) * size_t(sw)];
    const std::uint32_t* bottom = &small[size_t(y1) * size_t(sw)];
    std::uint32_t* out = bits + size_t(y) * size_t(stride);
    for (int x = 0; x < w; ++x) {
      const size_t a = size_t(x0[size_t(x)]), b = size_t(x1[size_t(x)]);
      out[x] = mix(mix(top[a], top[b], fx[size_t(x)]), mix(bottom[a], bottom[b], fx[size_t(x)]), fy);
    }
  }
}

}  // namespace bk
