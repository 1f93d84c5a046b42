// Frame cost of ten stockings swinging at once, as their panel draws them at 1x and 2x on
// the virtual clock at 60 frames a second: every hook is pushed again each two seconds;
// per frame, the CPU time (stepping the swing and drawing) and the pixels painted.
#include <benchmark/benchmark.h>

#include "BenchDesk.h"
#include "PaintTally.h"
#include "menubar/StockingsController.h"
#include "platform/Events.h"
#include "platform/RunLoop.h"
#include "platform/layers/Layer.h"
#include "platform/layers/LayerHost.h"
#include "runtime/DecorationPanel.h"
#include "store/AdventStore.h"

namespace {

using namespace bk;

void StockingsSwingingFrame(benchmark::State& state) {
  const double scale = double(state.range(0));
  BenchDesk desk(1.7e9, {0, 0, 1600, 970}, scale);
  desk.events.pointerAt = {100, 100};
  AdventStore& store = *desk.store;
  store.opened.set({5});
  Stockings list;
  const StockingSize sizes[] = {StockingSize::small, StockingSize::medium, StockingSize::large};
  for (int i = 0; i < 10; ++i)
    list.push_back({QUuid::createUuid(), "Name " + QString::number(i), StockingDesign::all()[size_t(i % 5)].id,
                    std::nullopt, sizes[i % 3]});
  store.stockings.set(list);
  StockingsController stockings(store, 0);
  stockings.refresh();
  // Shown, so the swings tick, but drawn here rather than by the panel, to count what each
  // frame paints.
  stockings.panel()->setContentLayer(Layer::make());
  LayerHost host(stockings.panel()->frame().size(), scale);
  host.setRootLayer(stockings.root());
  host.update();
  PaintTally tally;
  for (auto _ : state) {
    if (tally.frames % 120 == 0)
      for (const auto& rig : stockings.rigs()) rig->hook.setX(rig->hook.x() + (tally.frames % 240 == 0 ? 40 : -40));
    RunLoop::advance(1.0 / 60);
    host.update();
    tally.add(host);
  }
  tally.report(state, host);
}
BENCHMARK(StockingsSwingingFrame)->Arg(2)->Arg(1)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

}  // namespace
