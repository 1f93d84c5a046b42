// bk-screenshot [file.png] [x y w h]: saves the root window of $DISPLAY (or a part of it)
// as a PNG. It reads the X server's own pixels, so what the compositor put on screen is
// what lands in the file.
#include <xcb/xcb.h>

#include <QImage>
#include <cstdio>
#include <cstdlib>
#include <memory>

int main(int argc, char** argv) {
  const char* out = argc > 1 ? argv[1] : "screenshot.png";
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) {
    std::fprintf(stderr, "bk-screenshot: cannot open display %s\n",
                 std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "(unset)");
    return 1;
  }
  xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  int x = 0, y = 0, w = s->width_in_pixels, h = s->height_in_pixels;
  if (argc == 6) {
    x = std::atoi(argv[2]);
    y = std::atoi(argv[3]);
    w = std::atoi(argv[4]);
    h = std::atoi(argv[5]);
  }
  if (s->root_depth != 24 && s->root_depth != 32) {
    std::fprintf(stderr, "bk-screenshot: root depth %d is not supported\n", s->root_depth);
    return 1;
  }
  xcb_generic_error_t* err = nullptr;
  std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> img(
      xcb_get_image_reply(c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, s->root, x, y, w, h, ~0u), &err), &std::free);
  if (!img) {
    std::fprintf(stderr, "bk-screenshot: the server refused the image (error %d)\n", err ? err->error_code : -1);
    std::free(err);
    return 1;
  }
  // 24-bit depth comes as 32 bits per pixel, B G R x in memory: Qt's RGB32.
  const QImage view(xcb_get_image_data(img.get()), w, h, w * 4, QImage::Format_RGB32);
  if (!view.save(QString::fromLocal8Bit(out), "PNG")) {
    std::fprintf(stderr, "bk-screenshot: cannot write %s\n", out);
    return 1;
  }
  xcb_disconnect(c);
  return 0;
}
