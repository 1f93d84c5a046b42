// One frame of a large lit village on a magnified 1200-point Dock with its chimneys
// smoking, and one tick of brisk sleighs puffing snow along it, each with the pointer
// sweeping over the Dock: the decoration's step and the redraw of what changed, on a
// desktop of fakes.
#include <benchmark/benchmark.h>


#include "dock/SleighController.h"
#include "dock/VillageController.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/RunLoop.h"
#include "platform/fake/FakeDesktop.h"
#include "platform/fake/FakePanel.h"
#include "platform/layers/Layer.h"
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
    Clock::useVirtual(Date{1764583200 + 8 * 3600}, "UTC");  // 18:00, windows lit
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

void BM_VillageFrameWithSmoke(benchmark::State& state) {
  Desk desk;
  desk.store->opened.set({14});
  desk.store->villagePlace.set(VillagePlace::dock);
  desk.store->villageSize.set(VillageSize::large);
  VillageController village(*desk.store);
  village.refresh();
  long long i = 0;
  for (auto _ : state) {
    desk.events.pointerAt = desk.sweep(i++, 220, 1380, 30);
    RunLoop::advance(1.0 / 30);
  }
  state.counters["pieces"] = double(village.kept().size());
}
BENCHMARK(BM_VillageFrameWithSmoke)->Unit(benchmark::kMillisecond);

void BM_SleighTickWithPuffs(benchmark::State& state) {
  Desk desk;
  desk.store->opened.set({7});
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
