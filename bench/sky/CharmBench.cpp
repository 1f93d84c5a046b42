// Frame cost of the pointer charm on a 1600 x 1000 screen: the pointer zigzagging fast
// with the trail at its 50 crumbs, one step of 1/60 s and the redraw of what
// changed; per frame, the CPU time, the pixels painted and how much of the panel that is.
// Also a fade out at rest and in at the next move, which should repaint about the charm.
#include <benchmark/benchmark.h>

#include <memory>

#include "BenchDesk.h"
#include "PaintTally.h"
#include "platform/RunLoop.h"
#include "platform/fake/FakeCursors.h"
#include "platform/fake/FakeDesktop.h"
#include "platform/layers/LayerHost.h"
#include "runtime/DecorationPanel.h"
#include "sky/CursorController.h"
#include "store/Day.h"

namespace {

using namespace bk;

// The charm on one screen, the pointer showing the arrow, its own panel taken off screen
// so that only the benchmark's host draws.
struct Desk : BenchDesk {
  Desk() {
    CursorImage arrow;
    arrow.width = 24;
    arrow.height = 24;
    arrow.pixels.assign(24 * 24, 0);
    cursors.themeArrows = {arrow};
    cursors.shown = arrow;
    Cursors::install(&cursors);
    store->opened.set({Day::cursor});
    events.pointerAt = {800, 500};
    charm = std::make_unique<CursorController>(*store);
    charm->refresh();
    charm->panel()->orderOut();
  }
  ~Desk() {
    charm.reset();
    Cursors::install(nullptr);
  }
  // One frame of a zigzag 160 points to and fro every 8 frames, the trail topped up to its
  // 50 crumbs beside what the swing sheds.
  void frame(long long i) {
    while (charm->crumbs().size() < CursorController::kMaxCrumbs && charm->bob())
      charm->addCrumb(*charm->bob(), {(i / 8) % 2 == 0 ? -1.0 : 1.0, 0});
    events.pointerAt += QPointF((i / 8) % 2 == 0 ? 20 : -20, (i / 5) % 2 == 0 ? 3 : -3);
    events.pointerMoved.send(events.pointerAt);
    RunLoop::advance(1.0 / 60);
  }
  fake::FakeCursors cursors;
  std::unique_ptr<CursorController> charm;
};

void SwingWithFullTrail(benchmark::State& state) {
  Desk desk;
  desk.store->cursorStyle.set(CursorStyle(state.range(1)));
  desk.charm->refresh();
  LayerHost host(desk.charm->panel()->frame().size(), double(state.range(0)));
  host.setRootLayer(desk.charm->root());
  long long i = 0;
  for (; i < 60; ++i) desk.frame(i);
  host.update();
  PaintTally tally;
  double crumbs = 0;
  for (auto _ : state) {
    desk.frame(i++);
    host.update();
    tally.add(host);
    crumbs += double(desk.charm->crumbs().size());
  }
  tally.report(state, host);
  state.counters["crumbs"] = crumbs / double(std::max<long long>(1, tally.frames));
}
BENCHMARK(SwingWithFullTrail)
    ->ArgNames({"scale", "style"})
    ->Args({1, int(CursorStyle::man)})
    ->Args({2, int(CursorStyle::man)})
    ->Args({2, int(CursorStyle::snowman)})
    ->Args({2, int(CursorStyle::stocking)})
    ->Unit(benchmark::kMillisecond);

// The charm fading out after the pointer rests and fading in at its next move, frame by
// frame: what a fade repaints, trail gone.
void FadeOutAndIn(benchmark::State& state) {
  Desk desk;
  LayerHost host(desk.charm->panel()->frame().size(), double(state.range(0)));
  host.setRootLayer(desk.charm->root());
  long long i = 0;
  for (; i < 30; ++i) desk.frame(i);
  host.update();
  PaintTally tally;
  for (auto _ : state) {
    RunLoop::advance(4.1);  // rest: the fade out starts, the trail falls away
    host.update();
    for (int k = 0; k < 18; ++k) {
      RunLoop::advance(1.0 / 60);
      host.update();
      tally.add(host);
    }
    desk.events.pointerAt += QPointF(30, 0);  // one move: the fade in
    desk.events.pointerMoved.send(desk.events.pointerAt);
    for (int k = 0; k < 9; ++k) {
      RunLoop::advance(1.0 / 60);
      host.update();
      tally.add(host);
    }
    desk.events.pointerAt -= QPointF(30, 0);
  }
  tally.report(state, host);
}
BENCHMARK(FadeOutAndIn)->ArgName("scale")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
