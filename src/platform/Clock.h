#pragma once
#include <QTimeZone>

#include "platform/Date.h"

namespace bk {

// The only readers of time. In tests the clock is virtual: nothing moves until
// RunLoop::advance() moves it, and the time zone is whatever the test sets.
class Clock {
 public:
  static Date now();        // wall-clock date
  static double media();    // monotonic seconds, for animation and caches
  static QTimeZone zone();  // the user's current time zone

  // Switch to virtual time starting at `start`; media time starts at 1000 s.
  static void useVirtual(Date start, const QByteArray& zoneId = "UTC");
  static void useReal();
  static bool isVirtual();
  // Virtual clock only: the wall clock jumps by `seconds` (a time server, the user
  // setting the date) while media time runs on undisturbed.
  static void stepVirtualWall(double seconds);

 private:
  friend class RunLoop;
  static void advanceVirtual(double seconds);  // RunLoop moves virtual time
};

}  // namespace bk
