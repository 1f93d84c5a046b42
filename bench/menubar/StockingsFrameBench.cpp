// Frame cost of ten stockings swinging at once, as their panel draws them at 1x and 2x on
// the virtual clock at 60 frames a second, per frame the CPU time (stepping the swing and
// drawing) and the pixels painted: every hook pushed again each two seconds, or the pointer
// brushing to and fro along the row at 800 points a second. With BK_STOCKINGS_SHOT=<prefix>
// it saves frames of the brushed case side by side with the stockings turned exactly.
#include <benchmark/benchmark.h>

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "BenchDesk.h"
#include "PaintTally.h"
#include "menubar/StockingsController.h"
#include "platform/Events.h"
#include "platform/RunLoop.h"
#include "platform/layers/Layer.h"
#include "platform/layers/LayerHost.h"
#include "runtime/DecorationPanel.h"
#include "store/AdventStore.h"

namespace {

using namespace bk;

enum class Swing { pushed, brushed, left };  // left: nothing moves them

// Ten stockings of the three sizes and five designs under the top of the screen, drawn by a
// host of their own.
struct Row {
  explicit Row(double scale) : desk(1.7e9, {0, 0, 1600, 970}, scale), stockings(*desk.store, 0), host(size(), scale) {
    host.setRootLayer(stockings.root());
    host.update();
    across = stockings.rigs().front()->centre({}).y();
  }
  QSizeF size() {
    desk.events.pointerAt = {100, 100};
    AdventStore& store = *desk.store;
    store.opened.set({Day::stockings});
    Stockings list;
    const StockingSize sizes[] = {StockingSize::small, StockingSize::medium, StockingSize::large};
    for (int i = 0; i < 10; ++i)
      list.push_back({QUuid::createUuid(), "Name " + QString::number(i), StockingDesign::all()[size_t(i % 5)].id,
                      std::nullopt, sizes[i % 3]});
    store.stockings.set(list);
    stockings.refresh();
    // Shown, so the swings tick, but drawn here rather than by the panel, to count what each
    // frame paints.
    stockings.panel()->setContentLayer(Layer::make());
    return stockings.panel()->frame().size();
  }
  // One frame of 1/60 s, the stockings moved `how`.
  void frame(Swing how) {
    if (how == Swing::brushed) {
      const double x = std::fmod(double(frames) * 800.0 / 60, 2160);
      desk.events.pointerAt = {200 + (x < 1080 ? x : 2160 - x), across};
      desk.events.pointerMoved.send(desk.events.pointerAt);
    } else if (how == Swing::pushed && frames % 120 == 0) {
      for (const auto& rig : stockings.rigs()) rig->hook.setX(rig->hook.x() + (frames % 240 == 0 ? 40 : -40));
    }
    ++frames;
    RunLoop::advance(1.0 / 60);
    host.update();
  }
  BenchDesk desk;
  StockingsController stockings;
  LayerHost host;
  double across = 0;
  long long frames = 0;
};

void turnEveryLayerExactly(Layer& layer) {
  layer.setKeepsTurns(false);
  for (const auto& sub : layer.sublayers()) turnEveryLayerExactly(*sub);
}

// Frames of the first four stockings brushed and then at rest, turned exactly (left) and as
// drawn (right), one frame a row: <prefix>-<scale>x.png.
void saveShots(const QString& prefix, double scale) {
  const std::vector<long long> shown = {150, 151, 152, 153, 154, 155, 156, 157, 900};
  std::vector<QImage> sides[2];
  for (int drawn = 0; drawn < 2; ++drawn) {
    Row row(scale);
    if (drawn == 0) turnEveryLayerExactly(*row.stockings.root());
    while (row.frames <= shown.back()) {
      row.frame(row.frames < 240 ? Swing::brushed : Swing::left);
      if (std::find(shown.begin(), shown.end(), row.frames) != shown.end())
        sides[drawn].push_back(row.host.image().copy(int(260 * scale), 0, int(400 * scale), int(200 * scale)));
    }
  }
  const QSize cell = sides[0].front().size();
  QImage sheet(cell.width() * 2 + 8, (cell.height() + 4) * int(shown.size()), QImage::Format_ARGB32_Premultiplied);
  sheet.fill(QColor(120, 140, 170));
  QPainter g(&sheet);
  for (size_t k = 0; k < shown.size(); ++k)
    for (int drawn = 0; drawn < 2; ++drawn)
      g.drawImage(drawn * (cell.width() + 8), int(k) * (cell.height() + 4), sides[drawn][k]);
  g.end();
  sheet.save(prefix + "-" + QString::number(scale) + "x.png");
}

void swinging(benchmark::State& state, Swing how) {
  const double scale = double(state.range(0));
  if (const QByteArray shot = qgetenv("BK_STOCKINGS_SHOT"); !shot.isEmpty() && how == Swing::brushed)
    saveShots(QString::fromLocal8Bit(shot), scale);
  Row row(scale);
  PaintTally tally;
  for (auto _ : state) {
    row.frame(how);
    tally.add(row.host);
  }
  tally.report(state, row.host);
}
void StockingsSwingingFrame(benchmark::State& state) { swinging(state, Swing::pushed); }
void StockingsBrushedFrame(benchmark::State& state) { swinging(state, Swing::brushed); }
BENCHMARK(StockingsSwingingFrame)->Arg(2)->Arg(1)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(StockingsBrushedFrame)->Arg(2)->Arg(1)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

}  // namespace
