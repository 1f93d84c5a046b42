#pragma once
#include <cstddef>
#include <cstdint>

namespace bk {

// Every random draw of the application comes from one generator, seeded from the system
// when first used. Tests seed it before each test, so a test draws the same numbers
// whatever ran before it. Safe to call from any thread.
void seedRandom(std::uint64_t seed);

// A number drawn evenly from [lo, hi): the decorations' scatter and jitter.
double uniform(double lo = 0, double hi = 1);
// An index drawn evenly from [0, n); 0 when n is 0.
std::size_t randomIndex(std::size_t n);
// 32 random bits, to seed a generator of one's own.
std::uint32_t randomBits();

}  // namespace bk
