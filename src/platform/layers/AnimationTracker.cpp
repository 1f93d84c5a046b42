/*
 * Keeps one list of running animations and one run-loop task set for the earliest end among them.
 * track() and reschedule() set the task anew; fire() takes out what has ended, finishes it through
 * its layer and sets the next task. Layers and animations are held weakly, so tracking keeps
 * neither alive.
 */
#include "platform/layers/AnimationTracker.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/Clock.h"
#include "platform/RunLoop.h"
#include "platform/layers/Layer.h"
#include "platform/layers/Transaction.h"

namespace bk {

namespace {

struct Tracked {
  std::weak_ptr<Layer> layer;
  std::string key;
  std::weak_ptr<Animation> animation;
};

struct State {
  std::vector<Tracked> entries;
  RunLoop::TaskId task = 0;
  bool scheduled = false;
};

State& state() {
  static State s;
  return s;
}

// Media time at which `layer` reaches its own time `t`; infinite when some
// layer on the way is paused.
double mediaTimeFor(const Layer& layer, double t) {
  // Each step undoes one layer's timing: with speed 2, time offset 0 and begin time 3, a local 4
  // is 5 in the parent.
  for (const Layer* l = &layer; l; l = l->superlayer()) {
    if (l->speed() == 0) return std::numeric_limits<double>::infinity();
    t = (t - l->timeOffset()) / l->speed() + l->beginTime();
  }
  return t;
}

void fire();

void schedule() {
  auto& s = state();
  if (s.scheduled) RunLoop::cancel(s.task);
  s.scheduled = false;
  double next = std::numeric_limits<double>::infinity();
  for (auto& e : s.entries) {
    auto layer = e.layer.lock();
    auto a = e.animation.lock();
    if (!layer || !a) {
      // A dead entry makes the task due at once, so that fire() drops it.
      next = Clock::media();
      break;
    }
    const double end = mediaTimeFor(*layer, a->beginTime + a->activeDuration());
    next = std::min(next, end);
  }
  if (!std::isfinite(next)) return;
  s.scheduled = true;
  s.task = RunLoop::after(std::max(0.0, next - Clock::media()), fire);
}

void fire() {
  auto& s = state();
  s.scheduled = false;
  const double now = Clock::media();
  std::vector<Tracked> due;
  auto it = std::remove_if(s.entries.begin(), s.entries.end(), [&](Tracked& e) {
    auto layer = e.layer.lock();
    auto a = e.animation.lock();
    if (!layer || !a) return true;
    // The added nanosecond lets an end that rounding leaves just ahead count as reached.
    if (a->hasEnded(layer->convertTime(now, nullptr) + 1e-9)) {
      due.push_back(e);
      return true;
    }
    return false;
  });
  s.entries.erase(it, s.entries.end());
  // Runs after the erase, on a separate list, because finishing can run code that calls track()
  // and changes the entries.
  for (auto& e : due)
    if (auto layer = e.layer.lock()) AnimationTracker::finish(*layer, e.key);
  schedule();
}

}  // namespace

void AnimationTracker::track(const std::shared_ptr<Layer>& layer, const std::string& key,
                             const std::shared_ptr<Animation>& animation) {
  state().entries.push_back({layer, key, animation});
  schedule();
}

void AnimationTracker::reschedule() {
  if (!state().entries.empty()) schedule();
}

void AnimationTracker::finish(Layer& layer, const std::string& key) { layer.endAnimation(key, true); }

void AnimationTracker::stop(Animation& a, bool finished, bool notify) {
  if (a.stopped_) return;
  // Set before the callback, so a nested stop() returns early. The transaction is released even
  // without notify.
  a.stopped_ = true;
  if (notify && a.onStop) a.onStop(finished);
  if (auto g = std::move(a.group_)) g->animationEnded();
}

}  // namespace bk
