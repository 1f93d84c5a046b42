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

std::string capture(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    while (std::size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    pclose(p);
  }
  return out;
}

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

int main(int argc, char** argv) {
  if (capture("command -v Xvfb").empty()) {
    std::fprintf(stderr, "runtime_bench: Xvfb is missing\n");
    return 1;
  }
  std::istringstream env(capture(BK_SOURCE_DIR "/scripts/desktop start --windows 30"));
  std::string line;
  while (std::getline(env, line)) {
    if (line.rfind("export ", 0) != 0) continue;
    const auto eq = line.find('=');
    std::string value = line.substr(eq + 1);
    if (value.size() >= 2 && value.front() == '\'') value = value.substr(1, value.size() - 2);
    setenv(line.substr(7, eq - 7).c_str(), value.c_str(), 1);
  }
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  int rc = 0;
  {
    QApplication app(argc, argv);
    if (bk::x11::installDesktop()) {
      benchmark::Initialize(&argc, argv);
      benchmark::RunSpecifiedBenchmarks();
      benchmark::Shutdown();
    } else {
      rc = 1;
    }
  }
  capture(BK_SOURCE_DIR "/scripts/desktop stop");
  return rc;
}
