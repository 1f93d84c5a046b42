#pragma once
// Shared by the files of LayerRenderer, and by nothing else.
#include <QPainter>
#include <QTransform>
#include <algorithm>
#include <vector>

#include "platform/layers/Layer.h"

namespace bk::detail {

inline QPainter::CompositionMode compositionFor(BlendMode m) {
  switch (m) {
    case BlendMode::Multiply: return QPainter::CompositionMode_Multiply;
    case BlendMode::Screen: return QPainter::CompositionMode_Screen;
    case BlendMode::Plus: return QPainter::CompositionMode_Plus;
    case BlendMode::Overlay: return QPainter::CompositionMode_Overlay;
    case BlendMode::Darken: return QPainter::CompositionMode_Darken;
    case BlendMode::Lighten: return QPainter::CompositionMode_Lighten;
    case BlendMode::Normal: break;
  }
  return QPainter::CompositionMode_SourceOver;
}

inline double det2(const QTransform& t) { return t.determinant(); }

// Kept bitmaps (still runs, blurs, shadows, rasters) are drawn whole, beyond the frame's
// areas, so their drawings may reach the spans from which Qt's painter slices them across the
// pool: each is made through paintInOneThread with its own height, so one of more than a few
// rows goes to the painting thread even when the frame is painted in the tick.

// Drawing into a bitmap of a layer, where the host's measures of where layers lie do not hold.
struct Indirect {
  explicit Indirect(bool& direct) : direct_(direct), saved_(direct) { direct = false; }
  ~Indirect() { direct_ = saved_; }
  bool& direct_;
  bool saved_;
};

// Pixels y down from the top-left of an image covering `area` (layer space, y up) at `ps`.
inline Transform3D localToImage(const QRectF& area, double ps) {
  return Transform3D::translation(-area.x(), -area.y() - area.height()) * Transform3D::scale(ps, -ps);
}

// Bitmaps kept between frames (turns, sizes), each `image` with the media time it was last
// drawn, `used`: what they hold, in bytes, and room made for `adding` more bytes within
// `most` by letting go of the least lately drawn.
template <class Kept>
qsizetype keptBytes(const std::vector<Kept>& kept) {
  qsizetype bytes = 0;
  for (const Kept& k : kept) bytes += k.image.sizeInBytes();
  return bytes;
}
template <class Kept>
void makeRoom(std::vector<Kept>& kept, qsizetype adding, qsizetype most) {
  for (qsizetype bytes = keptBytes(kept) + adding; bytes > most && !kept.empty();) {
    auto oldest =
        std::min_element(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) { return a.used < b.used; });
    bytes -= oldest->image.sizeInBytes();
    kept.erase(oldest);
  }
}

}  // namespace bk::detail
