#include "runtime/Power.h"

#include <algorithm>

#include "platform/Notifications.h"

namespace bk {
namespace {
struct State {
  bool saving = false;
  bool watching = false;
  std::function<Power::Reading()> source;
  Subscription observer;
};
State& state() {
  static State s;
  return s;
}
}  // namespace

double Power::frame(double interval) {
  auto& s = state();
  if (!s.watching) {
    s.watching = true;
    refresh();
    s.observer = Notifications::observe(kPowerStateDidChange, [] { refresh(); });
  }
  return s.saving ? std::max(1.0 / 30.0, interval) : interval;
}

bool Power::saving() { return state().saving; }

void Power::setSource(std::function<Reading()> source) {
  state().source = std::move(source);
  if (state().watching) refresh();
}

void Power::refresh() {
  auto& s = state();
  const Reading r = s.source ? s.source() : Reading{};
  s.saving = r.lowPowerMode || r.onBattery;
}

}  // namespace bk
