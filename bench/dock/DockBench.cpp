// One frame of the Dock garland along a magnified 1200-point Dock, and one tick of a
// 1600-point screen-top string of lights, each with the pointer sweeping over it: the
// decoration's step and the redraw of what changed, on a desktop of fakes.
#include <benchmark/benchmark.h>

#include "dock/DockDesk.h"
#include "dock/DockGarlandController.h"
#include "dock/LightsController.h"
#include "runtime/DecorationPanel.h"

namespace {
using namespace bk;

void BM_GarlandFrameMagnified(benchmark::State& state) {
  DockDesk desk;
  desk.store->opened.set({18});
  DockGarlandController garland(*desk.store);
  garland.refresh();
  long long i = 0;
  for (auto _ : state) {
    desk.events.pointerAt = desk.sweep(i++, 220, 1380, 30);
    RunLoop::advance(1.0 / 30);
  }
  state.counters["slices"] = double(garland.slices().size());
}
BENCHMARK(BM_GarlandFrameMagnified)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void BM_TopStringTick(benchmark::State& state) {
  DockDesk desk;
  desk.store->opened.set({8});
  LightsController lights(*desk.store);
  lights.refresh();
  const QRectF frame = lights.tops().front()->panel->frame();
  long long i = 0;
  for (auto _ : state) {
    desk.events.pointerAt = desk.sweep(i++, 0, 1600, frame.y() + frame.height() - 30);
    RunLoop::advance(0.025);
  }
  state.counters["bulbs"] = double(lights.tops().front()->bulbs.size());
}
BENCHMARK(BM_TopStringTick)->Unit(benchmark::kMillisecond);

}  // namespace
