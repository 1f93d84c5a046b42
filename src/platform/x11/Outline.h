#pragma once
#include <QImage>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <cstdint>
#include <vector>

namespace bk::x11 {

// Where a composited click-through panel draws, in coarse tiles, to which its window's
// bounding shape is kept: the compositor clips each window to that shape, so a panel
// drawing a small picture over the whole screen costs it the picture's tiles, not a
// screenful of clear pixels under every change below it. A tile drawn in joins at once,
// with the ring of tiles around it, so a picture moving on reshapes the window only now and
// then; tiles not drawn in leave only when trimmed (each reshape makes the compositor draw
// the window's outline again).
class Outline {
 public:
  static constexpr int kTile = 64;  // device pixels

  // A window of `pixels`, nothing drawn nor shaped.
  void reset(QSize pixels);
  QSize size() const { return size_; }
  // Notes which tiles hold pixels that are not clear from `area` of `image`, which shows at
  // `at` in the window: a tile it covers whole as it finds it, one it covers in part as drawn
  // in when that part is.
  void note(const QImage& image, const QRect& area, QPoint at);
  // The tiles under `area` noted whole from `backing`: the window's whole content, of its size.
  void read(const QImage& backing, const QRect& area);
  // Notes the tiles under `area` as drawn in, whatever they hold; or those wholly within
  // `area` as clear, before what is painted there is noted.
  void mark(const QRect& area);
  void clearWithin(const QRegion& area);
  // Adds each drawn tile not in the shape yet, and its ring, to the shape. Returns the
  // tiles added, in rectangles clipped to the window: they show nothing yet.
  std::vector<QRect> grow();
  // Whether the shape holds tiles not drawn in, and trims them off.
  bool slack() const;
  void trim();
  // The shape, banded as the server keeps a region (see Cover::rects).
  std::vector<QRect> rects() const;

 private:
  int columns() const { return (size_.width() + kTile - 1) / kTile; }
  int rows() const { return (size_.height() + kTile - 1) / kTile; }
  QRect tiles(const QRect& area) const;  // the tiles under `area`, in tile units

  QSize size_;
  std::vector<std::uint8_t> drawn_, shaped_;  // a byte a tile, row by row
};

}  // namespace bk::x11
