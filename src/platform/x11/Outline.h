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
  // `at` in the window, reading only what it must: a tile it covers whole as it finds it, a
  // clear one it covers in part as drawn in when that part is; one drawn in that it covers
  // in part becomes unsure, unread (the part it finds drawn or not tells nothing of the rest).
  void note(const QImage& image, const QRect& area, QPoint at);
  // Notes the tiles under `area` as drawn in, whatever they hold; or those wholly within
  // `area` as clear, before what is painted there is noted.
  void mark(const QRect& area);
  void clearWithin(const QRegion& area);
  // Adds each drawn tile not in the shape yet, and its ring, to the shape. Returns the
  // tiles added, in rectangles clipped to the window: they show nothing yet.
  std::vector<QRect> grow();
  // Whether the shape may hold tiles not drawn in: some known clear, or unsure.
  bool slack() const;
  // The unsure tiles, in runs along their rows clipped to the window: drawn in, as far as
  // is known, until a paint covered part of them, which may have cleared them. Noting them
  // whole tells.
  std::vector<QRect> unsure() const;
  // Trims off the tiles not drawn in (unsure ones count as drawn in). Whether the shape changed.
  bool trim();
  // The shape, banded as the server keeps a region (see Cover::rects).
  std::vector<QRect> rects() const;

 private:
  int columns() const { return (size_.width() + kTile - 1) / kTile; }
  int rows() const { return (size_.height() + kTile - 1) / kTile; }
  QRect tiles(const QRect& area) const;  // the tiles under `area`, in tile units

  QSize size_;
  enum : std::uint8_t { kClear, kDrawn, kUnsure };
  std::vector<std::uint8_t> drawn_;   // a byte a tile, row by row: clear, drawn or unsure
  std::vector<std::uint8_t> shaped_;  // ... whether it is in the shape
};

}  // namespace bk::x11
