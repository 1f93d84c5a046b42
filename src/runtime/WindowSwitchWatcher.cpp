/*
 * Takes panels through a workspace switch in three stages: hidden, waiting for calm, faded back.
 * spaceChanged() notes the time and starts a 0.1 s timer, whose check() moves the stages on and
 * stops the timer at the end.
 */
#include "runtime/WindowSwitchWatcher.h"

#include "platform/Clock.h"
#include "platform/Events.h"
#include "runtime/DecorationPanel.h"
#include "runtime/Quiet.h"

namespace bk {

WindowSwitchWatcher& WindowSwitchWatcher::shared() {
  static WindowSwitchWatcher* w = new WindowSwitchWatcher();  // lives for the process
  return *w;
}

void WindowSwitchWatcher::start() {
  if (watching_) return;
  watching_ = true;
  observer_ = Events::shared().workspaceChanged.connect([this](int) { spaceChanged(); });
}

void WindowSwitchWatcher::spaceChanged() {
  spaceChangedAt_ = Clock::now();
  if (!timer_) {
    timer_ = Timer::make(0.1, true, [this](Timer&) { check(); });
    Quiet::add(timer_);
  }
  check();
}

// Often runs inside the timer's own action; Timer::wake() holds a reference and a copy of the
// action meanwhile.
void WindowSwitchWatcher::stopTimer() {
  if (timer_) timer_->invalidate();
  timer_.reset();
}

void WindowSwitchWatcher::check() {
  std::vector<std::shared_ptr<DecorationPanel>> panels;
  for (auto& p : DecorationPanel::all())
    if (p->followsWindows && p->isVisible()) panels.push_back(std::move(p));
  if (panels.empty() && !busy_) {
    stopTimer();
    return;
  }
  const Date now = Clock::now();
  if (now - spaceChangedAt_ < 0.6) {
    calmSince_.reset();
    for (auto& p : panels)
      if (!busy_ || p->alpha() > 0) p->setAlpha(0);
    busy_ = true;
    return;
  }
  if (!busy_) {
    stopTimer();
    return;
  }
  // After a change at 0 s, calm is noted at about 0.6 s and the fade starts at about 1.0 s;
  // another change clears it.
  if (!calmSince_) calmSince_ = now;
  if (now - *calmSince_ > 0.35) {
    busy_ = false;
    calmSince_.reset();
    stopTimer();
    for (auto& p : panels) {
      p->steppedOut = false;
      p->animateAlpha(1, 0.3, Panel::Timing::standard);
    }
  }
}

}  // namespace bk
