/*
 * Copies the changed parts of an image straight into a window, each clipped to the image first.
 * The first put for a window pays a geometry round trip for the depth check; later ones use the
 * remembered answer.
 */
#include "platform/x11/X11WindowPixels.h"

#include <QSysInfo>
#include <cstdlib>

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
    // X ties a context to a root and depth, not to the window it was made with, so one serves
    // every window accepted here.
    xcb_create_gc(c, gc_, window, 0, nullptr);
  }
  takes_[window] = ok;
  return ok;
}

bool X11WindowPixels::put(std::uint32_t window, const QImage& image, const std::vector<QRect>& devicePixels,
                          QPoint at) {
  xcb_connection_t* c = Connection::qt();
  if (!c || !window || image.format() != QImage::Format_ARGB32_Premultiplied || !takes(c, window)) return false;
  bool all = true;
  for (const QRect& area : devicePixels)
    if (const QRect r = area & image.rect(); !r.isEmpty())
      all = putPixels(window, gc_, image, r, at + r.topLeft()) && all;
  xcb_flush(c);
  return all;
}

}  // namespace bk::x11
