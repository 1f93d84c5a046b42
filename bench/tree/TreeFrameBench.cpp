// Frame cost of the dressed tree as its panel draws it: 20 ornaments, lots of fast
// twinkling lights and the star, idle, on the virtual clock at the panel's 30 frames a
// second; per frame, the CPU time, the pixels painted and how much of the panel that is.
#include <benchmark/benchmark.h>

#include <iterator>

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

void TreeIdleFrame(benchmark::State& state) {
  const double scale = double(state.range(0));
  Clock::useVirtual(Date{1.7e9}, "UTC");
  RunLoop::reset();
  auto defaults = Defaults::inMemory();
  AdventStore store(*defaults);
  const char* arts[] = {"o_red",  "o_bell",  "o_candy", "o_pinecone", "o_robin",  "o_snowman",  "o_mitten",
                        "o_heart", "o_house", "o_blue",  "o_mint",     "o_plaid",  "o_icicle",   "o_moon",
                        "o_drop", "o_gingerman", "o_cocoa", "o_present", "o_stocking", "o_felttree"};
  store.opened.set({1, 12, 24});
  for (const char* a : arts) store.hang(QString::fromLatin1(a));
  store.treeStar.set(true);
  store.treeLightAmount.set(TreeLightAmount::lots);
  store.treeLightSpeed.set(TreeLightSpeed::fast);
  store.treeLightShine.set(TreeLightShine::twinkle);
  TreeView view(store);
  const QSizeF size = tree::panelSize(store.treeSize());
  view.setSize(size);
  view.sync();
  LayerHost host(size, scale);
  host.setRootLayer(view.layer());
  for (int i = 0; i < 90; ++i) {  // the star settles and the bitmaps of still parts are made
    RunLoop::advance(1.0 / 30);
    host.update();
  }
  PaintTally tally;
  for (auto _ : state) {
    RunLoop::advance(1.0 / 30);
    host.update();
    tally.add(host);
  }
  tally.report(state, host);
  state.counters["run_bitmaps_kib"] = double(host.runBitmapBytes()) / 1024;
}
BENCHMARK(TreeIdleFrame)->Arg(1)->Arg(2)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

}  // namespace
