/*
 * Limits animation rates while power is being saved, using one process-wide state that the first
 * frame() call fills and a power-change signal keeps current.
 */
#include "runtime/Power.h"

#include <algorithm>

#include "platform/Workspace.h"

namespace bk {
namespace {
struct State {
  bool saving = false;
  bool watching = false;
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
    s.observer = Workspace::shared().powerChanged.connect([] { refresh(); });
  }
  // While saving, 1/60 s becomes 1/30 s, but a slower 0.1 s stays 0.1 s.
  return s.saving ? std::max(1.0 / 30.0, interval) : interval;
}

bool Power::saving() { return state().saving; }

void Power::refresh() {
  const Workspace& ws = Workspace::shared();
  state().saving = ws.lowPowerMode() || ws.onBattery();
}

}  // namespace bk
