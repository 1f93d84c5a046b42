#pragma once
#include <functional>
#include <memory>

#include "platform/Date.h"
#include "platform/RunLoop.h"

namespace bk {

// A run-loop timer. It is created unscheduled, with its first fire date one interval
// from now; schedule() puts it on the main run loop. Its owner keeps the only strong
// reference and invalidates it when done; registries hold it weakly.
class Timer : public std::enable_shared_from_this<Timer> {
 public:
  using Action = std::function<void(Timer&)>;

  static std::shared_ptr<Timer> make(double interval, bool repeats, Action action);
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  // A fire date this far ahead never comes: the timer is held.
  static Date distantFuture();

  double interval() const { return interval_; }
  bool repeats() const { return repeats_; }
  double tolerance() const { return tolerance_; }
  void setTolerance(double seconds) { tolerance_ = seconds > 0 ? seconds : 0; }

  Date fireDate() const { return fireDate_; }
  // Moves the next firing; a repeating timer continues every interval from there.
  void setFireDate(Date date);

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
  Date fireDate_;
  bool valid_ = true;
  bool scheduled_ = false;
  RunLoop::TaskId task_ = 0;
};

}  // namespace bk
