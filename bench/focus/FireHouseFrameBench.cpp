// Frame cost of the large fire (flames flickering, sparks rising, a focus timer running)
// at its panel's 15 frames a second, and of the large gingerbread house during a visit
// at its 30, on the virtual clock; per frame, the CPU time, the pixels painted and how
// much of the panel that is.
#include <benchmark/benchmark.h>

#include "PaintTally.h"
#include "desk/GingerHouseView.h"
#include "focus/FireplaceView.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/RunLoop.h"
#include "platform/layers/LayerHost.h"
#include "store/AdventStore.h"

namespace {

using namespace bk;

void FireFrame(benchmark::State& state) {
  const double scale = double(state.range(0));
  Clock::useVirtual(Date{1.7e9}, "UTC");
  RunLoop::reset();
  auto defaults = Defaults::inMemory();
  AdventStore store(*defaults);
  store.opened.set({Day::fireplace});
  store.focusMinutes.set(25);
  store.startFocus();
  FireplaceView view(store);
  view.setSize({240, 240});
  LayerHost host(QSizeF(240, 240), scale);
  host.setRootLayer(view.layer());
  PaintTally tally;
  long long step = 0;
  for (auto _ : state) {
    RunLoop::advance(1.0 / 15);
    if (++step % 15 == 0) view.burn();  // the one-second tick
    host.update();
    tally.add(host);
  }
  tally.report(state, host);
}
BENCHMARK(FireFrame)->MeasureProcessCPUTime()->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// A family visit: the door swings, three figures walk out and back, the chimney smoking.
void VisitFrame(benchmark::State& state) {
  const double scale = double(state.range(0));
  Clock::useVirtual(Date{1.7e9}, "UTC");
  RunLoop::reset();
  auto defaults = Defaults::inMemory();
  AdventStore store(*defaults);
  store.opened.set({Day::gingerHouse});
  store.houseCanes.set(false);
  GingerHouseView view(store);
  view.setSize({430, 430});
  LayerHost host(QSizeF(430, 430), scale);
  host.setRootLayer(view.layer());
  for (int i = 0; i < 30; ++i) {  // the still parts are drawn and kept
    RunLoop::advance(1.0 / 30);
    host.update();
  }
  PaintTally tally;
  for (auto _ : state) {
    if (!view.isVisiting()) view.knock();
    RunLoop::advance(1.0 / 30);
    host.update();
    tally.add(host);
  }
  tally.report(state, host);
}
BENCHMARK(VisitFrame)->MeasureProcessCPUTime()->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
