// bk-wallpaper light|dark|<picture>: sets the root window's background of $DISPLAY to a
// picture (or a light or dark evening gradient of our own) and publishes it as desktop
// picture setters do (_XROOTPMAP_ID, ESETROOT_PMAP_ID), so that programs drawing over the
// wallpaper without a compositor can read it. The pixmap outlives this program.
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

QImage evening(int w, int h, bool light) {
  QImage image(w, h, QImage::Format_RGB32);
  QPainter p(&image);
  QLinearGradient sky(0, 0, 0, h);
  sky.setColorAt(0, light ? QColor(120, 160, 205) : QColor(14, 22, 44));
  sky.setColorAt(0.7, light ? QColor(225, 205, 185) : QColor(44, 58, 92));
  sky.setColorAt(1, light ? QColor(240, 235, 225) : QColor(60, 72, 96));
  p.fillRect(image.rect(), sky);
  // Snowy hills at the bottom, so the picture reads as a landscape.
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(light ? QColor(250, 250, 252) : QColor(150, 165, 190));
  p.drawEllipse(QRectF(-0.2 * w, 0.78 * h, 0.9 * w, 0.6 * h));
  p.setBrush(light ? QColor(236, 240, 246) : QColor(120, 135, 165));
  p.drawEllipse(QRectF(0.35 * w, 0.82 * h, 0.9 * w, 0.6 * h));
  return image;
}

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
  auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr);
  const xcb_atom_t a = r ? r->atom : XCB_NONE;
  std::free(r);
  return a;
}

std::optional<xcb_pixmap_t> pixmapIn(xcb_connection_t* c, xcb_window_t root, xcb_atom_t property) {
  auto* r = xcb_get_property_reply(c, xcb_get_property(c, 0, root, property, XCB_ATOM_PIXMAP, 0, 1), nullptr);
  std::optional<xcb_pixmap_t> p;
  if (r && r->type == XCB_ATOM_PIXMAP && r->format == 32 && xcb_get_property_value_length(r) == 4)
    p = *static_cast<const xcb_pixmap_t*>(xcb_get_property_value(r));
  std::free(r);
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bk-wallpaper light|dark|<picture>\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) {
    std::fprintf(stderr, "bk-wallpaper: cannot open the display\n");
    return 1;
  }
  xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const int w = s->width_in_pixels, h = s->height_in_pixels;
  const QString arg = QString::fromLocal8Bit(argv[1]);
  QImage image = arg == "light" || arg == "dark" ? evening(w, h, arg == "light") : QImage(arg);
  if (image.isNull()) {
    std::fprintf(stderr, "bk-wallpaper: cannot read %s\n", argv[1]);
    return 1;
  }
  const xcb_atom_t rootPixmap = atom(c, "_XROOTPMAP_ID"), setRootPixmap = atom(c, "ESETROOT_PMAP_ID");
  // The picture a setter left before (it names it in both properties) is freed, as setters
  // do, so that pictures do not pile up in the server run after run.
  const auto previous = pixmapIn(c, s->root, setRootPixmap);
  if (previous && previous == pixmapIn(c, s->root, rootPixmap)) xcb_kill_client(c, *previous);
  image = image.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
  const xcb_pixmap_t pixmap = xcb_generate_id(c);
  xcb_create_pixmap(c, s->root_depth, pixmap, s->root, std::uint16_t(w), std::uint16_t(h));
  const xcb_gcontext_t gc = xcb_generate_id(c);
  xcb_create_gc(c, gc, pixmap, 0, nullptr);
  // A band of rows at a time, under the server's request size.
  const int band = std::max(1, (1 << 18) / w);
  for (int y = 0; y < h; y += band) {
    const int rows = std::min(band, h - y);
    xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, std::uint16_t(w), std::uint16_t(rows), 0, std::int16_t(y),
                  0, s->root_depth, std::uint32_t(w * rows * 4), image.constScanLine(y));
  }
  xcb_change_window_attributes(c, s->root, XCB_CW_BACK_PIXMAP, &pixmap);
  xcb_clear_area(c, 0, s->root, 0, 0, 0, 0);
  for (const xcb_atom_t name : {rootPixmap, setRootPixmap})
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, s->root, name, XCB_ATOM_PIXMAP, 32, 1, &pixmap);
  xcb_free_gc(c, gc);
  // The pixmap outlives this connection, and a round trip makes sure the server has done
  // all of the above before the connection closes: requests still unread at the close are lost.
  xcb_set_close_down_mode(c, XCB_CLOSE_DOWN_RETAIN_PERMANENT);
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  const bool failed = xcb_connection_has_error(c) != 0;
  xcb_disconnect(c);
  if (failed) {
    std::fprintf(stderr, "bk-wallpaper: the display went away\n");
    return 1;
  }
  return 0;
}
