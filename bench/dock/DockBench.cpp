// One frame of the Dock garland along a magnified 1200-point Dock, and one tick of a
// 1600-point screen-top string of lights, each with the pointer sweeping over it: the
// decoration's step and the redraw of what changed, on a desktop of fakes.
#include <benchmark/benchmark.h>


#include "dock/DockGarlandController.h"
#include "dock/LightsController.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/RunLoop.h"
#include "platform/fake/FakeDesktop.h"
#include "platform/fake/FakePanel.h"
#include "runtime/DecorationPanel.h"
#include "runtime/DockGeometry.h"
#include "store/AdventStore.h"

namespace {
using namespace bk;

struct Desk {
  fake::FakeScreens screens;
  fake::FakeDockSource dock;
  fake::FakeEvents events;
  std::unique_ptr<Defaults> defaults = Defaults::inMemory();
  std::unique_ptr<AdventStore> store;
  Desk() {
    Clock::useVirtual(Date{1764583200}, "UTC");
    fake::FakePanel::install();
    Screens::install(&screens);
    DockSource::install(&dock);
    Events::install(&events);
    screens.set({Screen{"main", {0, 0, 1600, 1000}, {0, 70, 1600, 906}, 1, 0}});
    dock.prefs.tileSize = 48;
    dock.prefs.largeSize = 96;
    dock.prefs.magnification = true;
    dock.prefs.autohide = false;
    dock.info = DockInfo{QRectF(200, 4, 1188, 56), std::nullopt, DockInfo::Side::bottom, 70, false, "main"};
    DockGeometry::resetForTesting();
    store = std::make_unique<AdventStore>(*defaults);
  }
  ~Desk() {
    store.reset();
    RunLoop::reset();
    Screens::install(nullptr);
    DockSource::install(nullptr);
    Events::install(nullptr);
    Clock::useReal();
  }
  // The pointer's place at frame i of a sweep to and fro along [from, to] at height y.
  QPointF sweep(long long i, double from, double to, double y) const {
    const double u = std::abs(double(i % 120) - 60) / 60;
    return {from + (to - from) * u, y};
  }
};

void BM_GarlandFrameMagnified(benchmark::State& state) {
  Desk desk;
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
BENCHMARK(BM_GarlandFrameMagnified)->Unit(benchmark::kMillisecond);

void BM_TopStringTick(benchmark::State& state) {
  Desk desk;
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
