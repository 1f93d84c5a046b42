// Cost of one blur of a 1240 x 840 layer (a 1200 x 800 window's fog with room for the
// spread), at the radii a fog clearing away passes through, and a soft shadow's small one.
#include <benchmark/benchmark.h>

#include <QImage>

#include "platform/layers/Blur.h"

namespace {

void BM_Blur(benchmark::State& state) {
  const double sigma = double(state.range(0)) / 2;
  QImage image(1240, 840, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, (x / 7 + y / 5) % 3 ? qRgba(180, 190, 210, 220) : 0);
  for (auto _ : state) {
    QImage copy = image.copy();
    bk::blurImage(copy, copy.size(), sigma);
    benchmark::DoNotOptimize(copy.constBits());
  }
  state.SetLabel("sigma " + std::to_string(sigma));
}
BENCHMARK(BM_Blur)->Arg(1)->Arg(4)->Arg(7)->Arg(14)->Arg(28)->Unit(benchmark::kMillisecond);

}  // namespace
