// Counts how often a rectangle of the X screen changes, as a 60-frames-a-second capture
// would see it: the screen is read every 1/60 s (by default) for a number of seconds, and
// each frame is compared with the one before.
//
//   bk-changes [--rate N] [--save DIR] [--saves N] <x> <y> <width> <height> <seconds>
//
// Prints the frames grabbed and the rate achieved (a grab that overruns its slot loses the
// slot, so a rate below the asked one means the counts below are too low), the frames that
// differed from the one before (and so the changes a second), the longest run of identical
// frames, and how far apart the changes came (1 frame apart: the full rate; 2: half of it),
// which tells the rate of a motion from the pauses around it. With --save, the first
// --saves frames (default 4) go to DIR as PNGs.
#include <xcb/xcb.h>
#include <QDir>
#include <QImage>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

double seconds(const timespec& t) { return double(t.tv_sec) + t.tv_nsec / 1e9; }

timespec later(timespec t, long nanos) {
  t.tv_nsec += nanos;
  t.tv_sec += t.tv_nsec / 1000000000;
  t.tv_nsec %= 1000000000;
  return t;
}

struct Frame {
  std::vector<uint8_t> pixels;
  bool read = false;
};

// The rectangle's pixels, as the server gives them (32 bits a pixel at depth 24 and 32).
Frame grab(xcb_connection_t* c, xcb_window_t root, int x, int y, int w, int h) {
  Frame f;
  xcb_get_image_reply_t* r = xcb_get_image_reply(
      c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, int16_t(x), int16_t(y), uint16_t(w), uint16_t(h), ~0u),
      nullptr);
  if (!r) return f;
  const uint8_t* data = xcb_get_image_data(r);
  f.pixels.assign(data, data + xcb_get_image_data_length(r));
  f.read = true;
  free(r);
  return f;
}

void save(const Frame& f, int w, int h, const QString& path) {
  if (f.pixels.size() < size_t(w) * h * 4) return;
  QImage(f.pixels.data(), w, h, w * 4, QImage::Format_RGB32).save(path);
}

int usage() {
  std::fprintf(stderr, "usage: bk-changes [--rate N] [--save DIR] [--saves N] <x> <y> <width> <height> <seconds>\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  double rate = 60;
  std::string saveDir;
  int saves = 4;
  std::vector<const char*> args;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--rate") && i + 1 < argc)
      rate = std::atof(argv[++i]);
    else if (!std::strcmp(argv[i], "--save") && i + 1 < argc)
      saveDir = argv[++i];
    else if (!std::strcmp(argv[i], "--saves") && i + 1 < argc)
      saves = std::atoi(argv[++i]);
    else
      args.push_back(argv[i]);
  }
  if (args.size() != 5 || rate <= 0) return usage();
  const int x = std::atoi(args[0]), y = std::atoi(args[1]), w = std::atoi(args[2]), h = std::atoi(args[3]);
  const double span = std::atof(args[4]);
  if (w <= 0 || h <= 0 || span <= 0) return usage();

  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) {
    std::fprintf(stderr, "bk-changes: cannot open the display\n");
    return 1;
  }
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  if (!saveDir.empty()) QDir().mkpath(QString::fromStdString(saveDir));

  const long slot = long(1e9 / rate);
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  timespec due = start;
  Frame before;
  int frames = 0, changes = 0, run = 0, longest = 0, lost = 0;
  std::vector<int> changedAt;  // frame numbers of the changes
  for (;;) {
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr);
    Frame now = grab(c, root, x, y, w, h);
    if (!now.read) {
      std::fprintf(stderr, "bk-changes: the rectangle cannot be read\n");
      return 1;
    }
    if (frames > 0 && now.pixels != before.pixels) {
      ++changes;
      changedAt.push_back(frames);
      run = 0;
    } else if (frames > 0) {
      longest = std::max(longest, ++run);
    }
    if (!saveDir.empty() && frames < saves)
      save(now, w, h, QString::fromStdString(saveDir) + QString::asprintf("/frame-%03d.png", frames));
    before = std::move(now);
    ++frames;
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    if (seconds(t) - seconds(start) >= span) break;
    due = later(due, slot);
    while (seconds(due) < seconds(t)) {  // a slot overrun is lost, not caught up
      due = later(due, slot);
      ++lost;
    }
  }
  timespec end{};
  clock_gettime(CLOCK_MONOTONIC, &end);
  const double took = seconds(end) - seconds(start);
  int apart[5] = {};  // changes 1, 2, 3, 4 and more frames after the one before
  for (size_t i = 1; i < changedAt.size(); ++i) ++apart[std::min(changedAt[i] - changedAt[i - 1], 5) - 1];
  std::printf("frames %d in %.2f s: %.1f a second (%d slots lost)\n", frames, took, frames / took, lost);
  std::printf("changed %d: %.1f changes a second\n", changes, changes / took);
  std::printf("longest identical run %d frames (%.0f ms)\n", longest, longest * 1000.0 / rate);
  std::printf("changes 1, 2, 3, 4, 5+ frames apart: %d %d %d %d %d\n", apart[0], apart[1], apart[2], apart[3],
              apart[4]);
  xcb_disconnect(c);
  return 0;
}
