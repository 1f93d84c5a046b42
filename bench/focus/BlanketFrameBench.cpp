// Cost of the knitted blanket over a 1200 x 800 window on a 1600 x 1000 screen: one tick
// of the cloth (two steps), and one whole tick while the pointer brushes it (the steps,
// laying the squares out and, every other tick, drawing the areas that moved), with the
// area drawn.
#include <benchmark/benchmark.h>

#include <cmath>

#include "focus/BlanketController.h"
#include "focus/BlanketView.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/RunLoop.h"
#include "store/AdventStore.h"

namespace {

using namespace bk;

struct Blanket {
  Blanket() : defaults(Defaults::inMemory()), store(*defaults), cloth(store), view(cloth) {
    Clock::useVirtual(Date{1.7e9}, "UTC");
    RunLoop::reset();
    cloth.window = QRectF(200, 100, 1200, 800);
    cloth.screenTop = QRectF(0, 0, 1600, 1000);
    cloth.build();
    cloth.hang();
    view.invalidate = [this](const QRect& r) { damage.push_back(r); };
    view.setSize({1600, 1000});
    const QSizeF s = cloth.size();
    view.restWidth = s.width() / 25;
    view.restHeight = s.height() * 0.0625;
    view.setPattern("plaid", s);
    view.update(cloth.points);
    damage.clear();
  }
  // The pointer sweeping to and fro across the middle of the blanket.
  void brush(double t) {
    const QPointF to(800 + 400 * std::sin(t * 2), 500 + 60 * std::sin(t * 5));
    cloth.brush(spot, to, true);
    spot = to;
  }
  std::unique_ptr<Defaults> defaults;
  AdventStore store;
  BlanketController cloth;
  BlanketView view;
  std::vector<QRect> damage;
  QPointF spot{400, 500};
};

void ClothTick(benchmark::State& state) {
  Blanket b;
  double t = 0;
  for (auto _ : state) {
    b.brush(t);
    b.cloth.step(1.0 / 120);
    b.cloth.step(1.0 / 120);
    t += 1.0 / 60;
  }
}
BENCHMARK(ClothTick)->Unit(benchmark::kMillisecond);

// One tick of 1/60 s: the frame itself is drawn on every other tick. Arg 0: the first
// second after the blanket is hung, as it falls into its folds; 1: brushed once it has
// settled; 2: dragged by a point in its middle, which swings the whole cloth.
void BrushedFrame(benchmark::State& state) {
  Blanket b;
  double t = 0, area = 0;
  long long ticks = 0;
  const auto tick = [&] {
    if (state.range(0) == 2) b.cloth.mouse = QPointF(800 + 100 * std::sin(t * 3), 500 + 30 * std::sin(t * 5));
    else b.brush(t);
    b.cloth.step(1.0 / 120);
    b.cloth.step(1.0 / 120);
    b.view.update(b.cloth.points);
    RunLoop::advance(1.0 / 60);
    t += 1.0 / 60;
  };
  if (state.range(0) > 0) {
    for (int k = 0; k < 180; ++k) tick();
    if (state.range(0) == 2) b.cloth.grab(QPointF(b.cloth.points[8 * 26 + 13].x, b.cloth.points[8 * 26 + 13].y));
    for (int k = 0; k < 30; ++k) tick();
    b.damage.clear();
  }
  for (auto _ : state) {
    tick();
    ++ticks;
  }
  for (const QRect& r : b.damage) area += double(r.width()) * r.height();
  state.counters["drawn_px_per_tick"] = area / std::max<long long>(ticks, 1);
}
BENCHMARK(BrushedFrame)->Arg(0)->Arg(1)->Arg(2)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

}  // namespace
