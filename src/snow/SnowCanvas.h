#pragma once
// What the full-screen snow panel shows: the pile layers (through a layer host), the
// loose flakes as soft round sprites over them, and the blizzard haze over everything.
// Hundreds of flakes each move a few pixels a tick, so each flake damages only the
// small rectangle it left and the one it entered: the panel repaints and flushes those
// and nothing else.
#include <QColor>
#include <QImage>
#include <QRegion>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/layers/LayerHost.h"
#include "snow/SnowController.h"

namespace bk {

class Panel;

class SnowCanvas {
 public:
  using Flake = SnowController::Flake;

  SnowCanvas(Panel& panel, std::shared_ptr<Layer> root, std::vector<Flake>& flakes);
  void setSize(QSizeF size, double scale);
  // Marks what changed since the last call: moved flakes (their `drawn` places are
  // updated), the places of flakes that are gone, the layers and the haze.
  void update(std::vector<Flake>& flakes, std::vector<QRect>& vacated, double haze);
  // Draws the panel within `dirty` (device pixels, y down).
  void paint(QPainter& painter, const QRect& dirty);

  // Device pixels marked at the last update, for the benchmark.
  long long damagedPixels() const { return damagedPixels_; }
  std::size_t spriteCount() const { return sprites_.size(); }

  static const QColor hazeColor;

 private:
  std::uint32_t spriteKey(const Flake& flake) const;
  const QImage& sprite(std::uint32_t key);
  QRect placeOf(const Flake& flake, const QImage& sprite) const;
  void mark(const QRect& r);

  Panel& panel_;
  LayerHost host_;
  std::vector<Flake>& flakes_;
  QSizeF size_;
  double scale_ = 1;
  double haze_ = 0;
  long long damagedPixels_ = 0;
  std::unordered_map<std::uint32_t, QImage> sprites_;
};

}  // namespace bk
