#pragma once
#include "platform/Wallpaper.h"

namespace bk::x11 {

// The root window's published wallpaper pixmap (_XROOTPMAP_ID, or ESETROOT_PMAP_ID as
// older setters leave it) and the compositor's presence, both followed as they change.
class X11Wallpaper final : public Wallpaper {
 public:
  X11Wallpaper();
  bool composited() override;
  std::optional<QImage> picture(const QRectF& global) override;

 private:
  Subscription compositor_, events_;
};

}  // namespace bk::x11
