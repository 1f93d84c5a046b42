#pragma once
#include <QImage>
#include <QRect>
#include <cstdint>

#include "platform/layers/Transform3D.h"

namespace bk {

// A still subtree as drawn on its host, in device pixels: composited, not redrawn, while
// nothing in it changes and it stays where it is. It is made only on the second redraw of
// the subtree in one stillness, so a subtree drawn once in a stillness (when its panel first
// shows) keeps none.
class StillBitmap {
 public:
  // Whether it holds the subtree whole as drawn in the stillness `since`, at `world` and `alpha`.
  bool holds(std::uint64_t since, const Transform3D& world, double alpha) const {
    return whole() && same(since, world, alpha);
  }
  // Whether it was begun over `rect` as drawn so, whole or not.
  bool begun(const QRect& rect, std::uint64_t since, const Transform3D& world, double alpha) const {
    return !image_.isNull() && rect_ == rect && same(since, world, alpha);
  }
  bool whole() const { return !image_.isNull() && rows_ == image_.height(); }
  int rows() const { return rows_; }

  // A redraw of the subtree as drawn in the stillness `since` at `world` and `alpha`, in the
  // host's frame `frame`, which it does not hold: lets go of what it holds, and tells whether
  // this redraw may make it (`atOnce`: the first may).
  bool wanted(std::uint64_t since, const Transform3D& world, double alpha, std::uint64_t frame, bool atOnce);
  // Adds `pixels` drawn straight since it was wanted, where making it costs `cost` pixels:
  // whether they have come to as much.
  bool spent(double pixels, double cost) {
    wantedSpent_ += pixels;
    return wantedSpent_ >= cost;
  }
  // Begins it over `rect` (host pixels), clear of rows drawn.
  void begin(const QRect& rect, std::uint64_t since, const Transform3D& world, double alpha);
  // Rows down to `rows` are drawn.
  void drawnTo(int rows) { rows_ = rows; }
  void drop() { image_ = QImage(); }

  QImage& image() { return image_; }
  const QImage& image() const { return image_; }
  const QRect& rect() const { return rect_; }

 private:
  bool same(std::uint64_t since, const Transform3D& world, double alpha) const {
    return since_ == since && world_ == world && alpha_ == alpha;
  }

  QImage image_;
  QRect rect_;
  std::uint64_t since_ = 0;  // the stillness it was made in
  Transform3D world_;
  double alpha_ = 1;
  int rows_ = 0;  // rows of the image drawn: made ahead a band at a time, it is laid only once whole
  // The first redraw that could have made it.
  std::uint64_t wantedSince_ = 0;  // stillness + 1; 0 while none
  std::uint64_t wantedFrame_ = 0;
  Transform3D wantedWorld_;
  double wantedAlpha_ = 1;
  double wantedSpent_ = 0;  // pixels drawn straight since, where it keeps a bitmap of its own
};

}  // namespace bk
