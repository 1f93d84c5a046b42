#pragma once
#include <QString>
#include <functional>
#include <optional>

#include "platform/Signal.h"

namespace bk {

// The desktop session as the decorations care about it: power, whether anyone can see
// the screen, and the desktop's motion and colour preferences.
//
//   Workspace& ws = Workspace::shared();
//   bool saving = ws.lowPowerMode() || ws.onBattery();
//   auto a = ws.powerChanged.connect([] { ... });
//   auto b = ws.screenLocked.connect([] { ... });
//
// Backends (DBus services on Linux, test code) report what they see through the
// `report...` calls; a service missing on the machine reports nothing, so its
// signals never fire and its readings keep their defaults.
class Workspace {
 public:
  bool onBattery() const { return onBattery_; }
  bool lowPowerMode() const { return lowPowerMode_; }  // power-saver profile
  Signal<> powerChanged;

  bool screensAsleep() const { return screensAsleep_; }
  bool sessionActive() const { return sessionActive_; }
  bool locked() const { return locked_; }
  bool screenSaverRunning() const { return saver_; }
  Signal<> screensDidSleep, screensDidWake;
  Signal<> sessionDidResignActive, sessionDidBecomeActive;
  Signal<> screenLocked, screenUnlocked;
  Signal<> screenSaverStarted, screenSaverStopped;

  // Absent while the desktop has not said.
  std::optional<bool> reduceMotion() const { return reduceMotion_; }
  std::optional<bool> darkMode() const { return darkMode_; }
  Signal<> appearanceChanged;

  // Each fires its signal only on a change.
  void reportPower(bool onBattery, bool lowPowerMode);
  void reportScreensAsleep(bool asleep);
  void reportSessionActive(bool active);
  void reportLocked(bool locked);
  // A screen saver runs while the desktop's (over DBus) or the X server's own (its
  // blanking, DPMS included) says so.
  void reportScreenSaver(bool running);
  void reportServerSaver(bool blanked);
  void reportAppearance(std::optional<bool> reduceMotion, std::optional<bool> darkMode);

  // Shows a file selected in the desktop's file manager (there is no share sheet on
  // Linux, so a file to share is shown there too). The desktop backend installs how;
  // without one nothing happens. `shown`, when given, learns later (or at once) whether
  // anything opened it: a caller may then say where the file is.
  using Shown = std::function<void(bool shown)>;
  using Revealer = std::function<void(const QString& file, Shown shown)>;
  void reveal(const QString& file, Shown shown = {}) const {
    if (revealer_)
      revealer_(file, std::move(shown));
    else if (shown)
      shown(false);
  }
  void setRevealer(Revealer revealer) { revealer_ = std::move(revealer); }

  static Workspace& shared();

 private:
  bool onBattery_ = false, lowPowerMode_ = false;
  void applySaver();
  bool screensAsleep_ = false, sessionActive_ = true, locked_ = false, saver_ = false;
  bool sessionSaver_ = false, serverSaver_ = false;
  std::optional<bool> reduceMotion_, darkMode_;
  Revealer revealer_;
};

// The desktop's reduce-motion preference; off while it has not said.
inline bool reduceMotion() { return Workspace::shared().reduceMotion().value_or(false); }

}  // namespace bk
