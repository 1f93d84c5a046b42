// One window-list refresh through the runtime's shared cache with 30 ordinary windows
// open on the virtual desktop, with and without the main-window test of every window,
// and a read the cache serves.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdio>
#include <sstream>
#include <string>

#include "platform/x11/X11Desktop.h"
#include "runtime/WindowList.h"

namespace {

void BM_Refresh(benchmark::State& state) {
  std::size_t n = 0;
  for (auto _ : state) {
    bk::WindowList::resetForTesting();
    auto list = bk::WindowList::onScreen();
    n = list.size();
    benchmark::DoNotOptimize(list);
  }
  state.counters["windows"] = static_cast<double>(n);
}
BENCHMARK(BM_Refresh)->Unit(benchmark::kMicrosecond);

// What a window decoration does on a fresh list: the main-window test of every window
// (answers not yet known).
void BM_RefreshAndChooseMainWindows(benchmark::State& state) {
  for (auto _ : state) {
    bk::WindowList::resetForTesting();
    bk::MainWindows::resetForTesting();
    int main = 0;
    for (const auto& w : bk::WindowList::onScreen())
      if (!w.ours && w.layer == 0 && bk::MainWindows::isMain(w)) ++main;
    benchmark::DoNotOptimize(main);
  }
}
BENCHMARK(BM_RefreshAndChooseMainWindows)->Unit(benchmark::kMicrosecond);

void BM_CachedRead(benchmark::State& state) {
  bk::WindowList::resetForTesting();
  bk::WindowList::onScreen();
  for (auto _ : state) benchmark::DoNotOptimize(bk::WindowList::onScreen());
}
BENCHMARK(BM_CachedRead)->Unit(benchmark::kMicrosecond);

}  // namespace
