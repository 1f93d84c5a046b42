// Cost of one knit picture, made anew on every blanket drop: for a cloth of 1600 x 900
// points (3200 x 1800 pixels, the largest picture not scaled down), for a blanket over
// a 1600 x 900 window (cloth / 1.7), and scaled down to the 3200-pixel cap.
#include <benchmark/benchmark.h>

#include <QString>

#include "focus/KnitPainter.h"

namespace {

const char* const kPatterns[] = {"plaid", "snowfall", "uglyparty"};

void paint(benchmark::State& state, QSizeF size) {
  const QString pattern = QString::fromLatin1(kPatterns[state.range(0)]);
  state.SetLabel(pattern.toStdString());
  for (auto _ : state) {
    const QImage picture = bk::KnitPainter::picture(pattern, size);
    benchmark::DoNotOptimize(picture.constBits());
  }
}

void BM_KnitPicture1600x900(benchmark::State& state) { paint(state, {1600, 900}); }
void BM_KnitPictureForA1600x900Window(benchmark::State& state) { paint(state, {1600 / 1.7, 900 / 1.7}); }
void BM_KnitPictureScaledDown2600x1500(benchmark::State& state) { paint(state, {2600, 1500}); }

BENCHMARK(BM_KnitPicture1600x900)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KnitPictureForA1600x900Window)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KnitPictureScaledDown2600x1500)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace
