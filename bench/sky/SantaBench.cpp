// Frame cost of Santa's team crossing a 1600 x 1000 screen with its sparkle trail and
// waving banner, at the flight panel's 25 frames a second on the virtual clock, flight
// after flight (a minute of them, so that runs compare); per frame, the CPU time, the
// pixels painted and how much of the panel that is. With BK_SANTA_SHOT=<prefix> it saves
// four frames of the first crossing, one a row: <prefix>-<scale>x.png.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include "PaintTally.h"
#include "dock/DockDesk.h"
#include "platform/layers/Layer.h"
#include "platform/layers/LayerHost.h"
#include "runtime/DecorationPanel.h"
#include "sky/SantaController.h"
#include "store/Day.h"

namespace {

using namespace bk;

void SantaFlightFrame(benchmark::State& state) {
  const double scale = double(state.range(0));
  DockDesk desk;
  desk.store->opened.set({Day::santa});
  SantaController santa(*desk.store, 1);  // a further display's copy: the flight without drops
  desk.screens.set({Screen{"main", {0, 0, 1600, 1000}, {0, 70, 1600, 906}, 1, 0},
                    Screen{"side", {1600, 0, 1600, 1000}, {1600, 0, 1600, 976}, 1, 0}});
  desk.defaults->set("decorationDisplay", "every");
  santa.refresh();
  std::unique_ptr<LayerHost> host;
  int frames = 0;
  auto fly = [&] {
    desk.store->santaFlights.set(desk.store->santaFlights() + 1);
    santa.refresh();
    // Drawn here rather than by the panel, to count what each frame paints.
    santa.panel()->setContentLayer(Layer::make());
    host = std::make_unique<LayerHost>(santa.panel()->frame().size(), scale);
    host->setRootLayer(santa.root());
  };
  fly();
  const QByteArray shot = qgetenv("BK_SANTA_SHOT");
  std::vector<QImage> shots;
  PaintTally tally;
  for (auto _ : state) {
    RunLoop::advance(1.0 / 25);
    if (!santa.flying()) {
      state.PauseTiming();
      fly();
      state.ResumeTiming();
    }
    host->update();
    tally.add(*host);
    if (!shot.isEmpty() && shots.size() < 4 && desk.store->santaFlights() == 1 && ++frames % 25 == 0)
      shots.push_back(host->image().copy());
  }
  tally.report(state, *host);
  if (!shots.empty()) {
    QImage sheet(shots.front().width(), shots.front().height() * int(shots.size()), QImage::Format_ARGB32);
    sheet.fill(QColor(70, 90, 120));
    QPainter g(&sheet);
    for (size_t i = 0; i < shots.size(); ++i) g.drawImage(0, int(i) * shots.front().height(), shots[i]);
    g.end();
    sheet.save(QString::fromLocal8Bit(shot) + "-" + QString::number(scale) + "x.png");
  }
}
BENCHMARK(SantaFlightFrame)->Arg(1)->Arg(2)->Iterations(1500)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

}  // namespace
