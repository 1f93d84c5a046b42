#pragma once
// The paper grain: a small square texture of light and dark specks and faint fibres,
// made once per process and the same on every run, that gives flat colours the look of
// paper. The love note's envelope and card lay it over their paper; so do the morning
// show's envelope, card and card backdrop.
//
//   ZStack({RoundedRectangle(7).fill(paper), PaperGrainOverlay().clipShape(RoundedRectangle(7))})
#include <QImage>

#include "platform/ui/View.h"

namespace bk {

class PaperGrain {
 public:
  static constexpr int kPixels = 256;   // the bitmap's side
  static constexpr double kTile = 128;  // the side of one tile in points (the bitmap at scale 2)

  // The texture: premultiplied RGBA, transparent between the marks. Made on the first
  // read; every read returns the same picture. Null only when the bitmap could not be made.
  static const QImage* image();
  // A fresh copy of the texture, made now (the benchmark times it).
  static QImage make();
};

// The grain tiled unscaled from the top left of the frame offered, multiplied onto what
// lies beneath at opacity 0.9; it takes no clicks. Nothing without the texture.
ui::View PaperGrainOverlay();

}  // namespace bk
