/*
 * Schedules timers and parks them while the screen is hidden. Workspace signals set four flags,
 * and update() folds them into one holding state, so overlapping reasons such as a lock during
 * display sleep end the hold only when the last one clears. Timers are tracked weakly, so their
 * owners decide how long they live.
 */
#include "runtime/Quiet.h"

#include <algorithm>

#include "platform/Clock.h"
#include "platform/Workspace.h"

namespace bk {

void Quiet::add(const std::shared_ptr<Timer>& timer) {
  if (!timer) return;
  // A tolerance already set is kept; a 1 s timer without one gets 0.1 s.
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
  // A timer added during a hold must be parked here, because update() acts only when the holding
  // state changes.
  if (holding_) hold(tracked_.back());
}

void Quiet::hold(Tracked& entry) {
  auto timer = entry.timer.lock();
  // An entry that already has a due time is skipped, or the distant future would overwrite the
  // real one.
  if (!timer || !timer->isValid() || entry.due) return;
  entry.due = timer->fireTime();
  timer->setFireTime(Timer::distantFuture());
}

void Quiet::watch() {
  if (watching_) return;
  watching_ = true;
  Workspace& ws = Workspace::shared();
  auto on = [this](Signal<>& signal, auto set) {
    observers_.push_back(signal.connect([this, set] {
      set();
      update();
    }));
  };
  on(ws.screensDidSleep, [this] { screensAsleep_ = true; });
  on(ws.screensDidWake, [this] { screensAsleep_ = false; });
  on(ws.sessionDidResignActive, [this] { sessionAway_ = true; });
  on(ws.sessionDidBecomeActive, [this] { sessionAway_ = false; });
  on(ws.screenLocked, [this] { locked_ = true; });
  // Unlocking also ends a screen saver whose stop was never announced.
  on(ws.screenUnlocked, [this] { locked_ = saver_ = false; });
  on(ws.screenSaverStarted, [this] { saver_ = true; });
  on(ws.screenSaverStopped, [this] { saver_ = false; });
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
  const double now = Clock::media();
  for (auto& entry : tracked_) {
    auto timer = entry.timer.lock();
    // Released at 25, a timer due at 10 fires at 25, and one due at 30 still fires at 30.
    if (timer && timer->isValid() && entry.due) timer->setFireTime(std::max(*entry.due, now));
    entry.due.reset();
  }
}

}  // namespace bk
