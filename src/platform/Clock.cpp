/*
 * Answers time queries from the system clocks or, once switched, from one shared virtual state,
 * where wall and media time are held apart so that one can jump alone.
 */
#include "platform/Clock.h"

#include <chrono>

namespace bk {
namespace {
struct VirtualTime {
  bool on = false;
  double wall = 0;
  double media = 1000;
  QTimeZone zone;
};
VirtualTime& state() {
  static VirtualTime v;
  return v;
}
}  // namespace

Date Clock::now() {
  if (state().on) return {state().wall};
  using namespace std::chrono;
  return {duration<double>(system_clock::now().time_since_epoch()).count()};
}

double Clock::media() {
  if (state().on) return state().media;
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

QTimeZone Clock::zone() {
  // Tested apart from `on`: an unknown zone id leaves the zone invalid, so even virtual time then
  // uses the system's.
  if (state().zone.isValid()) return state().zone;
  return QTimeZone::systemTimeZone();
}

void Clock::useVirtual(Date start, const QByteArray& zoneId) {
  state().on = true;
  state().wall = start.seconds;
  state().media = 1000;
  state().zone = QTimeZone(zoneId);
}

void Clock::useReal() { state() = VirtualTime{}; }

bool Clock::isVirtual() { return state().on; }

void Clock::stepVirtualWall(double seconds) { state().wall += seconds; }

// Both move together: from 1000, a step of 5 makes media time 1005.
void Clock::advanceVirtual(double seconds) {
  state().wall += seconds;
  state().media += seconds;
}

}  // namespace bk
