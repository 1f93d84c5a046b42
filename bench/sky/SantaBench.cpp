// Frame cost of Santa's team crossing a 1600 x 1000 screen with its sparkle trail and
// waving banner, at the flight panel's 25 frames a second on the virtual clock, flight
// after flight; per frame, the CPU time, the pixels painted and how much of the panel
// that is.
#include <benchmark/benchmark.h>

#include "PaintTally.h"
#include "dock/DockDesk.h"
#include "platform/layers/Layer.h"
#include "platform/layers/LayerHost.h"
#include "runtime/DecorationPanel.h"
#include "sky/SantaController.h"
#include "store/Day.h"

namespace {

using namespace bk;

void SantaFlightFrame(benchmark::State& state) {
  const double scale = double(state.range(0));
  DockDesk desk;
  desk.store->opened.set({Day::santa});
  SantaController santa(*desk.store, 1);  // a further display's copy: the flight without drops
  desk.screens.set({Screen{"main", {0, 0, 1600, 1000}, {0, 70, 1600, 906}, 1, 0},
                    Screen{"side", {1600, 0, 1600, 1000}, {1600, 0, 1600, 976}, 1, 0}});
  desk.defaults->set("decorationDisplay", "every");
  santa.refresh();
  std::unique_ptr<LayerHost> host;
  auto fly = [&] {
    desk.store->santaFlights.set(desk.store->santaFlights() + 1);
    santa.refresh();
    // Drawn here rather than by the panel, to count what each frame paints.
    santa.panel()->setContentLayer(Layer::make());
    host = std::make_unique<LayerHost>(santa.panel()->frame().size(), scale);
    host->setRootLayer(santa.root());
  };
  fly();
  PaintTally tally;
  for (auto _ : state) {
    RunLoop::advance(1.0 / 25);
    if (!santa.flying()) {
      state.PauseTiming();
      fly();
      state.ResumeTiming();
    }
    host->update();
    tally.add(*host);
  }
  tally.report(state, *host);
}
BENCHMARK(SantaFlightFrame)->Arg(1)->Arg(2)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

}  // namespace
