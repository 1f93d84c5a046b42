// Frame cost of the large countdown calendar on the virtual clock: a page tearing off and
// falling (at the tear panel's 30 frames a second), and the deep snow heaps growing and
// being shaken off by clicks, and the note and flutter under the pointer (at the
// calendar's 20); per frame, the CPU time, the pixels
// painted and how much of the panel that is.
#include <benchmark/benchmark.h>

#include "BenchDesk.h"
#include "PaintTally.h"
#include "desk/CountdownController.h"
#include "platform/Clock.h"
#include "platform/RunLoop.h"
#include "platform/layers/LayerHost.h"
#include "runtime/DecorationPanel.h"

namespace {

using namespace bk;

// A large calendar on one screen in early December, its own panel taken off screen so
// that only the benchmark's host draws.
struct Desk : BenchDesk {
  Desk() {
    store->opened.set({Day::snow, Day::countdown});
    store->countdownSize.set(CountdownSize::large);
    store->snowAmount.set(SnowAmount::heavy);
    store->snowDepth.set(SnowDepth::deep);
    defaults->set("countdownPageDay", 1.0);  // long ago: the first showing tears
    calendar = std::make_unique<CountdownController>(*store, 0);
  }
  std::unique_ptr<CountdownController> calendar;
};

void TearFrame(benchmark::State& state) {
  const double scale = double(state.range(0));
  Desk desk;
  CountdownController& c = *desk.calendar;
  c.refresh();
  c.panel->orderOut();
  std::unique_ptr<LayerHost> host;
  PaintTally tally;
  for (auto _ : state) {
    if (!c.tear()) {
      state.PauseTiming();
      c.tearOff();
      c.tear()->panel->orderOut();
      host = std::make_unique<LayerHost>(c.tear()->panel->frame().size(), scale);
      host->setRootLayer(c.tear()->root);
      host->update();
      state.ResumeTiming();
    }
    RunLoop::advance(1.0 / 30);
    if (!c.tear()) continue;
    host->update();
    tally.add(*host);
  }
  if (host) tally.report(state, *host);
}
BENCHMARK(TearFrame)->MeasureProcessCPUTime()->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Frames of the calendar at its pace, 20 a second, its page of today already torn, drawn
// by the benchmark's own host at the scale of the first argument; `each` acts ahead of
// each frame, given the frame's number from 1.
void timeCalendarFrames(benchmark::State& state, Desk& desk, const std::function<void(long long)>& each) {
  desk.defaults->set("countdownPageDay", Clock::now().seconds);
  CountdownController& c = *desk.calendar;
  c.refresh();
  c.panel->orderOut();
  LayerHost host(QSizeF(400, 400), double(state.range(0)));
  host.setRootLayer(c.root());
  host.update();
  long long step = 0;
  timeFrames(state, host, 1.0 / 20, [&] { each(++step); });
}

// Deep snow on both heaps, a click every two seconds shaking flakes off the binding,
// the heaps settling every second.
void SnowFrame(benchmark::State& state) {
  Desk desk;
  CountdownController& c = *desk.calendar;
  timeCalendarFrames(state, desk, [&](long long step) {
    if (step % 40 != 0) return;
    for (auto& bed : c.snowBeds()) bed.level = 2.4;
    c.drawSnow();
    c.beginDrag({200, 700});
    c.endDrag({200, 700});
  });
}
BENCHMARK(SnowFrame)->MeasureProcessCPUTime()->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The pointer coming onto the calendar (the note glides in), a click (the page
// flutters) and the pointer leaving, over and over: a second and a half a round.
void HoverFrame(benchmark::State& state) {
  Desk desk;
  desk.store->opened.set({Day::countdown});
  CountdownController& c = *desk.calendar;
  timeCalendarFrames(state, desk, [&](long long step) {
    switch (step % 30) {
      case 1: c.hover(true); break;
      case 10:
        c.beginDrag({200, 700});
        c.endDrag({200, 700});
        break;
      case 29: c.hover(false); break;
      default: break;
    }
  });
}
BENCHMARK(HoverFrame)->MeasureProcessCPUTime()->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
