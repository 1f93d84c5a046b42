// Frame cost of the layer engine: a full-screen scene of 700 falling image
// particles and a shadowed shape whose path changes every frame, drawn frame by
// frame at 30 fps into a host's backing store; and the cost of a frame in which
// only a small layer moves; and a turned sprite's sampling.
#include <benchmark/benchmark.h>

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "SnowEmitter.h"
#include "platform/Clock.h"
#include "platform/RunLoop.h"
#include "platform/layers/Animation.h"
#include "platform/layers/EmitterLayer.h"
#include "platform/layers/LayerHost.h"
#include "platform/layers/ShapeLayer.h"
#include "platform/layers/SmoothTurn.h"

namespace {

using namespace bk;

QPainterPath blob(double t) {
  QPainterPath path;
  for (int i = 0; i <= 24; ++i) {
    const double a = i * 2 * M_PI / 24;
    const double r = 120 + 25 * std::sin(3 * a + 2 * t);
    const QPointF p(200 + r * std::cos(a), 200 + r * std::sin(a));
    i == 0 ? path.moveTo(p) : path.lineTo(p);
  }
  path.closeSubpath();
  return path;
}

struct Scene {
  std::shared_ptr<Layer> root = Layer::make();
  std::shared_ptr<EmitterLayer> snow;
  std::shared_ptr<ShapeLayer> shape = ShapeLayer::make();
  std::shared_ptr<Layer> mover = Layer::make();
  LayerHost host;

  Scene(double scale, bool particles) : host({1920, 1080}, scale) {
    Clock::useVirtual(Date{1.7e9}, "UTC");
    RunLoop::reset();
    root->setFrame({0, 0, 1920, 1080});
    snow = bench::snowEmitter({1920, 1080}, particles ? 70 : 0);
    snow->setSeed(1);
    shape->setFrame({700, 300, 400, 400});
    shape->setFillColor(QColor(200, 40, 40));
    shape->setShadowOpacity(0.5);
    shape->setShadowRadius(12);
    shape->setShadowOffset({0, -8});
    mover->setFrame({100, 100, 40, 40});
    mover->setBackgroundColor(Qt::yellow);
    root->addSublayer(snow);
    root->addSublayer(shape);
    root->addSublayer(mover);
    host.setRootLayer(root);
    // Let the snow fill the screen: 70 a second living 10 s is 700 flakes.
    for (int i = 0; i < 12 * 30; ++i) frame(i, particles);
  }

  void frame(int i, bool changeShape) {
    RunLoop::advance(1.0 / 30);
    if (changeShape) shape->setPath(blob(i / 30.0));
    host.update();
  }
};

void runScene(benchmark::State& state, double scale) {
  Scene scene(scale, true);
  int i = 0;
  for (auto _ : state) scene.frame(i++, true);
  state.counters["particles"] = double(scene.snow->particleCount());
}

void BM_Snow700AndShadowedShape_1080p(benchmark::State& state) { runScene(state, 1); }
void BM_Snow700AndShadowedShape_2160p(benchmark::State& state) { runScene(state, 2); }

// Only a 40-point square moves over an otherwise still full-screen scene.
void BM_SmallChangeOnStillScene_1080p(benchmark::State& state) {
  Scene scene(1, false);
  scene.shape->setPath(blob(0));
  scene.host.update();
  int i = 0;
  for (auto _ : state) {
    RunLoop::advance(1.0 / 30);
    scene.mover->setPosition({120.0 + (i++ % 400), 120.0});
    scene.host.update();
  }
}

// Slow snow of 600 small flakes over a night sky the size of a 2560 x 1440 screen (a colour and
// a picture of stars at the screen's pixels), frame by frame at 24 fps: what a veil of snow
// costs when only the sky under the flakes is laid again.
void BM_SnowOverStarField_1440p(benchmark::State& state) {
  Clock::useVirtual(Date{1.7e9}, "UTC");
  RunLoop::reset();
  const QSize size(2560, 1440);
  QImage stars(size, QImage::Format_ARGB32_Premultiplied);
  stars.fill(Qt::transparent);
  {
    QPainter g(&stars);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(Qt::NoPen);
    for (int i = 0; i < 400; ++i) {
      g.setBrush(QColor(255, 250, 230, 90 + (i * 37) % 130));
      const double r = 0.6 + (i % 5) * 0.35;
      g.drawEllipse(QPointF((i * 7919) % size.width(), (i * 104729) % size.height()), r, r);
    }
  }
  auto root = Layer::make();
  root->setFrame({0, 0, 2560, 1440});
  root->setBackgroundColor(QColor(9, 15, 36, 204));
  root->setContents(stars);
  auto snow = bench::snowEmitter({2560, 1440}, 0);
  auto cell = snow->emitterCells().front();
  cell->birthRate = 20, cell->lifetime = 30;
  cell->velocity = 50, cell->velocityRange = 14, cell->scale = 0.4, cell->spin = 0, cell->spinRange = 0;
  snow->setSeed(1);
  root->addSublayer(snow);
  LayerHost host({2560, 1440}, 1);
  host.setRootLayer(root);
  host.update();
  RunLoop::advance(30);  // the screen filled with snow
  host.update();
  for (auto _ : state) {
    RunLoop::advance(1.0 / 24);
    host.update();
  }
  state.counters["particles"] = double(snow->particleCount());
  state.counters["painted"] = double(host.lastPaintedArea());
}

// A frame's fixed cost, apart from its pixels: a panel-sized host where one layer 20 points
// wide and (the second argument) 20 or 100 high fades in and out for ever, alone or beside
// (the first argument) still layers, brought up to date as a tick of the frame clock does
// (the walk, the damage, and for a frame too large to paint in the tick, the hand-off to the
// painting thread and back).
void BM_SmallFrame(benchmark::State& state) {
  Clock::useVirtual(Date{1.7e9}, "UTC");
  RunLoop::reset();
  auto root = Layer::make();
  root->setFrame({0, 0, 600, 300});
  for (int k = 0; k < state.range(0); ++k) {
    auto l = Layer::make();
    l->setFrame({double(k % 20) * 30, double(k / 20) * 30, 24, 24});
    l->setBackgroundColor(QColor(40, 120 + k % 100, 60));
    root->addSublayer(l);
  }
  auto changing = Layer::make();
  changing->setFrame({290, 140 - double(state.range(1)) / 2, 20, double(state.range(1))});
  changing->setBackgroundColor(Qt::red);
  auto fade = BasicAnimation::make("opacity");
  fade->fromValue = 0.3;
  fade->toValue = 1.0;
  fade->duration = 1;
  fade->autoreverses = true;
  fade->repeatCount = INFINITY;
  changing->addAnimation(fade, "fade");
  root->addSublayer(changing);
  LayerHost host({600, 300}, 1);
  host.setRootLayer(root);
  host.update();
  for (auto _ : state) {
    RunLoop::advance(1.0 / 30);
    LayerHost* h = &host;
    benchmark::DoNotOptimize(LayerHost::update(std::span<LayerHost* const>(&h, 1)));
  }
}

// Merging a trail's damage: crumbs along a zigzag, each with its old and its new box a few
// points apart, as a pointer trail gives every frame (48 boxes are paired directly, more
// are first gathered by where they lie).
void BM_MergeTrailDamage(benchmark::State& state) {
  std::vector<QRect> boxes;
  for (int i = 0; boxes.size() < size_t(state.range(0)); ++i) {
    const int x = 400 + 14 * i, y = 500 + ((i / 4) % 2 == 0 ? 6 : -6) * (i % 4);
    boxes.emplace_back(x, y, 18, 18);
    boxes.emplace_back(x + 5, y + 2, 18, 18);
  }
  for (auto _ : state) benchmark::DoNotOptimize(LayerHost::mergeDamage(boxes));
}

// A soft 96 x 64 sprite (a branch) laid at seven tenths of its size, turned by the
// argument's degrees, as a bent branch is drawn every frame.
void BM_TurnedSprite(benchmark::State& state) {
  QImage sprite(96, 64, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < sprite.height(); ++y)
    for (int x = 0; x < sprite.width(); ++x) {
      const double d = std::hypot((x - 47.5) / 48, (y - 31.5) / 32);
      const int a = std::clamp(int((1.1 - d) * 400), 0, 255);
      sprite.setPixel(x, y, qPremultiply(qRgba(200, 40 + y, 60 + x, a)));
    }
  QImage device(300, 300, QImage::Format_ARGB32_Premultiplied);
  device.fill(QColor(20, 60, 30, 200));
  const QTransform toDevice =
      QTransform().translate(150.3, 140.6).rotate(double(state.range(0))).scale(0.7, 0.7).translate(-48, -32);
  for (auto _ : state) smoothTurnOver(device, device.rect(), sprite, sprite.rect(), toDevice, 1);
  benchmark::DoNotOptimize(device.constBits());
}

// A card's 720 x 1008 cover opening about its spine at the second argument's degrees, seen in
// perspective over a 2560 x 1440 screen: sampled a column at a time (first argument 0) or
// through the painter's projective path (1).
void BM_CoverTurnedInDepth(benchmark::State& state) {
  QImage cover(720, 1008, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < cover.height(); ++y)
    for (int x = 0; x < cover.width(); ++x) cover.setPixel(x, y, qRgb(20 + x / 4, 90 + y / 8, 60 + (x ^ y) % 64));
  QImage device(2560, 1440, QImage::Format_ARGB32_Premultiplied);
  device.fill(QColor(20, 30, 60));
  const double a = double(state.range(1)) * M_PI / 180;
  // About the spine at x = 0, the eye 4 card widths away, the spine at the screen's middle.
  const QTransform toDevice =
      QTransform(std::cos(a), 0, -std::sin(a) / 2880, 0, 1, 0, 0, 0, 1) * QTransform::fromTranslate(1280, 216);
  for (auto _ : state) {
    if (state.range(0) == 0) {
      smoothTurnInDepthOver(device, device.rect(), cover, cover.rect(), toDevice, 1);
    } else {
      QPainter p(&device);
      p.setRenderHint(QPainter::Antialiasing);
      p.setRenderHint(QPainter::SmoothPixmapTransform);
      p.setTransform(toDevice);
      p.drawImage(QPointF(0, 0), cover);
    }
  }
  benchmark::DoNotOptimize(device.constBits());
}

BENCHMARK(BM_SmallFrame)->ArgsProduct({{0, 200}, {20, 100}})->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TurnedSprite)->Arg(7)->Arg(33)->Arg(90)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CoverTurnedInDepth)->ArgsProduct({{0, 1}, {20, 60, 150}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MergeTrailDamage)->Arg(48)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Snow700AndShadowedShape_1080p)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Snow700AndShadowedShape_2160p)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SnowOverStarField_1440p)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmallChangeOnStillScene_1080p)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

}  // namespace
