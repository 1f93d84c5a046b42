/*
 * Holds the last reported state of the desktop session in one shared object and turns reports into
 * signals. A report that repeats the stored value stops early; otherwise the value is stored first
 * and the signal sent after, since slots run synchronously and may read it back. The two screen
 * saver sources are merged into one state before that comparison.
 */
#include "platform/Workspace.h"

#include "platform/ProcessState.h"

namespace bk {

Workspace& Workspace::shared() {
  static Workspace w;
  return w;
}

namespace {
// Reported as a desktop that has said nothing, each change announced as any other.
[[maybe_unused]] const bool workspaceReset = ProcessState::onReset([] {
  Workspace& w = Workspace::shared();
  w.reportPower(false, false);
  w.reportScreensAsleep(false);
  w.reportSessionActive(true);
  w.reportLocked(false);
  w.reportScreenSaver(false);
  // Both saver sources have to be cleared: while either is still set the merged state stays on and
  // no stop is sent.
  w.reportServerSaver(false);
  w.reportAppearance(std::nullopt, std::nullopt);
  w.setRevealer({});
});
}  // namespace

void Workspace::reportPower(bool onBattery, bool lowPowerMode) {
  if (onBattery == onBattery_ && lowPowerMode == lowPowerMode_) return;
  onBattery_ = onBattery;
  lowPowerMode_ = lowPowerMode;
  powerChanged.send();
}

void Workspace::reportScreensAsleep(bool asleep) {
  if (asleep == screensAsleep_) return;
  screensAsleep_ = asleep;
  (asleep ? screensDidSleep : screensDidWake).send();
}

void Workspace::reportSessionActive(bool active) {
  if (active == sessionActive_) return;
  sessionActive_ = active;
  (active ? sessionDidBecomeActive : sessionDidResignActive).send();
}

void Workspace::reportLocked(bool locked) {
  if (locked == locked_) return;
  locked_ = locked;
  (locked ? screenLocked : screenUnlocked).send();
}

void Workspace::reportScreenSaver(bool running) {
  sessionSaver_ = running;
  applySaver();
}

void Workspace::reportServerSaver(bool blanked) {
  serverSaver_ = blanked;
  applySaver();
}

// The signals follow the OR of both sources. If the session's saver starts and then the server
// blanks, one start is sent; when the session's ends the state stays on, and the stop comes only
// once the server's ends too.
void Workspace::applySaver() {
  const bool running = sessionSaver_ || serverSaver_;
  if (running == saver_) return;
  saver_ = running;
  (running ? screenSaverStarted : screenSaverStopped).send();
}

void Workspace::reportAppearance(std::optional<bool> reduceMotion, std::optional<bool> darkMode) {
  // An absent value differs from false, so a first report of false still counts as a change.
  if (reduceMotion == reduceMotion_ && darkMode == darkMode_) return;
  reduceMotion_ = reduceMotion;
  darkMode_ = darkMode;
  appearanceChanged.send();
}

}  // namespace bk
