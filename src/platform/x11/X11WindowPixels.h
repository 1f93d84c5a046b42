#pragma once
#include <xcb/xcb.h>

#include <unordered_map>

#include "platform/WindowPixels.h"

namespace bk::x11 {

// Puts pixels into a 32-bit window on Qt's connection, after Qt's own requests, through
// the shared segments (or the socket): nothing waits for the server. A window is asked
// once whether it takes our pixels as they are (32 bits deep, in our byte order).
class X11WindowPixels final : public WindowPixels {
 public:
  ~X11WindowPixels() override;
  bool put(std::uint32_t window, const QImage& image, const std::vector<QRect>& devicePixels, QPoint at) override;

 private:
  bool takes(xcb_connection_t* c, xcb_window_t window);

  std::unordered_map<xcb_window_t, bool> takes_;
  xcb_gcontext_t gc_ = 0;  // for any drawable 32 bits deep
};

}  // namespace bk::x11
