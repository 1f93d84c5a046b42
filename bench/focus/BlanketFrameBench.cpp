// Cost of the knitted blanket over a 1200 x 800 window on a 1600 x 1000 screen: one tick
// of the cloth (two steps), and one whole tick while the pointer brushes it (the steps,
// laying the squares out and, every other tick, drawing the areas that moved and putting
// them on the panel's backing), with the area drawn and the longest tick. With
// BK_BLANKET_SHOT=<prefix> it saves the backing a second into each case
// (<prefix>-<case>.png) and once the cloth has come to rest after it
// (<prefix>-<case>-rest.png), to look at.
#include <benchmark/benchmark.h>

#include <QPainter>
#include <algorithm>
#include <chrono>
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
    backing.fill(Qt::transparent);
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
  std::size_t shown = 0;  // damage already put on the backing
  QImage backing{1600, 1000, QImage::Format_ARGB32_Premultiplied};
  QPointF spot{400, 500};
  double t = 0;
  // What the panel does with each damaged area.
  void show() {
    QPainter g(&backing);
    for (; shown < damage.size(); ++shown) {
      g.save();
      g.setClipRect(damage[shown]);
      view.paint(g, damage[shown]);
      g.restore();
    }
  }
  // One tick of 1/60 s of case `which` of BrushedFrame, the pointer brushing (dragging, in
  // case 2) if `moved`; the frame is drawn on every other tick.
  void tick(long which, bool moved = true) {
    if (moved && which == 2)
      cloth.mouse = QPointF(800 + 100 * std::sin(t * 3), 500 + 30 * std::sin(t * 5));
    else if (moved)
      brush(t);
    cloth.step(1.0 / 120);
    cloth.step(1.0 / 120);
    view.update(cloth.points);
    RunLoop::advance(1.0 / 60);
    show();
    t += 1.0 / 60;
  }
  // Takes hold of the cloth by a point in its middle.
  void grabMiddle() { cloth.grab(QPointF(cloth.points[8 * 26 + 13].x, cloth.points[8 * 26 + 13].y)); }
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

// The backing a second into case `which` of BrushedFrame and after the cloth has rested.
void saveShots(const QString& prefix, long which) {
  Blanket s;
  const auto save = [&](const char* tail) { s.backing.save(prefix + "-" + QString::number(which) + tail + ".png"); };
  for (int k = 0; k < 180; ++k) s.tick(which, which > 0);
  if (which == 2) s.grabMiddle();
  for (int k = 0; k < 60; ++k) s.tick(which);
  save("");
  s.cloth.letGo();
  for (int k = 0; k < 600; ++k) s.tick(which, false);
  save("-rest");
}

// One tick of 1/60 s a repetition. Arg 0: the first second after the blanket is hung, as it
// falls into its folds; 1: brushed once it has settled; 2: dragged by a point in its middle,
// which swings the whole cloth.
void BrushedFrame(benchmark::State& state) {
  if (const QByteArray shot = qgetenv("BK_BLANKET_SHOT"); !shot.isEmpty())
    saveShots(QString::fromLocal8Bit(shot), long(state.range(0)));
  Blanket b;
  const long which = long(state.range(0));
  double area = 0;
  long long ticks = 0;
  if (which > 0) {
    for (int k = 0; k < 180; ++k) b.tick(which);
    if (which == 2) b.grabMiddle();
    for (int k = 0; k < 30; ++k) b.tick(which);
    b.damage.clear();
  }
  double longest = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    b.tick(which);
    longest =
        std::max(longest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    ++ticks;
  }
  for (const QRect& r : b.damage) area += double(r.width()) * r.height();
  state.counters["drawn_px_per_tick"] = area / std::max<long long>(ticks, 1);
  // A frame is drawn within a tick: the longest tick bounds the longest frame.
  state.counters["longest_tick_ms"] = longest;
}
BENCHMARK(BrushedFrame)->Arg(0)->Arg(1)->Arg(2)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

}  // namespace
