// One frame of a large lit village on a magnified 1200-point Dock with its chimneys
// smoking, and one tick of brisk sleighs puffing snow along it, each with the pointer
// sweeping over the Dock: the decoration's step and the redraw of what changed, on a
// desktop of fakes.
#include <benchmark/benchmark.h>

#include "PaintTally.h"
#include "dock/DockDesk.h"
#include "dock/SleighController.h"
#include "dock/VillageController.h"
#include "platform/layers/Layer.h"
#include "platform/layers/LayerHost.h"
#include "runtime/DecorationPanel.h"

namespace {
using namespace bk;

// A large village standing on the Dock at 18:00, its windows lit.
struct LargeVillage {
  DockDesk desk{1764583200 + 8 * 3600};
  VillageController village;

  LargeVillage() : village(opened(desk)) { village.refresh(); }
  static AdventStore& opened(DockDesk& desk) {
    desk.store->opened.set({Day::village});
    desk.store->villagePlace.set(VillagePlace::dock);
    desk.store->villageSize.set(VillageSize::large);
    return *desk.store;
  }
};

void BM_VillageFrameWithSmoke(benchmark::State& state) {
  LargeVillage lv;
  auto& [desk, village] = lv;
  long long i = 0;
  for (auto _ : state) {
    desk.events.pointerAt = desk.sweep(i++, 220, 1380, 30);
    RunLoop::advance(1.0 / 30);
  }
  state.counters["pieces"] = double(village.kept().size());
}
BENCHMARK(BM_VillageFrameWithSmoke)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// The village at rest, the pointer away: a frame of its smoke at the panel's pace (eight a
// second), drawn by a host of its own; the pixels painted show what a smoke frame costs
// beyond the smoke.
void BM_VillageSmokeFrameAtRest(benchmark::State& state) {
  const double scale = double(state.range(0));
  LargeVillage lv;
  VillageController& village = lv.village;
  RunLoop::advance(4);  // the smoke up and the lights on
  village.panel()->orderOut();
  LayerHost host(village.panel()->frame().size(), scale);
  host.setRootLayer(village.root());
  host.update();
  timeFrames(state, host, 1.0 / 8);
}
BENCHMARK(BM_VillageSmokeFrameAtRest)
    ->MeasureProcessCPUTime()
    ->ArgName("scale")
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond);

void BM_SleighTickWithPuffs(benchmark::State& state) {
  DockDesk desk(1764583200 + 8 * 3600);  // 18:00, windows lit
  desk.store->opened.set({Day::sleighs});
  desk.store->sleighSpeed.set(SleighSpeed::brisk);
  desk.store->sleighSize.set(SleighSize::large);
  SleighController sleighs(*desk.store);
  sleighs.refresh();
  RunLoop::advance(3);  // up to speed, puffing
  long long i = 0;
  for (auto _ : state) {
    desk.events.pointerAt = desk.sweep(i++, 220, 1380, 30);
    RunLoop::advance(1.0 / 60);
  }
  state.counters["puffs"] = double(sleighs.root()->sublayers().size() - 4);
}
BENCHMARK(BM_SleighTickWithPuffs)->Unit(benchmark::kMillisecond);

}  // namespace
