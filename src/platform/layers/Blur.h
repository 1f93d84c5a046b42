#pragma once
#include <QImage>
#include <array>

namespace bk {

// The box passes an approximate Gaussian blur of `sigma` pixels is made of: three each way,
// at `scale` times smaller when it is wide. Sigmas that give the same passes give the same
// pixels, so a blur made once serves them all.
struct BlurPasses {
  int radius = 0;  // of each box at full size; 0: no blur
  int scale = 1;
  std::array<int, 3> radii{};  // of the boxes at that scale
  bool operator==(const BlurPasses&) const = default;
  // How far a pixel spreads, in pixels of the image.
  int reach() const { return scale * (radii[0] + radii[1] + radii[2] + 1); }
};
BlurPasses blurPasses(double sigma);

// An approximate Gaussian blur (three box passes each way) of a premultiplied
// ARGB32 image, in place, over its top-left `area` pixels; `sigma` in pixels.
void blurImage(QImage& image, QSize area, double sigma);
void blurImage(QImage& image, QSize area, const BlurPasses& passes);

}  // namespace bk
