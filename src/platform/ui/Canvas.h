#pragma once
#include <QImage>
#include <QRegion>
#include <algorithm>
#include <cmath>

#include "platform/ui/DisplayList.h"
#include "platform/ui/Stage.h"

namespace bk::ui {

// The pixels of one live page. Each update records what the page would draw now
// and compares it with what the picture holds; rendering then repaints only the
// region where the two differ, so a page whose drawing did not change paints
// nothing and a small moving thing repaints about its own rectangle.
class Canvas {
 public:
  // Records the stage (laid out at `size` points) as it stands at media time `now`
  // and returns the region, in whole points, that rendering will repaint.
  QRegion update(Stage& stage, Size size, double scale, bool liveFields, double now);
  // Brings the picture up to the last update. Given `bandRows`, each area is drawn in bands
  // of at most that many device rows, so that no drawing covers more (each band walks the
  // views again).
  void render(Stage& stage, int bandRows = 0);
  bool needsRender() const { return hasPending_; }
  // The device pixels the next rendering repaints.
  long long pendingPixels() const {
    long long pixels = 0;
    for (const QRect& r : damage_) pixels += static_cast<long long>(r.width()) * r.height();
    return static_cast<long long>(std::ceil(pixels * scale_ * scale_));
  }
  // The most spans one drawing of the next rendering can have: a span a row for each
  // area of its clip.
  int pendingSpans() const {
    return int(std::ceil(damage_.boundingRect().height() * scale_)) * std::max(1, int(damage_.rectCount()));
  }
  bool fits(Size size, double scale) const { return !image_.isNull() && size == size_ && scale == scale_; }
  const QImage& image() const { return image_; }

  // What rendering has cost so far: frames painted and their area in square points.
  int framesPainted() const { return frames_; }
  double areaPainted() const { return area_; }

 private:
  QImage image_;
  Size size_;
  double scale_ = 0;
  bool liveFields_ = false;
  DisplayList shown_, pending_;
  // The last recording, by its id and the stage's version then: a view that stood still
  // since is copied from it, and rendering draws only the views that recorded something
  // in the damage.
  std::uint64_t recordingId_ = 0, recordedVersion_ = 0;
  double pendingNow_ = 0;
  bool hasPending_ = false, fresh_ = true;
  QRegion damage_;
  int frames_ = 0;
  double area_ = 0;
};

}  // namespace bk::ui
