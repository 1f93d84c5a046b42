#pragma once
#include <memory>
#include <optional>
#include <vector>

#include "platform/Signal.h"
#include "runtime/Timer.h"

namespace bk {

// The registry of decoration timers. It schedules every timer handed to it and holds
// them all (next firing moved to the distant future) while nobody can see the screen:
// displays asleep, session switched away, screen locked or a screen saver running
// (the desktop's, or the X server's own blanking, DPMS included).
class Quiet {
 public:
  // Gives an unscheduled timer its default tolerance, schedules it and tracks it.
  static void add(const std::shared_ptr<Timer>& timer);

  static Quiet& shared();
  bool holding() const { return holding_; }
  std::size_t trackedCount() const { return tracked_.size(); }

 private:
  struct Tracked {
    std::weak_ptr<Timer> timer;
    std::optional<double> due;  // media time of the firing it had when held
  };
  Quiet() = default;
  void track(const std::shared_ptr<Timer>& timer);
  void watch();
  void update();
  static void hold(Tracked& entry);

  std::vector<Tracked> tracked_;
  bool holding_ = false;
  bool watching_ = false;
  bool screensAsleep_ = false;
  bool sessionAway_ = false;
  bool locked_ = false;
  bool saver_ = false;
  std::vector<Subscription> observers_;
};

}  // namespace bk
