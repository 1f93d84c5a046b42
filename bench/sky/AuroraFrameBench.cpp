// Frame cost of one northern-lights sky at half reach with stars over a 1600 by 1000 and
// a 2560 by 1440 screen, drawn at the sky's own frame rate on the virtual clock: the
// curtains drifting, the same with the pointer stirring them, and built still (reduce
// motion), where nothing is drawn after the first frame; drifting also as a display with no
// compositor takes it (shown through the panel's cover), and drifting over 1600 by 1000
// points at 2x. Per frame, the CPU time, the pixels painted and their share of the sky.
//
// With AURORA_SHOTS=<folder> it also writes one frame of each palette over a light and
// a dark wallpaper, at 1x and 2x, to look at.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "PaintTally.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/RunLoop.h"
#include "platform/fake/FakePanel.h"
#include "platform/layers/GradientLayer.h"
#include "platform/layers/LayerHost.h"
#include "platform/layers/Transaction.h"
#include "platform/x11/X11Panel.h"
#include "runtime/DecorationPanel.h"
#include "sky/AuroraController.h"
#include "sky/AuroraSky.h"
#include "store/AdventStore.h"

namespace {

using namespace bk;

// One sky over the top 60 % of a screen, its own panel taken off screen so that only
// the benchmark's host draws.
struct Night {
  explicit Night(QSizeF screen, bool still = false, double scale = 1) {
    Clock::useVirtual(Date{1.765e9}, "UTC");
    RunLoop::reset();
    fake::FakePanel::install();
    const double h = std::round(screen.height() * 0.6);
    sky = std::make_unique<AuroraSky>(AuroraController::level);
    static_cast<fake::FakePanel&>(sky->panel->window()).scale = scale;
    sky->lay(store, QRectF(0, screen.height() - h, screen.width(), h), false, still);
    sky->panel->pausesWhenHidden = false;  // hidden here, but its clock runs for the benchmark's host
    sky->panel->orderOut();
    interval = AuroraSky::frameInterval(1);
    host = std::make_unique<LayerHost>(sky->panel->frame().size(), scale);
    host->setRootLayer(sky->root);
    host->update();
  }
  ~Night() {
    host.reset();
    sky.reset();
  }
  std::unique_ptr<Defaults> defaults = Defaults::inMemory();
  AdventStore store{*defaults};
  std::unique_ptr<AuroraSky> sky;
  std::unique_ptr<LayerHost> host;
  double interval = 0;
};

// 0: 1600 by 1000, 1: 2560 by 1440, 2: 1600 by 1000 points at 2x.
QSizeF screenOf(const benchmark::State& state) { return state.range(0) == 1 ? QSizeF(2560, 1440) : QSizeF(1600, 1000); }
double scaleOf(const benchmark::State& state) { return state.range(0) == 2 ? 2 : 1; }

void Drifting(benchmark::State& state) {
  Night night(screenOf(state), false, scaleOf(state));
  PaintTally tally;
  for (auto _ : state) {
    RunLoop::advance(night.interval);
    night.host->update();
    tally.add(*night.host);
  }
  tally.report(state, *night.host);
}
BENCHMARK(Drifting)->Arg(0)->Arg(1)->Arg(2)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// The same frames as a display with no compositor takes them: each area painted also
// shown through the panel's cover (only pixels at least half opaque, opaque in their own
// colour) into a bitmap of its size, as the panel stages a put.
void Bare(benchmark::State& state) {
  Night night(screenOf(state));
  PaintTally tally;
  x11::Cover cover;
  cover.resize(night.host->image().size());
  QImage staged;
  for (auto _ : state) {
    RunLoop::advance(night.interval);
    x11::Cover::Changes changes;
    for (const QRect& r : night.host->update()) {
      if (staged.width() < r.width() || staged.height() < r.height())
        staged = QImage(std::max(staged.width(), r.width()), std::max(staged.height(), r.height()),
                        QImage::Format_ARGB32_Premultiplied);
      cover.show(night.host->image(), r, staged, r.topLeft(), changes);
    }
    tally.add(*night.host);
  }
  tally.report(state, *night.host);
}
BENCHMARK(Bare)->Arg(0)->Arg(1)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void Stirred(benchmark::State& state) {
  Night night(screenOf(state));
  PaintTally tally;
  double x = 200;
  for (auto _ : state) {
    x = std::fmod(x + 40, night.sky->root->bounds().width());
    Transaction::withoutActions([&] {
      night.sky->stirSpot->setFrame(QRectF(x - 260, 0, 520, night.sky->root->bounds().height()));
      night.sky->stirPatch->setOpacity(0.8);
    });
    RunLoop::advance(night.interval);
    night.host->update();
    tally.add(*night.host);
  }
  tally.report(state, *night.host);
}
BENCHMARK(Stirred)->Arg(0)->Arg(1)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// How far the picture moves between frames at the sky's frame interval times range(0)/4:
// per frame, the share of pixels whose channels change at all, by more than 4 and by more
// than 16 levels in 255, and the largest change. Fewer frames are only as good as these
// steps stay small.
void Steps(benchmark::State& state) {
  Night night(QSizeF(1600, 1000));
  const double interval = night.interval * double(state.range(0)) / 4;
  RunLoop::advance(37);
  night.host->update();
  QImage before = night.host->image().copy();
  double any = 0, over4 = 0, over16 = 0, frames = 0;
  int largest = 0;
  for (auto _ : state) {
    RunLoop::advance(interval);
    night.host->update();
    const QImage& now = night.host->image();
    long long a = 0, b = 0, c = 0;
    for (int y = 0; y < now.height(); ++y) {
      const auto* p = reinterpret_cast<const QRgb*>(now.constScanLine(y));
      const auto* q = reinterpret_cast<const QRgb*>(before.constScanLine(y));
      for (int x = 0; x < now.width(); ++x) {
        const int d = std::max({std::abs(qRed(p[x]) - qRed(q[x])), std::abs(qGreen(p[x]) - qGreen(q[x])),
                                std::abs(qBlue(p[x]) - qBlue(q[x])), std::abs(qAlpha(p[x]) - qAlpha(q[x]))});
        a += d > 0, b += d > 4, c += d > 16;
        largest = std::max(largest, d);
      }
    }
    const double whole = double(now.width()) * now.height();
    any += double(a) / whole, over4 += double(b) / whole, over16 += double(c) / whole;
    ++frames;
    before = now.copy();
  }
  state.counters["interval_s"] = interval;
  state.counters["changed_share"] = any / frames;
  state.counters["over_4_share"] = over4 / frames;
  state.counters["over_16_share"] = over16 / frames;
  state.counters["largest_step"] = largest;
}
BENCHMARK(Steps)->DenseRange(2, 8, 2)->Iterations(60)->Unit(benchmark::kMillisecond);

void Still(benchmark::State& state) {
  Night night(screenOf(state), true);
  PaintTally tally;
  for (auto _ : state) {
    RunLoop::advance(night.interval);
    if (!night.host->needsUpdate()) {
      tally.frames++;
      continue;
    }
    night.host->update();
    tally.add(*night.host);
  }
  tally.report(state, *night.host);
}
BENCHMARK(Still)->Arg(0)->Arg(1)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// Looks: every palette at medium brightness over a light and a dark wallpaper, a flare, and
// the pointer's patch stirring the violet sky.
void writeShots(const QString& folder, double scale) {
  const QSizeF screen(1600, 1000);
  for (AuroraColours colours : allCases<AuroraColours>()) {
    Night night(screen, false, scale);
    night.store.auroraColours.set(colours);
    night.sky->lay(night.store, night.sky->panel->frame(), false, false);
    RunLoop::advance(37);
    const bool flare = colours == AuroraColours::green, stirred = colours == AuroraColours::violet;
    if (flare) night.sky->flare->colour->addAnimation(AuroraController::surge(), "surge");
    if (stirred)
      Transaction::withoutActions([&] {
        night.sky->stirSpot->setFrame(QRectF(500, 0, 520, night.sky->root->bounds().height()));
        night.sky->stirPatch->setOpacity(0.8);
      });
    RunLoop::advance(flare ? 4 : 0.1);
    night.host->update();
    for (bool light : {false, true}) {
      QImage wall(night.host->image().size(), QImage::Format_ARGB32_Premultiplied);
      QPainter p(&wall);
      QLinearGradient g(0, 0, wall.width(), wall.height());
      g.setColorAt(0, light ? QColor(170, 200, 225) : QColor(20, 40, 60));
      g.setColorAt(1, light ? QColor(235, 225, 200) : QColor(40, 60, 45));
      p.fillRect(wall.rect(), g);
      p.drawImage(0, 0, night.host->image());
      p.end();
      wall.save(folder + "/aurora_" + rawText(colours) + (flare ? "_flare" : "") + (stirred ? "_stirred" : "") +
                (light ? "_light" : "_dark") + (scale > 1 ? "@2x" : "") + ".png");
    }
  }
}

// Writes the pictures when asked; costs nothing otherwise.
void Looks(benchmark::State& state) {
  const QByteArray folder = qgetenv("AURORA_SHOTS");
  for (auto _ : state)
    if (!folder.isEmpty())
      for (double scale : {1.0, 2.0}) writeShots(QString::fromLocal8Bit(folder), scale);
}
BENCHMARK(Looks)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
