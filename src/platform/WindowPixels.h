#pragma once
#include <QImage>
#include <QPoint>
#include <QRect>
#include <cstdint>
#include <vector>

namespace bk {

// Pixels put straight into a Qt window's native window, past Qt's backing store: no paint
// event, no copy into the store, and none of the round trip the store waits for before
// it paints again where it last put. A widget that puts this way answers the window's
// exposes itself (the store holds older pixels there). The desktop backend installs it;
// without one (tests, other platforms) nothing is put and the widget paints through Qt.
//
//   if (!WindowPixels::shared().put(window, image, areas, at)) widget->update(region);
class WindowPixels {
 public:
  virtual ~WindowPixels() = default;
  // Puts the areas `devicePixels` of `image` (premultiplied ARGB) into the native window
  // `window` (a top-level's winId), the image's origin at `at` (device pixels of the
  // window); false when it could not put them all (the widget then paints them through Qt).
  virtual bool put(std::uint32_t window, const QImage& image, const std::vector<QRect>& devicePixels, QPoint at) {
    return false;
  }

  static WindowPixels& shared() {
    static WindowPixels none;
    return installed_ ? *installed_ : none;
  }
  static void install(WindowPixels* pixels) { installed_ = pixels; }  // not owned

 private:
  static inline WindowPixels* installed_ = nullptr;
};

}  // namespace bk
