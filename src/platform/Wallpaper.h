#pragma once
#include <QImage>
#include <QRectF>
#include <optional>

#include "platform/Signal.h"

namespace bk {

// What lies under every window: whether a compositor blends our transparent panels with
// it, and the picture the desktop publishes of its wallpaper. Without a compositor a
// see-through panel can only look see-through by drawing that picture under itself.
//
//   Wallpaper& w = Wallpaper::shared();
//   if (!w.composited()) if (auto image = w.picture(frame)) ...
class Wallpaper {
 public:
  virtual ~Wallpaper() = default;
  virtual bool composited() { return true; }
  // The wallpaper under a global y-up rectangle; none when the desktop publishes no picture.
  virtual std::optional<QImage> picture(const QRectF&) { return std::nullopt; }
  // A compositor came or went, or the wallpaper changed.
  Signal<> changed;

  static Wallpaper& shared() {
    static Wallpaper none;
    return installed_ ? *installed_ : none;
  }
  static void install(Wallpaper* wallpaper) { installed_ = wallpaper; }  // not owned

 private:
  static inline Wallpaper* installed_ = nullptr;
};

}  // namespace bk
