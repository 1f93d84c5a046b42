#pragma once

namespace bk {

// Whether power is being saved (the power-saver profile is on, or the machine runs on
// battery), and the cap that puts on animation intervals.
class Power {
 public:
  // The larger of `interval` and 1/30 s while saving, else `interval`. The first call
  // starts following the desktop's power reports.
  static double frame(double interval);
  // Correct only after the first frame() call.
  static bool saving();

 private:
  static void refresh();
};

}  // namespace bk
