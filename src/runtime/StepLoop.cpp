/*
 * Builds a discrete key-frame animation from the step values, writing a key only where the picture
 * changes.
 */
#include "runtime/StepLoop.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/layers/Animation.h"

namespace bk {

std::shared_ptr<KeyframeAnimation> StepLoop::animation(const std::string& keyPath, double glide, double frame) const {
  auto a = KeyframeAnimation::make(keyPath);
  a->calculationMode = CalculationMode::Discrete;
  const size_t n = values.size();
  const double period = double(n) * step;
  std::vector<LayerValue> keys;
  auto key = [&](double t, double v) {
    a->keyTimes.push_back(t / period);
    keys.emplace_back(v);
  };
  // A glide becomes this many short holds, one at least: a glide of 0.1 s at a frame of 0.05 s
  // gives 2, so a move from 0 to 4 shows 2, then 4.
  const int held = glide > 0 ? std::max(1, int(std::lround(glide / frame))) : 1;
  if (glide > 0 && n > 0) key(0, values[n - 1]);
  for (size_t k = 0; k < n; ++k) {
    const double before = values[k == 0 ? n - 1 : k - 1];
    // Without a glide the first step gets its key even when nothing changed, since the loop needs
    // a value at time 0.
    if (values[k] == before && (k > 0 || glide > 0)) continue;
    if (glide <= 0) {
      key(double(k) * step, values[k]);
      continue;
    }
    for (int j = 1; j <= held; ++j) key(double(k) * step + glide * j / held, before + (values[k] - before) * j / held);
  }
  a->values = std::move(keys);
  a->duration = period;
  a->repeatCount = std::numeric_limits<double>::infinity();
  // A begin time other than 0 is not taken as "now": every loop starts at the layer time origin.
  a->beginTime = 1e-3;
  return a;
}

}  // namespace bk
