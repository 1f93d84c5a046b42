#include "platform/layers/BlendOver.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/WideRegisters.h"

namespace bk {
namespace {

void overRow(std::uint32_t* d, const std::uint32_t* s, int n, int alpha) {
  for (int i = 0; i < n; ++i) overPixel(d[i], s[i], alpha);
}

// The source at `alpha` (0..255) as it lands on cleared pixels.
void fadedRow(std::uint32_t* d, const std::uint32_t* s, int n, int alpha) {
  for (int i = 0; i < n; ++i) d[i] = byteMul(s[i], std::uint32_t(alpha));
}

#ifdef BK_AVX2
__attribute__((target("avx2"))) inline __m256i byteMul8(__m256i x, __m256i a) {
  const __m256i rbMask = _mm256_set1_epi32(0x00ff00ff), half = _mm256_set1_epi16(0x80);
  __m256i ag = _mm256_mullo_epi16(_mm256_srli_epi16(x, 8), a);
  __m256i rb = _mm256_mullo_epi16(_mm256_and_si256(x, rbMask), a);
  rb = _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(rb, _mm256_srli_epi16(rb, 8)), half), 8);
  ag = _mm256_add_epi16(_mm256_add_epi16(ag, _mm256_srli_epi16(ag, 8)), half);
  return _mm256_or_si256(_mm256_andnot_si256(rbMask, ag), rb);
}

// Eight pixels of `s` over `d`; `alpha` as for overPixel().
__attribute__((target("avx2"))) inline __m256i over8(__m256i d, __m256i s, int alpha) {
  if (alpha < 256) s = byteMul8(s, _mm256_set1_epi16(std::int16_t(alpha)));
  // Each pixel's alpha in both of its 16-bit halves.
  const __m256i a = _mm256_srli_epi32(s, 24);
  const __m256i inverse = _mm256_sub_epi16(_mm256_set1_epi16(255), _mm256_or_si256(a, _mm256_slli_epi32(a, 16)));
  return _mm256_add_epi8(s, byteMul8(d, inverse));
}

__attribute__((target("avx2"))) inline __m256i load8(const std::uint32_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// Eight pixels as overPixel() does them, whole ones straight.
__attribute__((target("avx2"))) inline __m256i blend8(__m256i d, __m256i s, int alpha) {
  if (alpha == 256 && _mm256_testc_si256(s, _mm256_set1_epi32(int(0xff000000u)))) return s;
  return over8(d, s, alpha);
}

// Eight at a time. A row's last eight are worked out first, from the row as it was, and
// written last over what the steps of eight laid on them: a row of eight or more needs no
// narrower step.
__attribute__((target("avx2"))) void overRowWide(std::uint32_t* d, const std::uint32_t* s, int n, int alpha) {
  if (n < 8) return overRow(d, s, n, alpha);
  const __m256i lastSource = load8(s + n - 8);
  const bool lastShows = !_mm256_testz_si256(lastSource, lastSource);
  const __m256i last = lastShows ? blend8(load8(d + n - 8), lastSource, alpha) : _mm256_setzero_si256();
  for (int i = 0; i + 8 <= n; i += 8) {
    const __m256i sv = load8(s + i);
    if (_mm256_testz_si256(sv, sv)) continue;
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), blend8(load8(d + i), sv, alpha));
  }
  if (lastShows) _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + n - 8), last);
}

__attribute__((target("avx2"))) void fadedRowWide(std::uint32_t* d, const std::uint32_t* s, int n, int alpha) {
  const __m256i a = _mm256_set1_epi16(std::int16_t(alpha));
  int i = 0;
  for (; i + 8 <= n; i += 8) _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), byteMul8(load8(s + i), a));
  fadedRow(d + i, s + i, n - i, alpha);
}

#endif

// The painter's strength: whole 256ths (cut, not rounded), as a byte; 256 for whole, and
// 0 for nothing drawn.
int alphaOf(double opacity) {
  const int strength = int(opacity * 256);
  if (strength <= 0) return 0;
  return strength >= 256 ? 256 : (strength * 255) >> 8;
}

}  // namespace

void blendOver(QImage& device, QPoint at, const QImage& source, const QRect& clip, double opacity) {
  const int alpha = alphaOf(opacity);
  if (alpha == 0) return;
  const QRect r = QRect(at, source.size()) & clip & device.rect();
  if (r.isEmpty()) return;
  const int w = r.width();
  // The memory a painter open on `device` draws into: never a copy made for this write.
  uchar* const deviceBits = const_cast<uchar*>(device.constBits());
  const qsizetype deviceLine = device.bytesPerLine(), sourceLine = source.bytesPerLine();
  const uchar* const sourceBits = source.constBits();
  for (int y = r.top(); y <= r.bottom(); ++y) {
    auto* d = reinterpret_cast<std::uint32_t*>(deviceBits + y * deviceLine) + r.left();
    const auto* s =
        reinterpret_cast<const std::uint32_t*>(sourceBits + (y - at.y()) * sourceLine) + (r.left() - at.x());
#ifdef BK_AVX2
    if (hasAvx2()) {
      overRowWide(d, s, w, alpha);
      continue;
    }
#endif
    overRow(d, s, w, alpha);
  }
}

void copyOver(QImage& device, QPoint at, const QImage& source, const QRect& clip, double opacity) {
  const QRect area = clip & device.rect();
  if (area.isEmpty()) return;
  const int alpha = alphaOf(opacity);
  const QRect r = alpha == 0 ? QRect() : QRect(at, source.size()) & area;
  uchar* const deviceBits = const_cast<uchar*>(device.constBits());
  const qsizetype deviceLine = device.bytesPerLine();
  for (int y = area.top(); y <= area.bottom(); ++y) {
    auto* d = reinterpret_cast<std::uint32_t*>(deviceBits + y * deviceLine);
    if (r.isEmpty() || y < r.top() || y > r.bottom()) {
      std::fill(d + area.left(), d + area.right() + 1, 0u);
      continue;
    }
    std::fill(d + area.left(), d + r.left(), 0u);
    const auto* s = reinterpret_cast<const std::uint32_t*>(source.constScanLine(y - at.y())) + (r.left() - at.x());
    if (alpha == 256) {
      std::memcpy(d + r.left(), s, std::size_t(r.width()) * 4);
    } else {
#ifdef BK_AVX2
      if (hasAvx2())
        fadedRowWide(d + r.left(), s, r.width(), alpha);
      else
#endif
        fadedRow(d + r.left(), s, r.width(), alpha);
    }
    std::fill(d + r.right() + 1, d + area.right() + 1, 0u);
  }
}

}  // namespace bk
