#pragma once
#include <functional>

namespace bk {

// Whether power is being saved (the power-saver profile is on, or the machine runs on
// battery), and the cap that puts on animation intervals.
class Power {
 public:
  // What the desktop's power services report.
  struct Reading {
    bool lowPowerMode = false;
    bool onBattery = false;
  };
  // Posted on the notification centre whenever either reading may have changed.
  static constexpr const char* kPowerStateDidChange = "BrambleknotPowerStateDidChange";

  // The larger of `interval` and 1/30 s while saving, else `interval`. The first call
  // starts following the power state.
  static double frame(double interval);
  // Correct only after the first frame() call.
  static bool saving();

  // Installs the reader of the power services (none: never saving).
  static void setSource(std::function<Reading()> source);

 private:
  static void refresh();
};

}  // namespace bk
