#pragma once
#include <functional>
#include <memory>

#include "platform/RunLoop.h"

namespace bk {

// A run-loop timer. It is created unscheduled, with its first firing one interval from
// now; schedule() puts it on the main run loop. Fire times are monotonic media time
// (Clock::media()), so a step of the wall clock never delays or hurries a timer. Its
// owner keeps the only strong reference and invalidates it when done; registries hold
// it weakly.
class Timer : public std::enable_shared_from_this<Timer> {
 public:
  using Action = std::function<void(Timer&)>;

  static std::shared_ptr<Timer> make(double interval, bool repeats, Action action);
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  // A fire time this far ahead never comes: the timer is held.
  static double distantFuture();

  double interval() const { return interval_; }
  bool repeats() const { return repeats_; }
  // How much later it may fire to share a wake with other work already due then.
  double tolerance() const { return tolerance_; }
  void setTolerance(double seconds) { tolerance_ = seconds > 0 ? seconds : 0; }

  // The next firing, in media time.
  double fireTime() const { return fireTime_; }
  // Moves the next firing; a repeating timer continues every interval from there.
  void setFireTime(double mediaTime);

  bool isValid() const { return valid_; }
  void invalidate();

  bool isScheduled() const { return scheduled_; }
  void schedule();

 private:
  Timer(double interval, bool repeats, Action action);
  void arm();
  void wake();

  double interval_;
  bool repeats_;
  Action action_;
  double tolerance_ = 0;
  double fireTime_;
  bool valid_ = true;
  bool scheduled_ = false;
  RunLoop::TaskId task_ = 0;
};

}  // namespace bk
