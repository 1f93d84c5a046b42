// One frame of the Dock garland along a magnified 1200-point Dock, and one tick of a
// 1600-point screen-top string of lights, each with the pointer sweeping over it: the
// decoration's step and the redraw of what changed, on a desktop of fakes.
#include <benchmark/benchmark.h>

#include "PaintTally.h"
#include "dock/DockDesk.h"
#include "dock/DockGarlandController.h"
#include "dock/LightsController.h"
#include "dock/SleighController.h"
#include "platform/fake/FakePanel.h"
#include "platform/layers/Layer.h"
#include "platform/layers/LayerHost.h"
#include "runtime/DecorationPanel.h"
#include "runtime/Pacer.h"

namespace {
using namespace bk;

void BM_GarlandFrameMagnified(benchmark::State& state) {
  DockDesk desk;
  desk.store->opened.set({Day::dockGarland});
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

// A second of the Dock garland at rest on a 1188-point Dock, the pointer away, drawn every
// twentieth of a second: with no snow, and with snow on the Dock from launch, looked at
// `since` seconds after it (its specks fading in for 30 s, clumps gathering for 150). Per
// second: the frames that painted anything and the pixels they painted.
void BM_GarlandRestingSecond(benchmark::State& state) {
  DockDesk desk;
  const bool snow = state.range(0) != 0;
  desk.store->opened.set(snow ? DaySet{Day::dockGarland, Day::snow} : DaySet{Day::dockGarland});
  desk.events.pointerAt = QPointF(800, 600);
  DockGarlandController garland(*desk.store);
  garland.refresh();
  garland.panel()->setContentLayer(Layer::make());  // drawn here instead, where the pixels are counted
  LayerHost host(garland.panel()->frame().size(), 1);
  host.setRootLayer(garland.root());
  for (int i = 0; i < 20 * state.range(1); ++i) {
    RunLoop::advance(0.05);
    host.update();
  }
  long long frames = 0, painted = 0, seconds = 0;
  for (auto _ : state) {
    for (int i = 0; i < 20; ++i) {
      RunLoop::advance(0.05);
      host.update();
      frames += host.lastPaintedArea() > 0;
      painted += host.lastPaintedArea();
    }
    ++seconds;
  }
  state.counters["frames_per_s"] = double(frames) / double(seconds);
  state.counters["painted_px_per_s"] = double(painted) / double(seconds);
}
BENCHMARK(BM_GarlandRestingSecond)
    ->MeasureProcessCPUTime()
    ->ArgNames({"snow", "since"})
    ->Args({0, 10})
    ->Args({1, 10})
    ->Args({1, 60})
    ->Iterations(8)
    ->Unit(benchmark::kMillisecond);

void BM_TopStringTick(benchmark::State& state) {
  DockDesk desk;
  desk.store->opened.set({Day::lights});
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

// Frames of a 1600-point screen-top string twinkling at rest, drawn at its panel's 20
// a second: with the pointer resting on the string (the fast pace) and away from it (the
// slow pace, each step gliding); the CPU per frame and the pixels it repaints.
void BM_TopStringTwinkle(benchmark::State& state) {
  DockDesk desk;
  desk.store->opened.set({Day::lights});
  const bool near = state.range(0) != 0;
  desk.events.pointerAt = QPointF(800, near ? 1000 : 500);
  LightsController lights(*desk.store);
  lights.refresh();
  const auto& top = lights.tops().front();
  top->panel->setContentLayer(Layer::make());  // drawn here instead, where the pixels are counted
  LayerHost host(top->panel->frame().size(), double(state.range(1)));
  host.setRootLayer(top->root);
  for (int i = 0; i < 200; ++i) {  // the still parts drawn and kept, the pace settled
    RunLoop::advance(0.05);
    host.update();
  }
  timeFrames(state, host, 0.05);
}
BENCHMARK(BM_TopStringTwinkle)
    ->MeasureProcessCPUTime()
    ->ArgNames({"near", "scale"})
    ->Args({1, 1})
    ->Args({0, 1})
    ->Args({1, 2})
    ->Unit(benchmark::kMillisecond);

// One second of a 1600-point screen-top string twinkling at rest, its panel drawing at its
// own pace on the frame clock: with the pointer resting on the string (the fast pace) and
// away from it (the slow pace, steps gliding). The CPU of a second of it, every tick and
// every frame in it.
void BM_TopStringSecond(benchmark::State& state) {
  DockDesk desk;
  desk.store->opened.set({Day::lights});
  desk.events.pointerAt = QPointF(800, state.range(0) != 0 ? 1000 : 500);
  LightsController lights(*desk.store);
  lights.refresh();
  RunLoop::advance(10);  // the still parts drawn and kept, the pace settled
  for (auto _ : state) RunLoop::advance(1);
}
BENCHMARK(BM_TopStringSecond)
    ->MeasureProcessCPUTime()
    ->ArgNames({"near"})
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond);

// Frames of the sleighs riding along the Dock at their panel's 20 a second, the pointer
// away: the CPU per frame and the pixels it repaints.
void BM_SleighsRide(benchmark::State& state) {
  DockDesk desk;
  desk.store->opened.set({Day::sleighs});
  desk.events.pointerAt = QPointF(800, 600);
  SleighController sleighs(*desk.store);
  sleighs.refresh();
  sleighs.panel()->setContentLayer(Layer::make());  // drawn here instead, where the pixels are counted
  LayerHost host(sleighs.panel()->frame().size(), double(state.range(0)));
  host.setRootLayer(sleighs.root());
  for (int i = 0; i < 60; ++i) {  // up to speed, the bitmaps made
    RunLoop::advance(0.05);
    host.update();
  }
  timeFrames(state, host, 0.05);
}
BENCHMARK(BM_SleighsRide)->MeasureProcessCPUTime()->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Seconds of the sleighs riding to and fro along a Dock `dock` points wide (the virtual
// desktop's is 304), turning round at the ends, their panel drawing at its own pace on the
// frame clock: the CPU of a second, every tick and frame in it, averaged over rides and
// turns; the frame clock's ticks and the frames drawn a second.
void BM_SleighsSecond(benchmark::State& state) {
  DockDesk desk;
  const double width = double(state.range(0));
  desk.dock.info->frame = QRectF(800 - width / 2, 4, width, 56);
  DockGeometry::resetForTesting();
  desk.store->opened.set({Day::sleighs});
  desk.events.pointerAt = QPointF(800, 600);
  SleighController sleighs(*desk.store);
  sleighs.refresh();
  RunLoop::advance(5);
  const auto& fake = fake::FakePanel::of(sleighs.panel()->window());
  double ticks = 0;
  int frames = 0;
  for (auto _ : state) {
    for (int k = 0; k < 100; ++k) {
      const int displays = fake.displays;
      RunLoop::advance(0.01);
      frames += fake.displays != displays;
      if (FrameClock::shared().every() > 0) ticks += 0.01 / FrameClock::shared().every();
    }
  }
  state.counters["ticks_per_s"] = ticks / double(state.iterations());
  state.counters["frames_per_s"] = double(frames) / double(state.iterations());
}
BENCHMARK(BM_SleighsSecond)
    ->MeasureProcessCPUTime()
    ->ArgNames({"dock"})
    ->Arg(1188)
    ->Arg(304)
    ->Iterations(60)
    ->Unit(benchmark::kMillisecond);

}  // namespace
