#pragma once
#include <memory>
#include <string>
#include <vector>

namespace bk {

class KeyframeAnimation;

// A loop of values, each held for one step, that a panel plays by itself as an endless
// key-frame animation. A step repaints only when its value differs from the one before,
// and every loop counts its steps from the same time origin, so the steps of all loops
// made on one step length fall on the same frames.
struct StepLoop {
  double step = 0.05;  // seconds
  std::vector<double> values;

  // The loop as an endless animation of `keyPath`: each step jumps to its value, or glides
  // to it over `glide` seconds, held at the value it reaches at each `frame` of the panel's
  // drawing: a linear glide, drawn by frames falling anywhere between its keys, would draw
  // every step three times instead of twice.
  std::shared_ptr<KeyframeAnimation> animation(const std::string& keyPath, double glide = 0,
                                               double frame = 1.0 / 20) const;
};

}  // namespace bk
