#include "runtime/Quiet.h"

#include <algorithm>

#include "platform/Clock.h"
#include "platform/Notifications.h"

namespace bk {

void Quiet::add(const std::shared_ptr<Timer>& timer) {
  if (!timer) return;
  if (timer->tolerance() == 0 && timer->interval() >= 0.5) timer->setTolerance(0.1 * timer->interval());
  timer->schedule();
  shared().track(timer);
}

Quiet& Quiet::shared() {
  static Quiet* instance = new Quiet();  // lives for the process
  return *instance;
}

void Quiet::track(const std::shared_ptr<Timer>& timer) {
  watch();
  std::erase_if(tracked_, [](const Tracked& t) {
    auto live = t.timer.lock();
    return !live || !live->isValid();
  });
  tracked_.push_back({timer, std::nullopt});
  if (holding_) hold(tracked_.back());
}

void Quiet::hold(Tracked& entry) {
  auto timer = entry.timer.lock();
  if (!timer || !timer->isValid() || entry.due) return;
  entry.due = timer->fireDate();
  timer->setFireDate(Timer::distantFuture());
}

void Quiet::watch() {
  if (watching_) return;
  watching_ = true;
  auto on = [this](const char* name, auto set) {
    observers_.push_back(Notifications::observe(name, [this, set] {
      set();
      update();
    }));
  };
  on(kScreensDidSleep, [this] { screensAsleep_ = true; });
  on(kScreensDidWake, [this] { screensAsleep_ = false; });
  on(kSessionDidResignActive, [this] { sessionAway_ = true; });
  on(kSessionDidBecomeActive, [this] { sessionAway_ = false; });
  on(kScreenIsLocked, [this] { locked_ = true; });
  // Unlocking also ends a screen saver whose stop was never announced.
  on(kScreenIsUnlocked, [this] { locked_ = saver_ = false; });
  on(kScreenSaverDidStart, [this] { saver_ = true; });
  on(kScreenSaverDidStop, [this] { saver_ = false; });
}

void Quiet::update() {
  const bool quiet = screensAsleep_ || sessionAway_ || locked_ || saver_;
  if (quiet) {
    if (holding_) return;
    holding_ = true;
    for (auto& entry : tracked_) hold(entry);
    return;
  }
  if (!holding_) return;
  holding_ = false;
  const Date now = Clock::now();
  for (auto& entry : tracked_) {
    auto timer = entry.timer.lock();
    if (timer && timer->isValid() && entry.due) timer->setFireDate(std::max(*entry.due, now));
    entry.due.reset();
  }
}

}  // namespace bk
