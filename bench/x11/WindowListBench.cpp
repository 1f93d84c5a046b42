// The cost of reading the desktop's windows with 30 ordinary windows open, on the
// virtual desktop (Xvfb, openbox, xcompmgr, tint2, plank).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPainter>
#include <cstdio>
#include <sstream>
#include <string>

#include "platform/WindowLevel.h"
#include "platform/x11/Stacking.h"
#include "platform/x11/Tree.h"
#include "platform/x11/X11Panel.h"
#include "platform/x11/X11WindowSource.h"

namespace {

void BM_OnScreen(benchmark::State& state) {
  bk::x11::X11WindowSource source;
  std::size_t n = 0;
  for (auto _ : state) {
    auto list = source.onScreen();
    n = list.size();
    benchmark::DoNotOptimize(list);
  }
  state.counters["windows"] = static_cast<double>(n);
}
BENCHMARK(BM_OnScreen)->Unit(benchmark::kMicrosecond);

// The window list is read once, before the loop, so the timing covers describe alone. Up to six
// layer 0 windows are taken in list order; with fewer open, the call describes fewer.
void BM_DescribeSix(benchmark::State& state) {
  bk::x11::X11WindowSource source;
  auto list = source.onScreen();
  std::vector<std::uint32_t> ids;
  for (const auto& w : list)
    if (w.layer == 0 && ids.size() < 6) ids.push_back(w.number);
  for (auto _ : state) benchmark::DoNotOptimize(source.describe(ids));
}
BENCHMARK(BM_DescribeSix)->Unit(benchmark::kMicrosecond);

// Our stacking manager's check with eight visible panels in four bands.
void BM_Restack(benchmark::State& state) {
  bk::x11::X11Panel::install();
  std::vector<std::unique_ptr<bk::Panel>> panels;
  // Indexed by i % 4, so the eight panels spread evenly over the bands: panels 0 and 4 share the
  // first level, 3 and 7 the last.
  const int levels[] = {bk::WindowLevel::desktopIcon + 1, bk::WindowLevel::floating, bk::WindowLevel::dock + 1,
                        bk::WindowLevel::status};
  for (int i = 0; i < 8; ++i) {
    panels.push_back(bk::Panel::create(QRectF(50 + 40 * i, 100, 200, 120), true, levels[i % 4]));
    panels.back()->setPainter([](QPainter& g, const QRect&) { g.fillRect(QRect(0, 0, 10, 10), Qt::red); });
    panels.back()->orderFront();
  }
  // Handles the events queued by creating and ordering the panels before the loop starts, so that
  // work is not counted in the first pass.
  QCoreApplication::processEvents();
  auto* stacking = bk::x11::Stacking::shared();
  // The loop itself moves no panel, so this times repeated checks of one unchanged set.
  for (auto _ : state) stacking->restack();
}
BENCHMARK(BM_Restack)->Unit(benchmark::kMicrosecond);

}  // namespace
