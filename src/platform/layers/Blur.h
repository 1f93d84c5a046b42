#pragma once
#include <QImage>

namespace bk {

// An approximate Gaussian blur (three box passes each way) of a premultiplied
// ARGB32 image, in place, over its top-left `area` pixels; `sigma` in pixels.
void blurImage(QImage& image, QSize area, double sigma);

}  // namespace bk
