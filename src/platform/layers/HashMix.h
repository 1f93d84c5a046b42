#pragma once
#include <cstdint>
#include <cstring>

namespace bk {

// Folds `v` into the key `h` of a kept bitmap.
inline std::uint64_t hashMix(std::uint64_t h, std::uint64_t v) {
  h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
  return h;
}
inline std::uint64_t hashMix(std::uint64_t h, double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return hashMix(h, bits);
}

}  // namespace bk
