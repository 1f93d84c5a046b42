// The mistletoe's costs off screen: making the paper grain, and one frame of the love
// note opening (the envelope growing in, its seal, flap and card moving, the drifting
// hearts) at its panel's 30 frames a second, recorded and painted as the note panel
// paints it; per frame, the CPU time and the area painted.
#include <benchmark/benchmark.h>

#include "BenchDesk.h"
#include "components/PaperGrain.h"
#include "menubar/MistletoeController.h"
#include "platform/RunLoop.h"
#include "platform/fake/FakeDesktop.h"
#include "platform/fake/FakePanel.h"
#include "platform/ui/PanelHost.h"
#include "runtime/DecorationPanel.h"
#include "store/Day.h"

namespace {

using namespace bk;

void MakePaperGrain(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(PaperGrain::make());
}
BENCHMARK(MakePaperGrain)->Unit(benchmark::kMillisecond);

// The mistletoe grown on one screen, the user active.
struct Desk : BenchDesk {
  Desk() {
    store->opened.set({Day::mistletoe});
    mistletoe = std::make_unique<MistletoeController>(*store);
    mistletoe->refresh();
    RunLoop::advance(3);
  }
  std::unique_ptr<MistletoeController> mistletoe;
};

// Opens a note, lets it play for three seconds, and opens the next (0); the heart
// offered (1); the note open and still but for the drifting hearts (2).
void NoteFrame(benchmark::State& state) {
  const int phase = int(state.range(0));
  Desk desk;
  MistletoeController& m = *desk.mistletoe;
  m.showHeart();
  RunLoop::advance(1);
  if (phase == 2) {
    m.openNote();
    RunLoop::advance(3);
  }
  auto& panel = fake::FakePanel::of(m.notePanel()->window());
  const int before = m.noteHost().canvas().framesPainted();
  const double area = m.noteHost().canvas().areaPainted();
  long long step = 0;
  for (auto _ : state) {
    if (phase == 0 && step++ % 90 == 0) m.openNote();
    RunLoop::advance(1.0 / 30);
    benchmark::DoNotOptimize(panel.render());
  }
  const auto& canvas = m.noteHost().canvas();
  const double frames = std::max(1, canvas.framesPainted() - before);
  state.counters["painted_pt2_per_frame"] = (canvas.areaPainted() - area) / frames;
  state.counters["painted_share"] = (canvas.areaPainted() - area) / frames / (250.0 * 250.0);
}
// 300 frames: ten seconds, within the open note's fourteen.
BENCHMARK(NoteFrame)->Arg(0)->Arg(1)->Arg(2)->Iterations(300)->Unit(benchmark::kMillisecond);

}  // namespace
