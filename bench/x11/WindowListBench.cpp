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

std::string capture(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    while (std::size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    pclose(p);
  }
  return out;
}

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
  const int levels[] = {bk::WindowLevel::desktopIcon + 1, bk::WindowLevel::floating, bk::WindowLevel::dock + 1,
                        bk::WindowLevel::status};
  for (int i = 0; i < 8; ++i) {
    panels.push_back(bk::Panel::create(QRectF(50 + 40 * i, 100, 200, 120), true, levels[i % 4]));
    panels.back()->setPainter([](QPainter& g, const QRect&) { g.fillRect(QRect(0, 0, 10, 10), Qt::red); });
    panels.back()->orderFront();
  }
  QCoreApplication::processEvents();
  auto* stacking = bk::x11::Stacking::shared();
  for (auto _ : state) stacking->restack();
}
BENCHMARK(BM_Restack)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (capture("command -v Xvfb").empty()) {
    std::fprintf(stderr, "x11_bench: Xvfb is missing\n");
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
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
  }
  capture(BK_SOURCE_DIR "/scripts/desktop stop");
  return rc;
}
