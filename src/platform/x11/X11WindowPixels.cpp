#include "platform/x11/X11WindowPixels.h"

#include <QSysInfo>
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/x11/Connection.h"
#include "platform/x11/SharedPixels.h"

namespace bk::x11 {

X11WindowPixels::~X11WindowPixels() {
  if (xcb_connection_t* c = Connection::qt(); c && gc_) xcb_free_gc(c, gc_);
}

bool X11WindowPixels::takes(xcb_connection_t* c, xcb_window_t window) {
  if (auto it = takes_.find(window); it != takes_.end()) return it->second;
  const bool ourOrder = (QSysInfo::ByteOrder == QSysInfo::LittleEndian) ==
                        (xcb_get_setup(c)->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST);
  xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
  const bool argb = g && g->depth == 32;
  free(g);
  const bool ok = ourOrder && argb;
  if (ok && !gc_) {
    gc_ = xcb_generate_id(c);
    xcb_create_gc(c, gc_, window, 0, nullptr);
  }
  takes_[window] = ok;
  return ok;
}

bool X11WindowPixels::put(std::uint32_t window, const QImage& image, const std::vector<QRect>& devicePixels,
                          QPoint at) {
  xcb_connection_t* c = Connection::qt();
  if (!c || !window || image.format() != QImage::Format_ARGB32_Premultiplied || !takes(c, window)) return false;
  SharedPixels* shm = SharedPixels::shared();
  const std::uint64_t most = xcb_get_maximum_request_length(c) * 4ull - 64;  // bytes of pixels a request
  const std::uint64_t band = shm ? SharedPixels::kBytes : most;
  if (std::any_of(devicePixels.begin(), devicePixels.end(), [band](const QRect& r) { return r.width() * 4ull > band; }))
    return false;
  static std::vector<std::uint8_t> rows;
  for (const QRect& area : devicePixels) {
    const QRect r = area & image.rect();
    if (r.isEmpty()) continue;
    const std::size_t stride = std::size_t(r.width()) * 4;
    // In bands a segment (or a request) holds, each row copied once.
    const int perBand = int(std::min<std::uint64_t>(r.height(), band / stride));
    for (int y = r.top(); y <= r.bottom(); y += perBand) {
      const int h = std::min(perBand, r.bottom() + 1 - y);
      const QPoint to = at + QPoint(r.x(), y);
      std::uint8_t* data;
      SharedPixels::Block block;
      if (shm) {
        block = shm->take(stride * h);
        data = block.data;
      } else {
        rows.resize(stride * h);
        data = rows.data();
      }
      for (int k = 0; k < h; ++k) std::memcpy(data + stride * k, image.constScanLine(y + k) + r.x() * 4, stride);
      if (shm)
        shm->put(window, gc_, block, QSize(r.width(), h), to);
      else
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, gc_, r.width(), h, to.x(), to.y(), 0, 32,
                      std::uint32_t(stride) * h, data);
    }
  }
  xcb_flush(c);
  return true;
}

}  // namespace bk::x11
