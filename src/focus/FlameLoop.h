#pragma once
// Flames flickering from a loop of cached frames. Each frame draws the flame pictures,
// each stretched and leaning about the fire's base by its own wobbles, once; from then on
// a frame of the fire costs one bitmap copy instead of three turned, filtered pictures.
// The wobbles' periods divide the loop, so it repeats without a jump.
#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <array>
#include <memory>
#include <vector>

#include "platform/layers/Layer.h"

namespace bk {

class FlameLoop : public Layer {
 public:
  static constexpr double kLoop = 4.4;  // seconds
  static constexpr double kRate = 15;   // frames a second: the flames' fastest sway moves a few pixels a frame
  static constexpr int kFrames = int(kLoop * kRate);

  static std::shared_ptr<FlameLoop> make() { return std::shared_ptr<FlameLoop>(new FlameLoop()); }

  // A flame picture shown whole over `placed` (this layer's coordinates).
  struct Flame {
    QImage picture;
    QRectF placed;
  };
  // The flames, and the point they stretch and lean about.
  void setFlames(std::vector<Flame> flames, QPointF pivot);
  // Whether the flames flicker; still, they stand as at the loop's start.
  void setRunning(bool running);
  bool isRunning() const { return running_; }

  // The frame shown at `layerTime`, drawn at `scale` pixels a point over the bounds
  // (y down): for tests.
  QImage frameAt(double layerTime, double scale) const;

  bool drawsContent() const override { return true; }
  // The bounds until every frame has been drawn once; then only where some frame draws.
  QRectF contentExtent(const Layer& presentation) const override;
  bool isLive() const override { return running_; }
  void drawContent(QPainter& q, const Layer& presentation, double scale, double layerTime,
                   bool modelOnly) const override;

 protected:
  FlameLoop() = default;
  std::shared_ptr<Layer> makeEmpty() const override { return std::shared_ptr<Layer>(new FlameLoop()); }
  void copyInto(Layer& into) const override;

 private:
  struct Frame {
    QImage image;  // only the drawn part of the bounds
    QPoint at;     // where that part starts, in pixels from the bounds' top left
  };
  struct Frames {
    double scale = 0;
    QRectF bounds;
    std::array<Frame, kFrames> frames;
    int made = 0;
    QRect drawn;  // pixels any frame made so far draws
  };
  int frameIndex(double layerTime) const;
  const Frame& frame(int index, double scale, const QRectF& bounds) const;
  Frame render(int index, double scale, const QRectF& bounds) const;

  struct Look {
    std::vector<Flame> flames;
    QPointF pivot;
  };
  std::shared_ptr<const Look> look_;
  bool running_ = false;
  // Shared with presentation copies; made as they are first shown.
  std::shared_ptr<Frames> frames_ = std::make_shared<Frames>();
};

}  // namespace bk
