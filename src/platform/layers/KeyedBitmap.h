#pragma once
#include <QImage>
#include <QRectF>
#include <cstdint>

namespace bk {

// A bitmap a layer keeps with the key of what it was made from (its shadow, its raster, its
// text), made again when the key changes.
class KeyedBitmap {
 public:
  bool holds(std::uint64_t key) const { return key_ == key && !image_.isNull(); }
  // Made ready to draw `area` (layer coordinates) into at `scale` pixels a point, clear;
  // false, keeping nothing, for an area with no pixels or too large to hold.
  bool clearFor(const QRectF& area, double scale);
  // Drawn: it holds `key`, over `area`.
  void kept(std::uint64_t key, const QRectF& area = {}) {
    key_ = key;
    area_ = area;
  }

  QImage& image() { return image_; }
  const QImage& image() const { return image_; }
  const QRectF& area() const { return area_; }

 private:
  std::uint64_t key_ = 0;
  QImage image_;
  QRectF area_;  // layer coordinates it covers
};

}  // namespace bk
