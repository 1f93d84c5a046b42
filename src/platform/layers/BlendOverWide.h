#pragma once
// Eight premultiplied pixels at a time in wide (AVX2) registers, to the bit as byteMul()
// and overPixel() do one.
#include <cstdint>

#include "platform/WideRegisters.h"

namespace bk {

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
#endif

}  // namespace bk
