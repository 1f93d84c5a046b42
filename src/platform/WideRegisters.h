#pragma once
// Loops written twice, eight pixels at a time where the processor has wide (AVX2)
// registers and four or one elsewhere, ask here which to take.
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define BK_AVX2 1
#endif

namespace bk {

#ifdef BK_AVX2
inline bool hasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif

}  // namespace bk
