// Frame cost of a large wreath's layer tree at 2x as its panel draws it, on the virtual
// clock at the panel's 30 frames a second: swinging (pushed again every three seconds),
// with deep settled snow, while the robin comes and goes; and hanging still while the robin
// sits on it, hopping, pecking and turning. Per frame, the CPU time and the pixels painted.
#include <benchmark/benchmark.h>

#include "BenchDesk.h"
#include "PaintTally.h"
#include "platform/RunLoop.h"
#include "platform/layers/Layer.h"
#include "platform/layers/LayerHost.h"
#include "runtime/DecorationPanel.h"
#include "store/AdventStore.h"
#include "windows/WreathController.h"

namespace {

using namespace bk;

void WreathSwingingFrame(benchmark::State& state) {
  const double scale = double(state.range(0));
  BenchDesk desk(1.7e9, {0, 60, 1600, 916}, scale);
  AdventStore& store = *desk.store;
  store.opened.set({Day::snow, Day::wreath});
  store.snowDepth.set(SnowDepth::deep);
  store.snowAmount.set(SnowAmount::heavy);
  store.wreathSize.set(WreathSize::large);
  store.wreathTrims.set({WreathTrim::berries, WreathTrim::goldLeaf, WreathTrim::ribbon, WreathTrim::pinecones});
  WreathController wreath(store, 0, 0);
  wreath.refresh();
  wreath.wreathLayer()->setRasterizationScale(scale);     // the fake panel has no backing scale
  for (int i = 0; i < 20 * 60; ++i) RunLoop::advance(1);  // twenty minutes of snow
  LayerHost host(wreath.panel()->frame().size(), scale);
  host.setRootLayer(wreath.root());
  host.update();
  PaintTally tally;
  for (auto _ : state) {
    if (tally.frames % 90 == 0) wreath.push(1.2);
    RunLoop::advance(1.0 / 30);
    host.update();
    tally.add(host);
  }
  tally.report(state, host);
  state.counters["snow"] = wreath.snowLevel();
}
BENCHMARK(WreathSwingingFrame)->Arg(2)->Arg(1)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void WreathRobinPerchedFrame(benchmark::State& state) {
  const double scale = double(state.range(0));
  BenchDesk desk(1.7e9, {0, 60, 1600, 916}, scale);
  AdventStore& store = *desk.store;
  store.opened.set({Day::wreath});
  store.wreathSize.set(WreathSize::large);
  WreathController wreath(store, 0, 0);
  wreath.refresh();
  wreath.wreathLayer()->setRasterizationScale(scale);
  LayerHost host(wreath.panel()->frame().size(), scale);
  host.setRootLayer(wreath.root());
  host.update();
  PaintTally tally;
  for (auto _ : state) {
    // A fresh visit whenever the robin has flown (the frames of its coming and going count too).
    for (int i = 0; i < 600 && wreath.robinState() == WreathController::RobinState::away; ++i) RunLoop::advance(0.1);
    RunLoop::advance(1.0 / 30);
    host.update();
    tally.add(host);
  }
  tally.report(state, host);
}
BENCHMARK(WreathRobinPerchedFrame)->Arg(2)->Arg(1)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

}  // namespace
