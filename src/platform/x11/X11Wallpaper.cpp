/*
 * Reads the desktop picture from the pixmap that a root window property names, and returns the
 * part under a given rectangle as an image. Each call to picture() asks the server afresh and
 * waits for the replies; nothing is cached. `changed` is sent when either property is written or
 * the compositor watch reports a change, so that listeners can ask again.
 */
#include "platform/x11/X11Wallpaper.h"

#include <QGuiApplication>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/x11/CompositorWatch.h"
#include "platform/x11/Connection.h"

namespace bk::x11 {
namespace {
// Tried in this order; the first that names a pixmap is used.
constexpr const char* kPictureProperties[] = {"_XROOTPMAP_ID", "ESETROOT_PMAP_ID"};
}  // namespace

X11Wallpaper::X11Wallpaper() {
  // Connected before the check below, so compositor changes are still passed on without a
  // connection of our own.
  if (CompositorWatch* w = CompositorWatch::shared()) compositor_ = w->changed.connect([this] { changed.send(); });
  Connection* c = Connection::shared();
  if (!c) return;
  const xcb_atom_t a = c->atom(kPictureProperties[0]), b = c->atom(kPictureProperties[1]);
  const xcb_window_t root = c->root();
  events_ = c->event.connect([this, a, b, root](const xcb_generic_event_t* e) {
    // The top bit only marks events sent by another client, so it is masked off before comparing
    // types.
    if ((e->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return;
    const auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(e);
    if (p->window == root && (p->atom == a || p->atom == b)) changed.send();
  });
}

bool X11Wallpaper::composited() {
  CompositorWatch* w = CompositorWatch::shared();
  // With no watch to ask, a compositor is assumed.
  return !w || w->compositing();
}

std::optional<QImage> X11Wallpaper::picture(const QRectF& global) {
  Connection* c = Connection::shared();
  if (!c || global.isEmpty()) return std::nullopt;
  xcb_connection_t* x = c->xcb();
  xcb_pixmap_t pixmap = XCB_NONE;
  for (const char* name : kPictureProperties) {
    const auto ids = c->cardinals(c->root(), name, XCB_ATOM_PIXMAP);
    if (!ids.empty() && ids.front() != XCB_NONE) {
      pixmap = ids.front();
      break;
    }
  }
  if (pixmap == XCB_NONE) return std::nullopt;
  auto* geometry = xcb_get_geometry_reply(x, xcb_get_geometry(x, pixmap), nullptr);
  if (!geometry) return std::nullopt;  // the setter's pixmap is gone
  const int depth = geometry->depth, pw = geometry->width, ph = geometry->height;
  std::free(geometry);
  // The copy below takes four bytes a pixel, so other depths are turned down.
  if (depth != 24 && depth != 32) return std::nullopt;
  const double k = qGuiApp ? qGuiApp->devicePixelRatio() : 1;
  const QRectF logical = Coords::toTopLeft(global);
  // Rounded outward, so partly covered pixels are included: at a scale of 1.5, x 1 and width 1
  // span 1.5 to 3 and become pixels 1 and 2. Clipped to the pixmap, as the server refuses a read
  // outside it; the result can therefore be smaller than the area asked for.
  const QRect px = QRectF(logical.x() * k, logical.y() * k, logical.width() * k, logical.height() * k)
                       .toAlignedRect()
                       .intersected(QRect(0, 0, pw, ph));
  if (px.isEmpty()) return std::nullopt;
  QImage out(px.size(), QImage::Format_RGB32);
  // A row band at a time keeps each reply well under the server's request size.
  const int band = std::max(1, (1 << 18) / std::max(1, px.width()));
  // At a width of 1920 a band is 262144 / 1920 = 136 rows, about 1 MB, so 1080 rows take seven
  // full bands and a last one of 128.
  for (int y = 0; y < px.height(); y += band) {
    const int rows = std::min(band, px.height() - y);
    auto* image = xcb_get_image_reply(
        x, xcb_get_image(x, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, px.x(), px.y() + y, px.width(), rows, ~0u), nullptr);
    // One failed band gives up the whole picture, so no half-filled image is returned.
    if (!image) return std::nullopt;
    const uint8_t* data = xcb_get_image_data(image);
    const int length = xcb_get_image_data_length(image);
    // Taken from the reply's length, since its rows may be padded beyond the pixels; hence the
    // copy goes row by row.
    const int stride = rows > 0 ? length / rows : 0;
    if (stride >= px.width() * 4)
      for (int r = 0; r < rows; ++r) std::memcpy(out.scanLine(y + r), data + r * stride, size_t(px.width()) * 4);
    // `data` points into the reply, so it is freed only after the copy.
    std::free(image);
  }
  // The pixmap holds no alpha that means anything.
  return out.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace bk::x11
