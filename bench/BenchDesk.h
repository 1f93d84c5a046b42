#pragma once
// The benchmarks' desktop of fakes: the virtual clock at `start` (UTC), fake panels, one
// 1600 x 1000 screen at `scale` whose visible frame is `visible` (y up: a 60-point Dock
// and a 24-point menu bar unless told), a still pointer, no windows of other programs,
// and a store over in-memory settings. All of it is put back when the desk goes.
#include <QRectF>

#include <memory>

#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/RunLoop.h"
#include "platform/fake/FakeDesktop.h"
#include "platform/fake/FakePanel.h"
#include "runtime/Displays.h"
#include "store/AdventStore.h"

namespace bk {

struct BenchDesk {
  fake::FakeScreens screens;
  fake::FakeEvents events;
  fake::FakeWindowSource windows;
  std::unique_ptr<Defaults> defaults = Defaults::inMemory();
  std::unique_ptr<AdventStore> store;

  explicit BenchDesk(double start = 1.765e9, QRectF visible = {0, 60, 1600, 916}, double scale = 1) {
    Clock::useVirtual(Date{start}, "UTC");
    RunLoop::reset();
    fake::FakePanel::install();
    screens.set({Screen{"main", {0, 0, 1600, 1000}, visible, scale, 0}});
    Screens::install(&screens);
    Events::install(&events);
    WindowSource::install(&windows);
    Displays::useDefaults(defaults.get());
    store = std::make_unique<AdventStore>(*defaults);
  }
  ~BenchDesk() {
    store.reset();
    RunLoop::reset();
    Displays::useDefaults(nullptr);
    WindowSource::install(nullptr);
    Events::install(nullptr);
    Screens::install(nullptr);
    Clock::useReal();
  }
  BenchDesk(const BenchDesk&) = delete;
  BenchDesk& operator=(const BenchDesk&) = delete;
};

}  // namespace bk
