#include "runtime/StepLoop.h"

#include <limits>

#include "platform/layers/Animation.h"

namespace bk {

std::shared_ptr<KeyframeAnimation> StepLoop::animation(const std::string& keyPath, double glide) const {
  auto a = KeyframeAnimation::make(keyPath);
  const size_t n = values.size();
  const double period = double(n) * step;
  std::vector<LayerValue> keys;
  auto key = [&](double t, double v) {
    a->keyTimes.push_back(t / period);
    keys.emplace_back(v);
  };
  if (glide <= 0) {
    a->calculationMode = CalculationMode::Discrete;
    for (size_t k = 0; k < n; ++k)
      if (k == 0 || values[k] != values[k - 1]) key(double(k) * step, values[k]);
  } else if (n > 0) {
    if (values[0] == values[n - 1]) key(0, values[0]);
    for (size_t k = 0; k < n; ++k) {
      const double before = values[k == 0 ? n - 1 : k - 1];
      if (values[k] == before) continue;
      key(double(k) * step, before);
      key(double(k) * step + glide, values[k]);
    }
    key(period, values[n - 1]);
  }
  a->values = std::move(keys);
  a->duration = period;
  a->repeatCount = std::numeric_limits<double>::infinity();
  // A begin time other than 0 is not taken as "now": every loop starts at the layer time origin.
  a->beginTime = 1e-3;
  return a;
}

}  // namespace bk
