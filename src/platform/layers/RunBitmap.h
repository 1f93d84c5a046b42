#pragma once
#include <QImage>
#include <QRect>
#include <cstdint>
#include <vector>

namespace bk {

// Still sibling layers that lie together in drawing order, drawn as one bitmap on their host
// while siblings among or around them move: a frame composites one copy of them, not each.
struct RunBitmap {
  std::uint64_t key = 0;         // the siblings, their stillness and where they are drawn
  std::uint64_t parent = 0;      // serial of the layer they belong to
  QRect rect;                    // host pixels
  QImage image;                  // none until drawing them one by one has cost as much as making it
  double spent = 0;              // pixels composited one by one that the bitmap would have spared
  std::uint64_t first = 0;       // the painted frame it was first needed in
  std::uint64_t used = 0;        // the painted frame it was last needed in
  std::uint64_t made = 0;        // the painted frame its image was made in
  bool membersReleased = false;  // its layers' own bitmaps let go
  double making = -1;            // what making the bitmap costs, in pixels; below 0 until worked out
  // Runs of some of its layers that the arrangement before this one drew as bitmaps (the
  // halves of a run a sibling split, joined again): its bitmap is laid from them, made at once.
  struct Part {
    size_t from, to;  // its layers, as places in the run
    QImage image;
    QRect rect;
  };
  std::vector<Part> parts;
};

}  // namespace bk
