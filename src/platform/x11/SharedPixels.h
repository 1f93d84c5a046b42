#pragma once
#include <xcb/xcb.h>

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace bk::x11 {

// Pixels handed to the X server through memory it shares with us (MIT-SHM) on Qt's
// connection: written once where the server reads them, none of them copied through the
// socket. Every panel draws from one small ring of segments, filled front to back: a
// segment is taken up again only once the server answered a request sent after the last
// put from it, so nothing it may still be reading is overwritten. A second segment is made
// only when the next is still being read, and the ring never exceeds a few.
class SharedPixels {
 public:
  static constexpr std::size_t kBytes = 1 << 19;  // a segment

  // The ring of Qt's connection; nullptr when the server lacks the extension, the display
  // is not on this machine, the first segment could not be attached, or BK_NO_SHM is set
  // (read at each call, so the socket's way can be chosen at any time).
  static SharedPixels* shared();
  ~SharedPixels();

  struct Block {
    std::uint8_t* data = nullptr;  // nullptr: no room (more than a segment asked for)
    std::uint32_t seg = 0;         // the segment's name on the server
    std::uint32_t offset = 0;
  };
  // Whether `bytes` fit behind what the segment being filled holds already.
  bool fits(std::size_t bytes) const { return used_ + bytes <= kBytes; }
  // Room for `bytes`: behind the last block taken, else at the start of the next segment
  // (so every block taken before must have been put by then).
  Block take(std::size_t bytes);
  // Puts a block holding a picture of `size` pixels, rows one after another, at `at` of
  // `drawable`: the part `from` of it when given, else all of it.
  void put(xcb_drawable_t drawable, xcb_gcontext_t gc, const Block& block, QSize size, QPoint at, QRect from = {});

 private:
  struct Segment {
    std::uint32_t seg = 0;  // the server's name for it
    std::uint8_t* data = nullptr;
    unsigned int fence = 0;  // sequence of a request sent after its last put; 0 when none waits
  };
  explicit SharedPixels(xcb_connection_t* c) : c_(c) {}
  bool attach(Segment& s);  // a new segment, shared with the server
  bool drained(Segment& s, bool wait);

  xcb_connection_t* c_;
  std::vector<Segment> ring_;
  int current_ = 0;
  std::size_t used_ = 0;
};

// Puts the part `source` of `image` (premultiplied, 32 bits a pixel in the server's order)
// at `at` of `drawable` on Qt's connection, in bands a request holds: `putPixels` through
// the shared ring when there is one, `sendPixels` through the socket. False when a row is
// longer than a request holds, and then nothing was put.
bool putPixels(xcb_drawable_t drawable, xcb_gcontext_t gc, const QImage& image, const QRect& source, QPoint at);
bool sendPixels(xcb_drawable_t drawable, xcb_gcontext_t gc, const QImage& image, const QRect& source, QPoint at);

}  // namespace bk::x11
