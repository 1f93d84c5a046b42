#include "platform/x11/Cover.h"

#include <algorithm>
#include <array>
#include <bit>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "platform/DrawnRegion.h"
#include "platform/WideRegisters.h"

namespace bk::x11 {

namespace {

// floor(c * 255 / a) for a colour channel c of a premultiplied pixel of alpha a, exactly,
// by multiplying: (c * inverse[a]) >> 24.
const std::uint32_t* unpremultiplyTable() {
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (int a = 1; a < 256; ++a) t[a] = static_cast<std::uint32_t>((255ull << 24) / a + 1);
    return t;
  }();
  return table.data();
}

static_assert(Cover::kSolid == 128, "shown is the alpha's top bit");

// Pixels [x, w) of up to 64 as shown, one at a time; bit x of `shown` set for each shown one.
void showPixels(const QRgb* s, QRgb* o, int x, int w, std::uint64_t* shown) {
  const std::uint32_t* inverse = unpremultiplyTable();
  for (; x < w; ++x) {
    const QRgb p = s[x];
    const int a = qAlpha(p);
    if (a == 255) {
      o[x] = p;
    } else if (a < Cover::kSolid) {
      o[x] = 0;
      continue;
    } else {
      const std::uint64_t inv = inverse[a];
      auto channel = [&](int c) { return std::min<std::uint32_t>(255, std::uint32_t((c * inv) >> 24)); };
      o[x] = qRgb(channel(qRed(p)), channel(qGreen(p)), channel(qBlue(p)));
    }
    *shown |= 1ull << x;
  }
}

#ifdef __SSE2__
// Four at a time from `x` while four remain, c * 255 / a as c * (255 / a), one division for
// the three channels. In single floats the product lies within 1/30000 of the quotient, and
// a quotient that is not whole lies at least 1/254 below the next whole number: a nudge of
// 1/1024 up rounds down to the same whole number. Returns where it stopped.
int showFours(const QRgb* s, QRgb* o, int x, int w, std::uint64_t* shown) {
  const __m128i minusOne = _mm_set1_epi32(-1), byte = _mm_set1_epi32(0xff), opaque = _mm_set1_epi32(int(0xff000000));
  const __m128 full = _mm_set1_ps(255), nudge = _mm_set1_ps(1.0f / 1024);
  for (; x + 4 <= w; x += 4) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x));
    const __m128i partial = _mm_cmplt_epi32(_mm_srai_epi32(v, 24), minusOne);  // from kSolid to 254
    __m128i out = _mm_and_si128(v, _mm_srai_epi32(v, 31));
    if (_mm_movemask_ps(_mm_castsi128_ps(partial))) {
      const __m128 perLevel = _mm_div_ps(full, _mm_cvtepi32_ps(_mm_srli_epi32(v, 24)));
      auto channel = [&](int shift) {
        const __m128 c = _mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(v, shift), byte));
        const __m128i q = _mm_min_epi16(_mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(c, perLevel), nudge)), byte);
        return _mm_slli_epi32(q, shift);
      };
      const __m128i plain = _mm_or_si128(_mm_or_si128(channel(16), channel(8)), _mm_or_si128(channel(0), opaque));
      out = _mm_or_si128(_mm_andnot_si128(partial, out), _mm_and_si128(partial, plain));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o + x), out);
    *shown |= std::uint64_t(_mm_movemask_ps(_mm_castsi128_ps(v))) << x;
  }
  return x;
}
#endif

#ifdef BK_AVX2
// The same eight at a time from `x` (a multiple of eight).
__attribute__((target("avx2"))) int showEights(const QRgb* s, QRgb* o, int x, int w, std::uint64_t* shown) {
  const __m256i minusOne = _mm256_set1_epi32(-1), byte = _mm256_set1_epi32(0xff),
                opaque = _mm256_set1_epi32(int(0xff000000));
  const __m256 full = _mm256_set1_ps(255), nudge = _mm256_set1_ps(1.0f / 1024);
  for (; x + 8 <= w; x += 8) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + x));
    const __m256i partial = _mm256_cmpgt_epi32(minusOne, _mm256_srai_epi32(v, 24));  // from kSolid to 254
    __m256i out = _mm256_and_si256(v, _mm256_srai_epi32(v, 31));
    if (!_mm256_testz_si256(partial, partial)) {
      const __m256 perLevel = _mm256_div_ps(full, _mm256_cvtepi32_ps(_mm256_srli_epi32(v, 24)));
      const __m256 r = _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(v, 16), byte));
      const __m256 g = _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(v, 8), byte));
      const __m256 b = _mm256_cvtepi32_ps(_mm256_and_si256(v, byte));
      const __m256i qr = _mm256_min_epi32(_mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(r, perLevel), nudge)), byte);
      const __m256i qg = _mm256_min_epi32(_mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(g, perLevel), nudge)), byte);
      const __m256i qb = _mm256_min_epi32(_mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(b, perLevel), nudge)), byte);
      const __m256i plain = _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(qr, 16), _mm256_slli_epi32(qg, 8)),
                                            _mm256_or_si256(qb, opaque));
      out = _mm256_blendv_epi8(out, plain, partial);
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + x), out);
    *shown |= std::uint64_t(_mm256_movemask_ps(_mm256_castsi256_ps(v))) << x;
  }
  return x;
}
#endif

// The runs of set bits of a word whose lowest bit is pixel `at`, handed to `runs`.
void addRuns(RunMerger& runs, std::uint64_t bits, int at) {
  while (bits) {
    const int from = std::countr_zero(bits);
    const int length = std::countr_one(bits >> from);
    runs.add(at + from, length);
    bits = from + length >= 64 ? 0 : bits & (~0ull << (from + length));
  }
}

}  // namespace

std::uint64_t Cover::read(int y, int x, int n) const {
  const std::uint64_t* row = bits_.data() + std::size_t(y) * words_;
  const int w = x >> 6, o = x & 63;
  std::uint64_t v = row[w] >> o;
  if (o && o + n > 64) v |= row[w + 1] << (64 - o);
  return n == 64 ? v : v & ((1ull << n) - 1);
}

void Cover::write(int y, int x, int n, std::uint64_t v) {
  std::uint64_t* row = bits_.data() + std::size_t(y) * words_;
  const std::uint64_t mask = n == 64 ? ~0ull : (1ull << n) - 1;
  v &= mask;
  const int w = x >> 6, o = x & 63;
  row[w] = (row[w] & ~(mask << o)) | (v << o);
  if (o && o + n > 64) row[w + 1] = (row[w + 1] & ~(mask >> (64 - o))) | (v >> (64 - o));
}

void Cover::resize(QSize size) {
  if (size == size_) return;
  Cover was = std::move(*this);
  size_ = size;
  words_ = (std::max(0, size.width()) + 63) / 64;
  bits_.assign(std::size_t(words_) * std::max(0, size.height()), 0);
  const int w = std::min(size.width(), was.size_.width()), h = std::min(size.height(), was.size_.height());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; x += 64) write(y, x, std::min(64, w - x), was.read(y, x, std::min(64, w - x)));
}

void Cover::show(const QImage& source, const QRect& area, QImage& out, QPoint at, Changes& changes) {
  RunMerger grown(changes.grown), shrunk(changes.shrunk);
  const QRect within = QRect(at, area.size()) & QRect(QPoint(0, 0), size_);
  const int w = within.width();
  const int dx = within.x() - at.x(), dy = within.y() - at.y();
  std::uint8_t* const outBits = out.bits();  // once: `out` may be `source`
  const qsizetype outStride = out.bytesPerLine();
  // Each row goes 64 pixels at a time: written first, what shows of them gathered as bits,
  // then compared with the cover, which with the cut is touched only where that changed.
#ifdef BK_AVX2
  const bool avx2 = hasAvx2();
#endif
  for (int row = 0; row < within.height(); ++row) {
    const int y = within.y() + row;
    const auto* s = reinterpret_cast<const QRgb*>(source.constScanLine(area.y() + dy + row)) + area.x() + dx;
    auto* o = reinterpret_cast<QRgb*>(outBits + (dy + row) * outStride) + dx;
    for (int from = 0; from < w; from += 64) {
      const int n = std::min(64, w - from);
      std::uint64_t now = 0;
      int k = 0;
#ifdef BK_AVX2
      if (avx2) k = showEights(s + from, o + from, k, n, &now);
#endif
#ifdef __SSE2__
      k = showFours(s + from, o + from, k, n, &now);
#endif
      showPixels(s + from, o + from, k, n, &now);
      const int x = within.x() + from;
      const std::uint64_t changed = read(y, x, n) ^ now;
      if (!changed) continue;
      write(y, x, n, now);
      addRuns(grown, changed & now, x);
      addRuns(shrunk, changed & ~now, x);
    }
    grown.endRow(y);
    shrunk.endRow(y);
  }
}

std::vector<QRect> Cover::rects() const {
  std::vector<QRect> out;
  std::size_t band = 0;  // where the band being grown starts in `out`
  for (int y = 0; y < size_.height(); ++y) {
    const std::uint64_t* row = bits_.data() + std::size_t(y) * words_;
    if (y > 0 && std::equal(row, row + words_, row - words_)) {
      for (std::size_t i = band; i < out.size(); ++i) out[i].setHeight(out[i].height() + 1);
      continue;
    }
    band = out.size();
    for (int w = 0; w < words_; ++w) {
      std::uint64_t bits = row[w];
      while (bits) {
        const int from = std::countr_zero(bits);
        const int length = std::countr_one(bits >> from);
        const int x = w * 64 + from;
        if (out.size() > band && out.back().right() + 1 == x)
          out.back().setWidth(out.back().width() + length);
        else
          out.emplace_back(x, y, length, 1);
        bits = from + length >= 64 ? 0 : bits & (~0ull << (from + length));
      }
    }
  }
  return out;
}

}  // namespace bk::x11
