#pragma once
// A bitmap of settled snow: the piles of a few surfaces over an area of display-local
// points, white over a pale blue underside with soft blue shadows. Only the columns whose
// heights changed since the last drawing are drawn again, shadows included, and of those
// only the rows where the outlines moved, so a flake landing costs a few small
// rectangles, never the whole pile nor its depth.
#include <QImage>
#include <QRect>
#include <QRectF>
#include <vector>

#include "snow/SnowController.h"

namespace bk {

class PileImage {
 public:
  using Surface = SnowController::Surface;

  // The area it covers (display-local points, y up); true when it changed, which
  // redraws everything at the next update.
  bool setArea(const QRectF& area, double scale);
  const QRectF& area() const { return area_; }
  double scale() const { return scale_; }
  // What must be drawn again to bring the image in line with the surfaces: rectangles in
  // device pixels of the image (y down from its top edge), counted as drawn from now on.
  std::vector<QRect> changes(const std::vector<const Surface*>& surfaces);
  // Draws the piles of the surfaces within those rectangles.
  void draw(const std::vector<const Surface*>& surfaces, const std::vector<QRect>& changed);
  // The most spans one of those redraws hands the painter at once: an antialiased pile
  // edge is a span for each pixel along it. Past about a hundred, Qt's painter slices a
  // fill across its thread pool, a hand-off each, unless it draws on a pool thread.
  static int spans(const std::vector<QRect>& changed);
  const QImage& image() const { return image_; }
  // The image's device rectangle for an area of display-local points.
  QRect toDevice(const QRectF& local) const;

 private:
  void render(const std::vector<const Surface*>& surfaces, const QRect& device);

  QRectF area_;
  double scale_ = 1;
  QImage image_;
  bool whole_ = true;
  std::vector<Surface> drawn_;
};

}  // namespace bk
