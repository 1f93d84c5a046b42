// Frame cost of the window decorations' layer trees as their panels draw them, on the
// virtual clock: a twinkling swag band at 20 frames a second, a 1200 x 800 frost pane with
// the melt hole following the pointer (argument 1: while the fog grows), one wipe of the fog,
// and the fog clearing away (a click: 2.2 s of fading, sinking and blurring, per frame).
#include <benchmark/benchmark.h>

#include "BenchDesk.h"
#include "PaintTally.h"
#include "platform/RunLoop.h"
#include "platform/layers/Layer.h"
#include "platform/layers/LayerHost.h"
#include "runtime/DecorationPanel.h"
#include "windows/FrostPane.h"
#include "windows/GarlandSwag.h"

namespace {

using namespace bk;

// A desktop of fakes with one 1200 x 800 window of another application.
struct Desk : BenchDesk {
  Desk() : BenchDesk(1.7e9) {
    WindowInfo w;
    w.number = 7;
    w.pid = 4242;
    w.bounds = QRectF(200, 100, 1200, 800);
    windows.windows = {w};
    store->opened.set({Day::garland, Day::frost});
    events.pointerAt = {1500, 50};
  }
};

void GarlandBandFrame(benchmark::State& state) {
  Desk desk;
  desk.store->garlandSize.set(GarlandSize::large);
  GarlandController garland(*desk.store);
  garland.start();
  const auto& swag = *garland.swags().begin()->second;
  LayerHost host(swag.along.panel->frame().size(), 1);
  host.setRootLayer(swag.along.root);
  host.update();
  timeFrames(state, host, 1.0 / 20);
  garland.stop();
}
BENCHMARK(GarlandBandFrame)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// The left corner of a large garland on a window that jumps 300 points every half second
// (as a window moved by a script does), its hanging end swinging, drawn at the corner
// panel's 30 frames a second.
void GarlandEndSwingFrame(benchmark::State& state) {
  Desk desk;
  desk.store->garlandSize.set(GarlandSize::large);
  GarlandController garland(*desk.store);
  garland.start();
  const auto& swag = *garland.swags().begin()->second;
  swag.left.panel->setContentLayer(Layer::make());  // drawn here instead, where the pixels are counted
  LayerHost host(swag.left.panel->frame().size(), double(state.range(0)));
  host.setRootLayer(swag.left.root);
  host.update();
  PaintTally tally;
  long long frame = 0;
  double widest = 0;
  for (auto _ : state) {
    if (++frame % 15 == 0) {
      desk.windows.windows.front().bounds.translate(frame % 30 == 0 ? -300 : 300, 0);
      garland.readWindows();
    }
    RunLoop::advance(1.0 / 30);
    host.update();
    tally.add(host);
    widest = std::max(widest, std::abs(swag.angle));
  }
  tally.report(state, host);
  state.counters["widest_swing"] = widest;
  garland.stop();
}
BENCHMARK(GarlandEndSwingFrame)->Arg(1)->Arg(2)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void FrostPaneHoleAndFogFrame(benchmark::State& state) {
  Desk desk;
  desk.store->frostAmount.set(FrostAmount::heavy);
  desk.store->frostFog.set(FrostFog::halfMinute);
  desk.events.idle = state.range(0) ? 60 : 0;
  FrostController frost(*desk.store);
  frost.start();
  auto& pane = *frost.panes().begin()->second;
  LayerHost host(pane.panel->frame().size(), 1);
  host.setRootLayer(pane.root);
  host.update();
  PaintTally tally;
  for (auto _ : state) {
    const QPointF p(220 + (tally.frames * 7) % 1160, 150 + (tally.frames * 3) % 700);
    desk.events.pointerAt = p;
    desk.events.pointerMoved.send(p);
    RunLoop::advance(1.0 / 20);
    host.update();
    tally.add(host);
  }
  tally.report(state, host);
  frost.stop();
}
BENCHMARK(FrostPaneHoleAndFogFrame)->Arg(0)->Arg(1)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void FrostWipe(benchmark::State& state) {
  Desk desk;
  desk.store->frostFog.set(FrostFog::halfMinute);
  desk.events.idle = 60;
  FrostController frost(*desk.store);
  frost.start();
  RunLoop::advance(1.0 / 60);
  long long frames = 0;
  for (auto _ : state) {
    // A sweep across the pane: each call draws one stroke into the wipe bitmap.
    const QPointF p(220 + (frames * 5) % 1160, 500);
    desk.events.pointerAt = p;
    desk.events.pointerMoved.send(p);
    frost.fogOrClear();
    ++frames;
  }
  frost.stop();
}
BENCHMARK(FrostWipe)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// One iteration is a whole clear: 46 frames at 20 a second.
void FogClearFrame(benchmark::State& state) {
  Desk desk;
  desk.store->frostFog.set(FrostFog::halfMinute);
  FrostController frost(*desk.store);
  frost.start();
  auto& pane = *frost.panes().begin()->second;
  LayerHost host(pane.panel->frame().size(), 1);
  host.setRootLayer(pane.root);
  PaintTally tally;
  for (auto _ : state) {
    state.PauseTiming();
    desk.events.idle = 60;
    frost.fogOrClear();
    RunLoop::advance(22);  // grown
    host.update();
    desk.events.buttons = 1;
    frost.fogOrClear();
    desk.events.buttons = 0;
    desk.events.idle = 0;
    state.ResumeTiming();
    for (int k = 0; k < 46; ++k) {
      RunLoop::advance(1.0 / 20);
      host.update();
      tally.add(host);
    }
  }
  tally.report(state, host);
  frost.stop();
}
BENCHMARK(FogClearFrame)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

}  // namespace
