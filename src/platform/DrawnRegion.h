#pragma once
// Where a bitmap is drawn, as rectangles: what a window's input or visible shape is cut to.
#include <QImage>
#include <QRect>
#include <utility>
#include <vector>

namespace bk {

// Rows of drawn pixels (alpha at least `solid`; any alpha above 0 by default) merged
// into rectangles: runs on a row, and the same runs on following rows grown into one
// rectangle; within `area` when given.
std::vector<QRect> drawnRegion(const QImage& image);
std::vector<QRect> drawnRegion(const QImage& image, const QRect& area, int solid);

// Merges runs read row by row into rectangles: a row whose runs are the same as the last
// one's grows the last row's rectangles down, any other starts new ones.
class RunMerger {
 public:
  explicit RunMerger(std::vector<QRect>& out) : out_(out) {}
  // A run on the row being read, left to right; one that goes on from the last is joined to it.
  void add(int x, int width) {
    if (!runs_.empty() && runs_.back().first + runs_.back().second == x)
      runs_.back().second += width;
    else
      runs_.emplace_back(x, width);
  }
  void endRow(int y);

 private:
  std::vector<QRect>& out_;
  std::vector<std::pair<int, int>> prev_, runs_;
  std::vector<int> open_;  // index in out_ of the rectangle each previous run extends
};

}  // namespace bk
