// The photo garland: the cost of keeping a 4000 by 3000 photo on the shelf, and of one
// frame of eight large photos swaying under twinkling lights (at the panel's rate for the
// sway): per frame, the CPU time, the pixels painted, how much of the panel that is and
// how many rectangles its painted region holds. The same frame without the lights shows
// their share.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdint>

#include "BenchDesk.h"
#include "PaintTally.h"
#include "desk/PhotoGarlandController.h"
#include "platform/RunLoop.h"
#include "platform/layers/LayerHost.h"
#include "runtime/DecorationPanel.h"
#include "store/AdventStore.h"
#include "store/PhotoShelf.h"

namespace {

using namespace bk;

// A photo-like picture: a sky, hills and a sun, so the encoder has real work.
QString photo(const QTemporaryDir& dir, int w, int h, int seed) {
  QImage image(w, h, QImage::Format_RGB32);
  QPainter p(&image);
  QLinearGradient sky(0, 0, 0, h);
  sky.setColorAt(0, QColor(40 + seed * 20, 70, 140));
  sky.setColorAt(1, QColor(240, 180, 110));
  p.fillRect(image.rect(), sky);
  p.setBrush(QColor(60, 90 + seed * 10, 60));
  p.drawEllipse(QPointF(w * 0.3, h * 1.1), w * 0.6, h * 0.5);
  p.setBrush(QColor(255, 240, 190));
  p.drawEllipse(QPointF(w * 0.7, h * 0.3), w * 0.06, w * 0.06);
  p.end();
  const QString path = dir.filePath(QString("photo%1.jpg").arg(seed));
  image.save(path, "JPEG", 90);
  return path;
}

void KeepLargePhoto(benchmark::State& state) {
  QTemporaryDir home;
  qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
  const QString source = photo(home, 4000, 3000, 1);
  for (auto _ : state) {
    const auto item = PhotoShelf::keep(source);
    state.PauseTiming();
    if (item) PhotoShelf::remove(item->file);
    state.ResumeTiming();
  }
}
BENCHMARK(KeepLargePhoto)->Unit(benchmark::kMillisecond);

void SwayFrame(benchmark::State& state) {
  const double scale = double(state.range(0));
  const bool lights = state.range(1) != 0;
  const bool snow = state.range(2) != 0;  // the snow caps growing
  QTemporaryDir home;
  qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
  {
    BenchDesk desk;
    AdventStore& store = *desk.store;
    store.opened.set(snow ? DaySet{Day::photoGarland, Day::snow} : DaySet{Day::photoGarland});
    store.photoSize.set(PhotoSize::large);
    store.photoLights.set(lights);
    QStringList files;
    for (int i = 0; i < 8; ++i) files << photo(home, i % 2 ? 1600 : 1000, 1000, i);
    store.addPhotos(files);
    while (store.photosComing() > 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    PhotoGarlandController garland(store, 0);
    garland.refresh();
    garland.garland().setBackingScale(scale);  // drawn as on a screen of that scale
    garland.garland().sync();
    garland.panel->pausesWhenHidden = false;  // only the benchmark's host draws, and it runs on
    garland.panel->orderOut();
    LayerHost host(garland.panel->frame().size(), scale);
    host.setRootLayer(garland.garland().layer());
    host.update();
    PaintTally tally;
    const double step = garland.garland().loopInterval();
    double rects = 0;
    for (auto _ : state) {
      RunLoop::advance(step);
      garland.garland().swayTo(Clock::media());
      rects += host.update().rectCount();
      tally.add(host);
    }
    tally.report(state, host);
    state.counters["frames_per_s"] = 1 / step;
    state.counters["region_rects_per_frame"] = rects / double(std::max<std::int64_t>(1, state.iterations()));
  }
}
BENCHMARK(SwayFrame)
    ->MeasureProcessCPUTime()
    ->ArgNames({"scale", "lights", "snow"})
    ->Args({1, 1, 0})
    ->Args({2, 1, 0})
    ->Args({1, 0, 0})
    ->Args({2, 0, 0})
    ->Args({1, 0, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
