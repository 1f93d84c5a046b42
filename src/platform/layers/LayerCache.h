#pragma once
#include <QImage>
#include <QRect>
#include <QRectF>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/layers/Layer.h"

namespace bk {

// Bitmaps a layer keeps between frames, each with the key it was made for.
struct Layer::Cache {
  std::uint64_t shadowKey = 0;
  QImage shadow;      // coloured, blurred
  QRectF shadowRect;  // layer coordinates it covers (offset included)

  std::uint64_t rasterKey = 0;
  QImage raster;
  QRectF rasterRect;
  // The turn the layer's picture (its raster or its contents) was last drawn at (see
  // keepsTurns): its angle, and the kept step shown for it (in the finest steps), or none
  // where it was turned exactly.
  std::uint64_t turnKey = 0;  // the picture's key then, with the part and scale drawn
  double turnAngle = 0;
  double turnRest = 0;  // the angle it was first drawn at
  std::optional<long> turnStep;

  std::uint64_t contentKey = 0;  // text and other drawn content
  QImage content;

  // A still subtree as drawn on its host, in device pixels: composited, not redrawn,
  // while nothing in it changes and it stays where it is.
  QImage device;
  QRect deviceRect;
  std::uint64_t deviceSince = 0;  // the stillness it was made in
  Transform3D deviceWorld;
  double deviceAlpha = 1;
  int deviceRows = 0;  // rows of `device` drawn: made ahead a band at a time, it is laid only once whole
  // The first redraw that could have made it: one made only on the next, so a subtree drawn
  // once in a stillness (when its panel first shows) keeps no bitmap.
  std::uint64_t wantedSince = 0;  // stillness + 1; 0 while none
  std::uint64_t wantedFrame = 0;
  Transform3D wantedWorld;
  double wantedAlpha = 1;
  double wantedSpent = 0;  // pixels drawn straight since, where it keeps a bitmap of its own
};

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

inline std::uint64_t hashMix(std::uint64_t h, std::uint64_t v) {
  h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
  return h;
}
inline std::uint64_t hashMix(std::uint64_t h, double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return hashMix(h, bits);
}

}  // namespace bk
