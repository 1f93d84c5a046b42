#include "platform/layers/SmoothUpscale.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "platform/WideRegisters.h"

namespace bk {
namespace {

// Weights are in 128ths, so a row blend of two bytes fits a signed 16-bit lane and a
// column blend of two of those a 32-bit one.
constexpr int kOne = 128;

struct Tap {
  int first, second;  // source pixels
  int weight;         // of the second, 0..kOne
  int weights;        // both as 16-bit lanes: the first's low, the second's high
};

// Where each device pixel from `from` on, `count` of them, falls in a source `size` pixels
// long drawn from `origin` at `scale` device pixels a pixel.
std::vector<Tap> taps(int from, int count, double origin, double scale, int size) {
  std::vector<Tap> out(size_t(std::max(0, count)));
  for (int i = 0; i < count; ++i) {
    const double s = (from + i + 0.5 - origin) / scale - 0.5;
    const double f = std::floor(s);
    int a = int(f);
    int w = int(std::lround((s - f) * kOne));
    if (a < 0) a = 0, w = 0;
    if (a >= size - 1) a = size - 1, w = 0;
    out[size_t(i)] = {a, std::min(a + 1, size - 1), w, int((unsigned(w) << 16) | unsigned(kOne - w))};
  }
  return out;
}

// mid[c] = a[c] * (kOne - w) + b[c] * w for every channel of pixels [from, to).
void blendRows(const std::uint32_t* a, const std::uint32_t* b, int from, int to, int w, std::int16_t* mid) {
  int x = from;
#ifdef __SSE2__
  const __m128i zero = _mm_setzero_si128(), wa = _mm_set1_epi16(std::int16_t(kOne - w)),
                wb = _mm_set1_epi16(std::int16_t(w));
  for (; x + 4 <= to; x += 4) {
    const __m128i pa = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x));
    const __m128i pb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x));
    const __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(pa, zero), wa),
                                     _mm_mullo_epi16(_mm_unpacklo_epi8(pb, zero), wb));
    const __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(pa, zero), wa),
                                     _mm_mullo_epi16(_mm_unpackhi_epi8(pb, zero), wb));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(mid + 4 * (x - from)), lo);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(mid + 4 * (x - from) + 8), hi);
  }
#endif
  for (; x < to; ++x)
    for (int c = 0; c < 4; ++c) {
      const int va = int((a[x] >> (8 * c)) & 0xff), vb = int((b[x] >> (8 * c)) & 0xff);
      mid[4 * (x - from) + c] = std::int16_t(va * (kOne - w) + vb * w);
    }
}

// A stretch of taps magnified exactly four times: from `from` on, `blocks` runs of four
// device pixels, run j falling between source pixels first + j and first + j + 1 at 16,
// 48, 80 and 112 128ths. Found once per bitmap, it spares every row a tap a pixel.
struct Fours {
  int from = 0, blocks = 0, first = 0;
};

constexpr int kFourWeights[4] = {16, 48, 80, 112};

Fours fours(const std::vector<Tap>& taps) {
  Fours f;
  const int n = int(taps.size());
  while (f.from < n && taps[size_t(f.from)].weight != kFourWeights[0]) ++f.from;
  if (f.from >= n) return f;
  f.first = taps[size_t(f.from)].first;
  for (int i = f.from; i + 4 <= n; i += 4, ++f.blocks)
    for (int m = 0; m < 4; ++m) {
      const Tap& t = taps[size_t(i + m)];
      if (t.first != f.first + f.blocks || t.second != t.first + 1 || t.weight != kFourWeights[m]) return f;
    }
  return f;
}

#ifdef __SSE2__
// Four pixels `s` laid over `dst`'s four: dst = s + dst * (1 - s alpha), `s` first scaled by
// `alpha` (0..256).
inline void over4(__m128i s, std::uint32_t* dst, int alpha) {
  const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(255), half = _mm_set1_epi16(128);
  // x / 255 for x up to 255 * 255, rounded: (x + 128 + ((x + 128) >> 8)) >> 8.
  auto div255 = [&](__m128i x) {
    x = _mm_add_epi16(x, half);
    return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
  };
  const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst));
  __m128i slo = _mm_unpacklo_epi8(s, zero), shi = _mm_unpackhi_epi8(s, zero);
  if (alpha < 256) {
    const __m128i a = _mm_set1_epi16(std::int16_t(alpha));
    slo = _mm_srli_epi16(_mm_mullo_epi16(slo, a), 8);
    shi = _mm_srli_epi16(_mm_mullo_epi16(shi, a), 8);
  }
  // Each pixel's alpha in all four of its lanes.
  const __m128i alo = _mm_shufflehi_epi16(_mm_shufflelo_epi16(slo, 0xff), 0xff);
  const __m128i ahi = _mm_shufflehi_epi16(_mm_shufflelo_epi16(shi, 0xff), 0xff);
  const __m128i dlo = div255(_mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), _mm_sub_epi16(full, alo)));
  const __m128i dhi = div255(_mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), _mm_sub_epi16(full, ahi)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_packus_epi16(_mm_add_epi16(slo, dlo), _mm_add_epi16(shi, dhi)));
}
#endif

// dst = src + dst * (1 - src alpha), src first scaled by `alpha` (0..256), on `count` pixels.
void over(const std::uint32_t* src, std::uint32_t* dst, int count, int alpha) {
  int i = 0;
#ifdef __SSE2__
  const __m128i zero = _mm_setzero_si128();
  for (; i + 4 <= count; i += 4) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(s, zero)) == 0xffff) continue;  // nothing to add
    over4(s, dst + i, alpha);
  }
#endif
  for (; i < count; ++i) {
    std::uint32_t px = src[i];
    if (!px) continue;
    std::uint32_t out = 0;
    int sa = int(px >> 24) * alpha >> 8;
    for (int c = 0; c < 4; ++c) {
      const int sv = int((px >> (8 * c)) & 0xff) * alpha >> 8, dv = int((dst[i] >> (8 * c)) & 0xff);
      const int x = dv * (255 - sa) + 128;
      out |= std::uint32_t(std::min(255, sv + ((x + (x >> 8)) >> 8))) << (8 * c);
    }
    dst[i] = out;
  }
}

#ifdef BK_AVX2
// Runs of four two at a time, where the processor has the wide registers: the same sums
// as the loop of one run at a time below (each 128-bit half does one run), so the same
// pixels to the bit. Laid over `dst` when given, else written to `out`. Returns the runs
// done, an even number.
__attribute__((target("avx2"))) int fourRunsWide(const std::int16_t* src, int runs, std::uint32_t* out,
                                                 std::uint32_t* dst, int alpha) {
  const __m256i zero = _mm256_setzero_si256(), round = _mm256_set1_epi32(1 << 13);
  const __m256i full = _mm256_set1_epi16(255), half = _mm256_set1_epi16(128);
  const __m256i a = _mm256_set1_epi16(std::int16_t(alpha));
  __m256i w[4];
  for (int m = 0; m < 4; ++m)
    w[m] = _mm256_set1_epi32(int((unsigned(kFourWeights[m]) << 16) | unsigned(kOne - kFourWeights[m])));
  int j = 0;
  for (; j + 2 <= runs; j += 2, src += 8) {
    const __m256i both =
        _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src))),
                                _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4)), 1);
    if (dst && _mm256_testz_si256(both, both)) continue;
    const __m256i pr = _mm256_unpacklo_epi16(both, _mm256_srli_si256(both, 8));
    __m256i px[4];
    for (int m = 0; m < 4; ++m) px[m] = _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(pr, w[m]), round), 14);
    const __m256i s = _mm256_packus_epi16(_mm256_packs_epi32(px[0], px[1]), _mm256_packs_epi32(px[2], px[3]));
    if (!dst) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * j), s);
      continue;
    }
    __m256i* at = reinterpret_cast<__m256i*>(dst + 4 * j);
    const __m256i d = _mm256_loadu_si256(at);
    __m256i slo = _mm256_unpacklo_epi8(s, zero), shi = _mm256_unpackhi_epi8(s, zero);
    if (alpha < 256) {
      slo = _mm256_srli_epi16(_mm256_mullo_epi16(slo, a), 8);
      shi = _mm256_srli_epi16(_mm256_mullo_epi16(shi, a), 8);
    }
    const __m256i alo = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(slo, 0xff), 0xff);
    const __m256i ahi = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(shi, 0xff), 0xff);
    // x / 255 rounded, as over4 takes it.
    __m256i dlo = _mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero), _mm256_sub_epi16(full, alo));
    __m256i dhi = _mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero), _mm256_sub_epi16(full, ahi));
    dlo = _mm256_add_epi16(dlo, half);
    dhi = _mm256_add_epi16(dhi, half);
    dlo = _mm256_srli_epi16(_mm256_add_epi16(dlo, _mm256_srli_epi16(dlo, 8)), 8);
    dhi = _mm256_srli_epi16(_mm256_add_epi16(dhi, _mm256_srli_epi16(dhi, 8)), 8);
    _mm256_storeu_si256(at, _mm256_packus_epi16(_mm256_add_epi16(slo, dlo), _mm256_add_epi16(shi, dhi)));
  }
  return j;
}
#endif

// Where the runs of four go: with `dst`, laid over its pixels at `alpha` (0..256) rather
// than written to the row, so the light is never stored twice; runs from two clear source
// pixels are left out.
struct Lay {
  std::uint32_t* dst = nullptr;
  int alpha = 256;
};

// One device row from a blended source row: each pixel the weighted pair of its taps.
void blendColumns(const std::int16_t* mid, const Tap* tap, int count, std::uint32_t* out, const Fours& four,
                  Lay lay = {}) {
  int i = 0;
#ifdef __SSE2__
  const __m128i round = _mm_set1_epi32(1 << 13);
  __m128i pair = _mm_setzero_si128();
  int first = -1, second = -1;
  auto at = [&](const Tap& t) {
    // Magnified, several pixels in a row fall between the same two.
    if (t.first != first || t.second != second) {
      first = t.first, second = t.second;
      pair = _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(mid + 4 * first)),
                                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(mid + 4 * second)));
    }
    return _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(pair, _mm_set1_epi32(t.weights)), round), 14);
  };
  auto general = [&](int to) {
    for (; i + 4 <= to; i += 4) {
      const __m128i p0 = at(tap[i]), p1 = at(tap[i + 1]), p2 = at(tap[i + 2]), p3 = at(tap[i + 3]);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                       _mm_packus_epi16(_mm_packs_epi32(p0, p1), _mm_packs_epi32(p2, p3)));
    }
    for (; i < to; ++i) {
      const __m128i p = at(tap[i]);
      out[i] = std::uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(p, p), p)));
    }
  };
  if (four.blocks > 0) {
    general(four.from);
    __m128i w[4];
    for (int m = 0; m < 4; ++m)
      w[m] = _mm_set1_epi32(int((unsigned(kFourWeights[m]) << 16) | unsigned(kOne - kFourWeights[m])));
    const std::int16_t* src = mid + 4 * four.first;
    int j = 0;
#ifdef BK_AVX2
    if (hasAvx2()) {
      j = fourRunsWide(src, four.blocks, out + i, lay.dst ? lay.dst + i : nullptr, lay.alpha);
      i += 4 * j, src += 4 * j;
    }
#endif
    for (; j < four.blocks; ++j, i += 4, src += 4) {
      // Both source pixels in one load, their channels interleaved.
      const __m128i both = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
      if (lay.dst && _mm_movemask_epi8(_mm_cmpeq_epi16(both, _mm_setzero_si128())) == 0xffff) continue;
      const __m128i pr = _mm_unpacklo_epi16(both, _mm_srli_si128(both, 8));
      auto px = [&](int m) { return _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(pr, w[m]), round), 14); };
      const __m128i run = _mm_packus_epi16(_mm_packs_epi32(px(0), px(1)), _mm_packs_epi32(px(2), px(3)));
      if (lay.dst)
        over4(run, lay.dst + i, lay.alpha);
      else
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), run);
    }
  }
  general(count);
#endif
  for (; i < count; ++i) {
    const Tap& t = tap[i];
    std::uint32_t px = 0;
    for (int c = 0; c < 4; ++c) {
      const int v = (mid[4 * t.first + c] * (kOne - t.weight) + mid[4 * t.second + c] * t.weight + (1 << 13)) >> 14;
      px |= std::uint32_t(std::clamp(v, 0, 255)) << (8 * c);
    }
    out[i] = px;
  }
}

}  // namespace

namespace {

// The device pixels [first, second) whose taps both fall in the longest clear run of a
// blended row `mid` (`n` pixels): they come out clear. Empty when the run is short.
std::pair<int, int> clearSpan(const std::int16_t* mid, int n, const std::vector<Tap>& across) {
  int best = 0, bestFrom = 0;
  for (int x = 0; x < n;) {
    const auto clear = [&](int at) {
      return mid[4 * at] == 0 && mid[4 * at + 1] == 0 && mid[4 * at + 2] == 0 && mid[4 * at + 3] == 0;
    };
    if (!clear(x)) {
      ++x;
      continue;
    }
    int end = x;
    while (end < n && clear(end)) ++end;
    if (end - x > best) best = end - x, bestFrom = x;
    x = end;
  }
  if (best < 2) return {0, 0};
  const int z0 = bestFrom, z1 = bestFrom + best - 1;
  const auto from = std::partition_point(across.begin(), across.end(), [&](const Tap& t) { return t.first < z0; });
  const auto to = std::partition_point(from, across.end(), [&](const Tap& t) { return t.second <= z1; });
  if (to - from < 16) return {0, 0};
  return {int(from - across.begin()), int(to - across.begin())};
}

// Scales each row r of `target` up into where(r), then calls done(r, pixels, laid); for a
// row with nothing in it, done(r, nullptr, {}) alone. With lay(r) giving a frame's row,
// the pixels [laid.first, laid.second) were laid over it already, not written to where(r).
template <class Where, class LayRow, class Done>
void upscaleRows(const QImage& source, QPointF origin, double sx, double sy, const QRect& target, Where where,
                 LayRow lay, Done done) {
  if (source.isNull() || target.isEmpty()) return;
  const QImage src = source.format() == QImage::Format_ARGB32_Premultiplied
                         ? source
                         : source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  std::vector<Tap> across = taps(target.x(), target.width(), origin.x(), sx, src.width());
  const std::vector<Tap> down = taps(target.y(), target.height(), origin.y(), sy, src.height());
  int from = src.width(), to = 0;
  for (const Tap& t : across) from = std::min(from, t.first), to = std::max(to, t.second + 1);
  for (Tap& t : across) t.first -= from, t.second -= from;
  const Fours four = fours(across);
  std::vector<std::int16_t> mid(size_t(4 * (to - from)));
  std::pair<int, int> skip(0, 0);
  // Rows with nothing in them (soft light leaves many) give rows with nothing in them.
  std::vector<bool> clear(size_t(src.height()));
  for (int y = 0; y < src.height(); ++y) {
    const auto* p = reinterpret_cast<const std::uint32_t*>(src.constScanLine(y));
    clear[size_t(y)] = std::all_of(p + from, p + to, [](std::uint32_t v) { return v == 0; });
  }
  for (int r = 0; r < target.height(); ++r) {
    const Tap& t = down[size_t(r)];
    if (clear[size_t(t.first)] && clear[size_t(t.second)]) {
      done(r, nullptr, std::pair<int, int>());
      continue;
    }
    const auto* a = reinterpret_cast<const std::uint32_t*>(src.constScanLine(t.first));
    const auto* b = reinterpret_cast<const std::uint32_t*>(src.constScanLine(t.second));
    std::uint32_t* out = where(r);
    const Lay laid = lay(r);
    // Rows sharing their source rows and weight (most of them, magnified) share the blend.
    if (r == 0 || t.first != down[size_t(r - 1)].first || t.second != down[size_t(r - 1)].second ||
        t.weight != down[size_t(r - 1)].weight) {
      blendRows(a, b, from, to, t.weight, mid.data());
      // Laid over a frame, a long clear middle (a hollow shadow's) is not worked out pixel by
      // pixel: it would lay nothing. (The four-pixel path skips clear pairs itself.)
      skip = laid.dst && four.blocks == 0 ? clearSpan(mid.data(), to - from, across) : std::pair(0, 0);
    }
    if (skip.second > skip.first) {
      blendColumns(mid.data(), across.data(), skip.first, out, four, laid);
      std::fill(out + skip.first, out + skip.second, 0u);
      blendColumns(mid.data(), across.data() + skip.second, target.width() - skip.second, out + skip.second, four,
                   laid);
    } else {
      blendColumns(mid.data(), across.data(), target.width(), out, four, laid);
    }
#ifdef __SSE2__
    const bool fused = laid.dst && four.blocks > 0;
#else
    const bool fused = false;
#endif
    done(r, out, fused ? std::pair(four.from, four.from + 4 * four.blocks) : std::pair<int, int>());
  }
}

}  // namespace

void smoothUpscale(const QImage& source, QPointF origin, double sx, double sy, const QRect& target, QImage& out) {
  upscaleRows(
      source, origin, sx, sy, target, [&](int r) { return reinterpret_cast<std::uint32_t*>(out.scanLine(r)); },
      [](int) { return Lay(); },
      [&](int r, const std::uint32_t* pixels, std::pair<int, int>) {
        if (!pixels) std::fill_n(reinterpret_cast<std::uint32_t*>(out.scanLine(r)), target.width(), 0u);
      });
}

void smoothUpscaleOver(const QImage& source, QPointF origin, double sx, double sy, const QRect& target, QImage& device,
                       double opacity) {
  const int alpha = int(std::lround(std::clamp(opacity, 0.0, 1.0) * 256));
  if (alpha == 0) return;
  std::vector<std::uint32_t> line(size_t(std::max(0, target.width())));
  // Written through the constant row: the painter drawing on `device` holds it, and a
  // detaching copy would leave its frame behind.
  const auto row = [&](int r) {
    return const_cast<std::uint32_t*>(reinterpret_cast<const std::uint32_t*>(device.constScanLine(target.y() + r))) +
           target.x();
  };
  upscaleRows(
      source, origin, sx, sy, target, [&](int) { return line.data(); },
      [&](int r) {
        return Lay{row(r), alpha};
      },
      [&](int r, const std::uint32_t* pixels, std::pair<int, int> laid) {
        if (!pixels) return;
        const bool fused = laid.first < laid.second;
        over(pixels, row(r), fused ? laid.first : target.width(), alpha);
        if (fused) over(pixels + laid.second, row(r) + laid.second, target.width() - laid.second, alpha);
      });
}

}  // namespace bk
