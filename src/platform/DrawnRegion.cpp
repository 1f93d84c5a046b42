/*
 * Scans a bitmap row by row for stretches of sufficiently opaque pixels and hands them to
 * RunMerger, which turns equal consecutive rows into taller rectangles, so endRow must follow
 * every row's runs, empty rows included.
 */
#include "platform/DrawnRegion.h"

namespace bk {

void RunMerger::endRow(int y) {
  // A run (2, 3) on rows 4 and 5 gives one rectangle of height 2; an empty row 6 clears open_, so
  // the same run on row 7 starts another.
  if (runs_ == prev_) {
    for (int i : open_) out_[i].setHeight(out_[i].height() + 1);
  } else {
    open_.clear();
    for (auto [x, w] : runs_) {
      open_.push_back(static_cast<int>(out_.size()));
      out_.emplace_back(x, y, w, 1);
    }
    prev_.swap(runs_);
  }
  runs_.clear();
}

std::vector<QRect> drawnRegion(const QImage& source) { return drawnRegion(source, source.rect(), 1); }

std::vector<QRect> drawnRegion(const QImage& source, const QRect& area, int solid) {
  const QImage img = source.format() == QImage::Format_ARGB32_Premultiplied || source.format() == QImage::Format_ARGB32
                         ? source
                         : source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  std::vector<QRect> out;
  RunMerger runs(out);
  const QRect within = area & img.rect();
  const int left = within.left(), right = within.left() + within.width();
  for (int y = within.top(); y < within.top() + within.height(); ++y) {
    const auto* px = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = left; x < right;) {
      while (x < right && qAlpha(px[x]) < solid) ++x;
      const int start = x;
      while (x < right && qAlpha(px[x]) >= solid) ++x;
      if (x > start) runs.add(start, x - start);
    }
    runs.endRow(y);
  }
  return out;
}

}  // namespace bk
