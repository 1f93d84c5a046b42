/*
 * Draws from one shared generator, each function holding its lock for the whole draw so that
 * threads take turns.
 */
#include "platform/Random.h"

#include <QRandomGenerator>
#include <mutex>

namespace bk {

namespace {
struct Source {
  std::mutex lock;
  QRandomGenerator generator{QRandomGenerator::system()->generate()};
};

Source& source() {
  static Source s;
  return s;
}
}  // namespace

void seedRandom(std::uint64_t seed) {
  Source& s = source();
  const std::lock_guard hold(s.lock);
  // Folds the high half into the low one: 0x100000002 seeds with 1 ^ 2 = 3.
  s.generator.seed(quint32(seed ^ (seed >> 32)));
}

double uniform(double lo, double hi) {
  Source& s = source();
  const std::lock_guard hold(s.lock);
  return lo + (hi - lo) * s.generator.generateDouble();
}

std::size_t randomIndex(std::size_t n) {
  // Returns before the generator is touched, so an empty range uses up no draw.
  if (n == 0) return 0;
  Source& s = source();
  const std::lock_guard hold(s.lock);
  return std::size_t(s.generator.bounded(quint64(n)));
}

std::uint32_t randomBits() {
  Source& s = source();
  const std::lock_guard hold(s.lock);
  return s.generator.generate();
}

}  // namespace bk
