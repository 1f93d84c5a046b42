#include "runtime/Timer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/Clock.h"

namespace bk {
namespace {
// Far-off fire times are reached in steps of at most a day, so the run loop never
// waits longer than its timer can count.
constexpr double kLongestWait = 86400;
// Fire times computed in floating point may land a hair after the run loop's due time.
constexpr double kEarly = 1e-6;
}  // namespace

std::shared_ptr<Timer> Timer::make(double interval, bool repeats, Action action) {
  return std::shared_ptr<Timer>(new Timer(interval, repeats, std::move(action)));
}

Timer::Timer(double interval, bool repeats, Action action)
    : interval_(std::isfinite(interval) && interval > 0.0001 ? interval : 0.0001),
      repeats_(repeats),
      action_(std::move(action)),
      fireTime_(Clock::media() + interval_) {}

Timer::~Timer() {
  if (task_) RunLoop::cancel(task_);
}

double Timer::distantFuture() { return std::numeric_limits<double>::infinity(); }

void Timer::setFireTime(double mediaTime) {
  fireTime_ = mediaTime;
  arm();
}

void Timer::invalidate() {
  valid_ = false;
  action_ = nullptr;
  if (task_) RunLoop::cancel(task_);
  task_ = 0;
}

void Timer::schedule() {
  if (scheduled_ || !valid_) return;
  scheduled_ = true;
  arm();
}

void Timer::arm() {
  if (task_) RunLoop::cancel(task_);
  task_ = 0;
  if (!scheduled_ || !valid_ || fireTime_ >= distantFuture()) return;
  const double wait = std::clamp(fireTime_ - Clock::media(), 0.0, kLongestWait);
  std::weak_ptr<Timer> weak = weak_from_this();
  task_ = RunLoop::after(
      wait,
      [weak] {
        if (auto self = weak.lock()) {
          self->task_ = 0;
          self->wake();
        }
      },
      tolerance_);
}

void Timer::wake() {
  if (!valid_) return;
  const double now = Clock::media();
  if (now < fireTime_ - kEarly) {
    arm();
    return;
  }
  auto keep = shared_from_this();  // the action may drop its owner's reference
  if (repeats_) {
    // Missed firings are not replayed: the next one is the first interval step ahead.
    const double steps = std::floor((now - fireTime_) / interval_) + 1;
    fireTime_ += steps * interval_;
    arm();
  }
  auto action = action_;  // the action may invalidate the timer
  if (action) action(*this);
  if (!repeats_) invalidate();
}

}  // namespace bk
