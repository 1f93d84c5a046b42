#pragma once
#include <QImage>
#include <QRect>
#include <QSize>
#include <algorithm>
#include <cstdint>
#include <vector>

namespace bk::x11 {

// Which pixels of a panel show while no compositor runs, one byte a pixel: those drawn at
// least half opaque. The panel's window is cut to them, so a repaint reshapes the window
// only where they changed (most frames change colours, not what is covered).
class Cover {
 public:
  static constexpr int kSolid = 128;  // shown from this alpha on
  struct Changes {
    std::vector<QRect> grown, shrunk;  // pixels newly shown, and no longer shown
    bool empty() const { return grown.empty() && shrunk.empty(); }
  };

  QSize size() const { return size_; }
  // The part both sizes share is kept; the rest shows nothing.
  void resize(QSize size);
  void clear() { std::fill(bits_.begin(), bits_.end(), 0); }
  // Writes `area` of the premultiplied `source` to `out` (area-sized, `source` itself
  // allowed) as it shows: opaque in its own colour from kSolid on, else transparent. Those
  // pixels are the ones at `at` on in the cover; where that changed is added to `changes`.
  void show(const QImage& source, const QRect& area, QImage& out, QPoint at, Changes& changes);
  // Every shown pixel, in rectangles banded as the server keeps a region: rows showing the
  // same runs make one band, whose rectangles share its top and height and go left to right
  // with gaps between them. The server takes such a list as it is, without sorting it.
  std::vector<QRect> rects() const;

 private:
  // Bits [x, x + n) of row y (n up to 64), lowest first; and written.
  std::uint64_t read(int y, int x, int n) const;
  void write(int y, int x, int n, std::uint64_t bits);

  QSize size_;
  int words_ = 0;                    // a row's 64-bit words
  std::vector<std::uint64_t> bits_;  // a bit a pixel: a large panel's cover stays in cache
};

}  // namespace bk::x11
