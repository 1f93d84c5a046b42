#pragma once
#include <QImage>
#include <QPointF>
#include <QRect>
#include <QTransform>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "platform/layers/Blur.h"

namespace bk {

// The bitmaps the layer engine keeps between frames outside any one layer: scratch buffers,
// turns of swinging pictures, sizes of breathing ones and the last still blur. One frame
// paints at a time (on whichever thread), so every host draws with the one the process has;
// each bitmap goes once no frame has drawn it for a while.
class KeptBitmaps {
 public:
  static KeptBitmaps& shared();

  // Lets go of what no frame has drawn since a few seconds before `now` (media time).
  void releaseIdle(double now);
  // Lets go of everything, as at start.
  void clear() { *this = KeptBitmaps(); }
  // What the turns kept for swinging layers (see Layer::keepsTurns) hold, in bytes.
  qsizetype turnBytes() const;
  // What the sizes kept for breathing pictures (see Layer::setKeepsSizes) hold, in bytes.
  qsizetype sizeBytes() const;

  // A buffer behind scratch bitmaps; a deque never moves one being painted on.
  struct Scratch {
    std::unique_ptr<uchar[]> data;
    size_t bytes = 0;
    double used = 0;  // media time
  };
  // A raster turned by a step of its layer's (see KeptTurn).
  struct Turn {
    std::uint64_t serial = 0, sourceKey = 0;
    long step = 0;       // the angle, in the layer's finest steps
    QImage image;        // the picture turned, trimmed to what it paints
    QPointF fromCentre;  // the image's top left from the turned picture's centre, in pixels
    double used = 0;     // media time
  };
  // A picture drawn at a size and place (see LayerRenderer::drawKeptSize).
  struct Size {
    qint64 picture = 0;  // the picture's cache key
    QRect part;
    QTransform toDevice;  // its pixels to the host's
    QImage image;         // the part drawn so, clear where it does not reach
    QPoint at;            // where the image lies on the host
    double used = 0;      // media time
  };
  // The blur of a still group (see LayerRenderer::drawKeptBlur).
  struct Blur {
    std::uint64_t serial = 0, version = 0;  // the layer's, and its subtree's version
    QTransform placing;                     // the sublayers' world, less the layer's whole-pixel position
    BlurPasses passes;
    QRect area;  // device pixels, from the layer's whole-pixel position
    QImage image;
    double used = 0;  // media time
  };

  std::deque<Scratch> scratch;  // by slot
  std::vector<Turn> turns;
  std::vector<Size> sizes;
  Blur blur;
};

}  // namespace bk
