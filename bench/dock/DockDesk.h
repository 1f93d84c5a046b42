#pragma once
// A desktop of fakes with a magnifying 1188-point bottom Dock on a 1600 x 1000 screen, the
// virtual clock at `start`, and a store over in-memory settings.
#include <QPointF>

#include <cmath>
#include <memory>

#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/RunLoop.h"
#include "platform/fake/FakeDesktop.h"
#include "platform/fake/FakePanel.h"
#include "runtime/DockGeometry.h"
#include "store/AdventStore.h"

namespace bk {

struct DockDesk {
  fake::FakeScreens screens;
  fake::FakeDockSource dock;
  fake::FakeEvents events;
  std::unique_ptr<Defaults> defaults = Defaults::inMemory();
  std::unique_ptr<AdventStore> store;

  explicit DockDesk(double start = 1764583200) {
    Clock::useVirtual(Date{start}, "UTC");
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
  ~DockDesk() {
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

}  // namespace bk
