#pragma once
#include <memory>
#include <string>

namespace bk {

class Animation;
class Layer;

// Ends finite animations on time even when nothing draws them: removes those
// removed on completion, tells their onStop and releases their transaction's
// completion. One run-loop task waits for the earliest end; a change of any
// layer's timing (speed, time offset, begin time) reschedules it.
class AnimationTracker {
 public:
  static void track(const std::shared_ptr<Layer>& layer, const std::string& key,
                    const std::shared_ptr<Animation>& animation);
  static void reschedule();
  // Marks `animation` stopped once: its onStop (when `notify`) and its transaction.
  static void stop(Animation& animation, bool finished, bool notify);
  // Ends the animation under `key` on `layer` that has run its course.
  static void finish(Layer& layer, const std::string& key);
};

}  // namespace bk
