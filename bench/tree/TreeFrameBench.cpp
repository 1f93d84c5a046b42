// Frame cost of the dressed tree as its panel draws it: 20 ornaments, lots of fast
// twinkling lights and the star, on the virtual clock at the panel's 30 frames a second;
// idle, and with the pointer sweeping across it and brushing its branches. Per frame, the
// CPU time, the pixels painted and how much of the panel that is.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "PaintTally.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/RunLoop.h"
#include "platform/layers/LayerHost.h"
#include "store/AdventStore.h"
#include "tree/TreeGeometry.h"
#include "tree/TreeView.h"

namespace {

using namespace bk;

struct DressedTree {
  std::unique_ptr<Defaults> defaults = Defaults::inMemory();
  AdventStore store{*defaults};
  std::unique_ptr<TreeView> view;
  std::unique_ptr<LayerHost> host;

  explicit DressedTree(double scale, TreeLightShine shine = TreeLightShine::twinkle) {
    Clock::useVirtual(Date{1.7e9}, "UTC");
    RunLoop::reset();
    const char* arts[] = {"o_red",   "o_bell",      "o_candy", "o_pinecone", "o_robin",    "o_snowman", "o_mitten",
                          "o_heart", "o_house",     "o_blue",  "o_mint",     "o_plaid",    "o_icicle",  "o_moon",
                          "o_drop",  "o_gingerman", "o_cocoa", "o_present",  "o_stocking", "o_felttree"};
    store.opened.set({Day::tree, Day::treeLights, Day::treeTop});
    for (const char* a : arts) store.hang(QString::fromLatin1(a));
    store.treeStar.set(true);
    store.treeLightAmount.set(TreeLightAmount::lots);
    store.treeLightSpeed.set(TreeLightSpeed::fast);
    store.treeLightShine.set(shine);
    view = std::make_unique<TreeView>(store);
    const QSizeF size = tree::panelSize(store.treeSize());
    view->setSize(size);
    view->sync();
    host = std::make_unique<LayerHost>(size, scale);
    host->setRootLayer(view->layer());
    for (int i = 0; i < 90; ++i) frame();  // the star settles and the bitmaps of still parts are made
  }
  void frame() {
    RunLoop::advance(1.0 / 30);
    host->update();
  }
};

void report(benchmark::State& state, const PaintTally& tally, const LayerHost& host) {
  tally.report(state, host);
  state.counters["run_bitmaps_kib"] = double(host.runBitmapBytes()) / 1024;
}

void TreeIdleFrame(benchmark::State& state) {
  DressedTree tree(double(state.range(0)));
  PaintTally tally;
  for (auto _ : state) {
    tree.frame();
    tally.add(*tree.host);
  }
  report(state, tally, *tree.host);
}
BENCHMARK(TreeIdleFrame)->Arg(1)->Arg(2)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// One second of the dressed tree at rest, drawn as its panel draws it: at the pace its loops
// ask for (ten frames a second, twenty while the glint flashes), or, for comparison, at
// twenty throughout; its lights twinkling, or fading all together (fade: 1); with snow
// settling on it (snow: 1), handed over every two seconds as falling snow hands it, a few
// perches a little deeper each time. Per second: the CPU time, frames and pixels painted.
void TreeRestingSecond(benchmark::State& state) {
  DressedTree tree(1, state.range(1) != 0 ? TreeLightShine::fade : TreeLightShine::twinkle);
  const bool paced = state.range(0) != 0, snow = state.range(2) != 0;
  std::vector<double> amounts(TreeView::snowPerches().size(), 0.1);
  size_t handed = 0;
  double sinceSnow = 0;
  if (snow) {
    tree.view->setSnow(amounts);
    for (int i = 0; i < 90; ++i) tree.frame();
  }
  PaintTally tally;
  long long frames = 0, seconds = 0;
  for (auto _ : state) {
    for (double spent = 0; spent < 1;) {
      const double step = paced ? tree.view->loopPace().interval : 1.0 / 20;
      RunLoop::advance(step);
      spent += step;
      if (snow && (sinceSnow += step) >= 2) {
        sinceSnow = 0;
        for (int k = 0; k < 3; ++k, ++handed) {
          double& a = amounts[(handed * 7) % amounts.size()];
          a = a >= 0.6 ? 0.1 : a + 0.05;
        }
        tree.view->setSnow(amounts);
      }
      tree.host->update();
      tally.add(*tree.host);
      ++frames;
    }
    ++seconds;
  }
  tally.report(state, *tree.host);
  state.counters["frames_a_second"] = double(frames) / double(std::max(1LL, seconds));
}
BENCHMARK(TreeRestingSecond)
    ->ArgNames({"paced", "fade", "snow"})
    ->Args({0, 0, 0})
    ->Args({1, 0, 0})
    ->Args({1, 1, 0})
    ->Args({1, 0, 1})
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

// The pointer sweeps back and forth across the upper middle of the tree, 12 points a move
// and a little up and down, fifty moves a second (five every three frames): as the
// application's measured pointer phase moves it over the tree. Each move asks the hit mask,
// as the panel does to know whether it takes clicks there.
void TreeBrushedFrame(benchmark::State& state) {
  DressedTree tree(double(state.range(0)));
  const QSizeF size = tree.view->size();
  PaintTally tally;
  const double rise[] = {3, -3, -9, 9};
  double x = 0, y = 2.0 / 3 * size.height(), dx = 12;
  long long frames = 0, moves = 0;
  for (auto _ : state) {
    for (++frames; moves * 3 < frames * 5; ++moves) {
      if (x + dx < 0 || x + dx > 0.92 * size.width()) dx = -dx;
      const QPointF move(dx, rise[moves % 4] * (dx > 0 ? 1 : -1));
      x += move.x(), y += move.y();
      tree.view->mouseMoved({x, y}, move);
      benchmark::DoNotOptimize(tree.view->isDrawn({x, y}));
    }
    tree.frame();
    tally.add(*tree.host);
  }
  report(state, tally, *tree.host);
}
BENCHMARK(TreeBrushedFrame)->Arg(1)->Arg(2)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

}  // namespace
