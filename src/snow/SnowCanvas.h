#pragma once
// What the full-screen snow panel shows: the piles along the bottom edge and on the Dock
// and the loose flakes as soft round sprites over them, under a blizzard's haze. Hundreds of flakes each move a few
// pixels a tick, so each flake damages only the box it left and entered, and the piles
// only the columns that changed. Those boxes, joined where that saves work, are composed
// side by side into one small picture and put on screen at once; a panel that cannot
// take them so repaints them through its painter.
#include <QColor>
#include <QImage>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/Panel.h"
#include "snow/PileImage.h"
#include "snow/SnowController.h"

namespace bk {

class SnowCanvas {
 public:
  using Flake = SnowController::Flake;
  using Surface = SnowController::Surface;

  SnowCanvas(Panel& panel, std::vector<Flake>& flakes);
  void setSize(QSizeF size, double scale);
  // Marks what changed since the last call: moved flakes (their `drawn` places are
  // updated), the places of flakes that are gone and, when `piles` is set, the piles.
  void update(std::vector<Flake>& flakes, std::vector<QRect>& vacated, const Surface* bottom, const Surface* dock,
              double dockOpacity, bool piles);
  // Draws the panel within `dirty` (device pixels, y down).
  void paint(QPainter& painter, const QRect& dirty);

  // The blizzard haze, one flat colour laid over everything the panel shows at `opacity`
  // (0: none). A change repaints the whole panel.
  void setHaze(double opacity);
  static const QColor hazeColor;

 private:
  // A flake's picture cut to the pixels it colours, and where those lie in the box it is
  // centred by: a streak's box is mostly empty corners, and every pixel marked is composed
  // and put on screen.
  struct Sprite {
    QImage image;
    QPoint offset;  // of the image in the box
    QSize box;
    std::vector<std::pair<std::int16_t, std::int16_t>> rows;  // each row's coloured pixels, [first, last)
  };

  // A flake's sprite and its opacity of 255, found once a tick for every area it is
  // composed into.
  struct Look {
    const Sprite* sprite;
    std::uint32_t alpha;
  };

  std::uint32_t spriteKey(const Flake& flake) const;
  const Sprite& sprite(std::uint32_t key);
  QRect placeOf(const Flake& flake, const Sprite& sprite) const;
  void mark(const QRect& r);
  void mergeMarks();
  void flushMarks();
  bool presentMarks();
  void compose(QImage& out, QPoint at, const QRect& area);
  QImage scratch(QSize size);
  void updateBand(const Surface* bottom, const Surface* dock);
  QPoint bandOrigin() const;

  Panel& panel_;
  std::vector<Flake>& flakes_;
  QSizeF size_;
  double scale_ = 1;
  double dockOpacity_ = 1;
  std::uint32_t haze_ = 0;  // the haze's premultiplied pixel; clear without one
  PileImage bottom_, dock_;
  int rows_ = 0;              // rows of tiles, for finding the flakes near a repainted area
  std::vector<QRect> marks_;  // device pixels to repaint
  // Kept from frame to frame for their room: joining the marks, the pieces put.
  std::vector<QRect> merged_;
  std::vector<std::size_t> open_;
  std::vector<QRect> bands_;
  std::vector<Panel::Piece> placed_;
  std::unique_ptr<std::uint32_t[]> batch_;  // the marked areas composed one after another
  // The flakes on each row of tiles at the last update, by index, so a repaint of a small
  // area looks at the few flakes near it rather than at all of them.
  std::vector<std::vector<std::uint32_t>> rowFlakes_;
  std::size_t indexed_ = std::size_t(-1);  // how many flakes there were then
  std::vector<std::uint32_t> nearby_;
  std::vector<Look> looks_;  // of each flake at the last update, by index
  std::vector<QRect> laid_;
  std::unordered_map<std::uint32_t, Sprite> sprites_;
};

}  // namespace bk
