#pragma once
// The benchmarks' desktop of fakes with a magnifying 1188-point bottom Dock (70 points
// with its gap) on the 1600 x 1000 screen, the virtual clock at `start`.
#include <QPointF>

#include <cmath>

#include "BenchDesk.h"
#include "runtime/DockGeometry.h"

namespace bk {

struct DockDesk : BenchDesk {
  fake::FakeDockSource dock;

  explicit DockDesk(double start = 1764583200) : BenchDesk(start, {0, 70, 1600, 906}) {
    DockSource::install(&dock);
    dock.prefs.tileSize = 48;
    dock.prefs.largeSize = 96;
    dock.prefs.magnification = true;
    dock.prefs.autohide = false;
    dock.info = DockInfo{QRectF(200, 4, 1188, 56), std::nullopt, DockInfo::Side::bottom, 70, false, "main"};
    DockGeometry::resetForTesting();
  }
  ~DockDesk() {
    store.reset();
    DockSource::install(nullptr);
  }
  // The pointer's place at frame i of a sweep to and fro along [from, to] at height y.
  QPointF sweep(long long i, double from, double to, double y) const {
    const double u = std::abs(double(i % 120) - 60) / 60;
    return {from + (to - from) * u, y};
  }
};

}  // namespace bk
