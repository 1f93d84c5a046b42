// Frame cost of a 1200 x 800 wrap being put on and taken off, on the virtual clock at 30
// frames a second, and of one read of the window list with six panes and their trims.
#include <benchmark/benchmark.h>

#include "BenchDesk.h"
#include "focus/WrapController.h"
#include "platform/Events.h"
#include "platform/RunLoop.h"
#include "platform/Screens.h"
#include "platform/WindowSource.h"
#include "platform/layers/Layer.h"
#include "platform/layers/LayerHost.h"
#include "runtime/WindowList.h"
#include "store/AdventStore.h"

namespace {

using namespace bk;

// Windows of known number, pid and bounds for the wrap to read; the list is reset on construction
// so that nothing kept from an earlier benchmark carries over.
struct Desk : BenchDesk {
  Desk() : BenchDesk(1.7e9, {0, 0, 1600, 976}) {
    WindowList::resetForTesting();
    events.pid = 1;
  }
  // The number doubles as pid and names the owner, so each window belongs to a different app:
  // add(2, ...) gives pid 2 and "app2", while number 1 shares its pid with events.pid.
  void add(std::uint32_t number, QRectF bounds) {
    WindowInfo w;
    w.number = number;
    w.pid = number;
    w.bounds = bounds;
    w.owner = QStringLiteral("app%1").arg(number);
    windows.windows.push_back(w);
  }
};

// Arg 0 the put-on, 1 the take-off.
void WrapMotionFrame(benchmark::State& state) {
  Desk desk;
  desk.add(1, {0, 0, 400, 300});
  desk.add(2, {100, 100, 1200, 800});
  AdventStore& store = *desk.store;
  store.wrapWhen.set(WrapWhen::always);
  store.wrapStyle.set(BowStyle::candy);
  WrapController wrap(store);
  wrap.start();
  // Window 2 is the 1200 x 800 one, the size the host is given below.
  const auto pane = wrap.panes().at(2);
  LayerHost host(QSizeF(1200, 800), 1);
  host.setRootLayer(pane->root);
  host.update();
  long long frames = 0;
  double t = 0;
  for (auto _ : state) {
    // The clock moves 1/30 s a frame, so a motion restarts after about 45 frames; frames == 0
    // starts the first, with the restart itself left untimed.
    if (t >= 1.5 || frames == 0) {  // start the motion again
      state.PauseTiming();
      if (state.range(0) == 0) {
        wrap.putOn(*pane);
      } else {
        // The same pane is taken off repeatedly, so its goneAt is emptied before each new
        // take-off.
        pane->goneAt.reset();
        wrap.takeOff(pane);
      }
      t = 0;
      state.ResumeTiming();
    }
    RunLoop::advance(1.0 / 30);
    t += 1.0 / 30;
    host.update();
    ++frames;
  }
}
BENCHMARK(WrapMotionFrame)->MeasureProcessCPUTime()->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void WindowRead(benchmark::State& state) {
  Desk desk;
  desk.add(1, {0, 0, 400, 300});
  // Six overlapping windows, stepping from (80, 60) for n = 2 to (280, 210) for n = 7.
  for (std::uint32_t n = 2; n <= 7; ++n) desk.add(n, {40.0 * n, 30.0 * n, 700, 500});
  AdventStore& store = *desk.store;
  store.wrapWhen.set(WrapWhen::always);
  store.wrapStyle.set(BowStyle::mix);
  WrapController wrap(store);
  wrap.start();
  for (auto _ : state) {
    // Reset before every read, inside the timing, so that no read starts from the previous one's
    // list.
    WindowList::resetForTesting();
    wrap.readWindows();
  }
  state.counters["panes"] = double(wrap.panes().size());
  state.counters["trims"] = double(wrap.trims().size());
}
BENCHMARK(WindowRead)->Unit(benchmark::kMicrosecond);

}  // namespace
