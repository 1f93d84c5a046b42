// What showing repainted areas costs on a display with no compositor: each pixel made
// opaque in its own colour or clear, and the window's cut followed where that changed.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <random>
#include <vector>

#include "platform/x11/X11Panel.h"

namespace {

// Two frames of the same flakes, the second a few pixels lower, and each flake's area
// over both: shown one after the other, every flake's edge changes what is covered.
struct Flakes {
  QImage frames[2];
  std::vector<QRect> areas;
  Flakes() {
    std::mt19937 random(3);
    for (QImage& f : frames) {
      f = QImage(1600, 1000, QImage::Format_ARGB32_Premultiplied);
      f.fill(Qt::transparent);
    }
    QPainter a(&frames[0]), b(&frames[1]);
    for (QPainter* g : {&a, &b}) {
      g->setRenderHint(QPainter::Antialiasing);
      g->setPen(Qt::NoPen);
      g->setBrush(QColor(255, 255, 255, 230));
    }
    for (int i = 0; i < 400; ++i) {
      const double r = 1.5 + random() % 40 / 10.0, x = random() % 1580 + 10, y = random() % 970 + 10;
      const double drop = 1 + random() % 3;
      a.drawEllipse(QPointF(x, y), r, r);
      b.drawEllipse(QPointF(x, y + drop), r, r);
      areas.push_back(QRectF(x - r - 1, y - r - 1, 2 * r + 2, 2 * r + 2 + drop).toAlignedRect());
    }
  }
};

void FlakesFalling(benchmark::State& state) {
  static const Flakes flakes;
  bk::x11::Cover cover;
  cover.resize(flakes.frames[0].size());
  QImage out(64, 64, QImage::Format_ARGB32_Premultiplied);
  long long pixels = 0;
  int k = 0;
  for (auto _ : state) {
    bk::x11::Cover::Changes changes;
    for (const QRect& r : flakes.areas) {
      cover.show(flakes.frames[k], r, out, r.topLeft(), changes);
      pixels += static_cast<long long>(r.width()) * r.height();
    }
    benchmark::DoNotOptimize(changes);
    k ^= 1;
  }
  state.counters["px_per_s"] = benchmark::Counter(double(pixels), benchmark::Counter::kIsRate);
}
BENCHMARK(FlakesFalling)->Unit(benchmark::kMicrosecond);

// A glowing picture fading: colours change, what is covered does not.
void GlowFading(benchmark::State& state) {
  QImage frames[2];
  for (int k = 0; k < 2; ++k) {
    frames[k] = QImage(400, 400, QImage::Format_ARGB32_Premultiplied);
    frames[k].fill(Qt::transparent);
    QPainter g(&frames[k]);
    g.setRenderHint(QPainter::Antialiasing);
    QRadialGradient glow(200, 200, 200);
    glow.setColorAt(0, QColor(255, 230, 180, k ? 250 : 200));
    glow.setColorAt(1, QColor(255, 230, 180, 0));
    g.fillRect(frames[k].rect(), glow);
  }
  bk::x11::Cover cover;
  cover.resize(frames[0].size());
  QImage out(frames[0].size(), QImage::Format_ARGB32_Premultiplied);
  bk::x11::Cover::Changes changes;
  cover.show(frames[0], frames[0].rect(), out, QPoint(0, 0), changes);
  int k = 1;
  for (auto _ : state) {
    changes = {};
    cover.show(frames[k], frames[k].rect(), out, QPoint(0, 0), changes);
    benchmark::DoNotOptimize(changes);
    k ^= 1;
  }
  state.counters["px_per_s"] =
      benchmark::Counter(400.0 * 400 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(GlowFading)->Unit(benchmark::kMicrosecond);

}  // namespace
