// The gingerbread house at rest: lit windows flickering and chimney smoke rising, one
// second drawn at the panel's rate for endless loops. Per second: the CPU time, the frames
// that painted anything, the pixels painted and how much of the panel that is.
#include <benchmark/benchmark.h>

#include "BenchDesk.h"
#include "PaintTally.h"
#include "desk/GingerHouseController.h"
#include "platform/RunLoop.h"
#include "platform/layers/LayerHost.h"
#include "runtime/DecorationPanel.h"
#include "store/AdventStore.h"

namespace {

using namespace bk;

void HouseRestSecond(benchmark::State& state) {
  const double scale = double(state.range(0));
  {
    BenchDesk desk;
    AdventStore& store = *desk.store;
    store.opened.set({Day::gingerHouse});
    GingerHouseController house(store, 0);
    house.refresh();
    house.panel->pausesWhenHidden = false;  // only the benchmark's host draws, and it runs on
    house.panel->orderOut();
    LayerHost host(house.panel->frame().size(), scale);
    host.setRootLayer(house.house().layer());
    host.update();
    const double step = GingerHouseController::kRestInterval;
    // Smoke under way, so the second measured is a typical one.
    for (int i = 0; i < int(4 / step); ++i) {
      RunLoop::advance(step);
      host.update();
    }
    PaintTally tally;
    long long painting = 0;
    for (auto _ : state) {
      for (int i = 0; i < int(std::lround(1 / step)); ++i) {
        RunLoop::advance(step);
        host.update();
        tally.add(host);
        painting += host.lastPaintedArea() > 0;
      }
    }
    tally.report(state, host);
    state.counters["painting_frames_per_s"] = double(painting) / double(state.iterations());
    state.counters["painted_px_per_s"] = double(tally.painted) / double(state.iterations());
  }
}
BENCHMARK(HouseRestSecond)->MeasureProcessCPUTime()->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
