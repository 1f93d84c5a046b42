#pragma once
// Bilinear magnification of a premultiplied bitmap, sampled as the painter's smooth
// transform samples (pixel centres, edges clamped), one row at a time in two passes: a
// soft layer drawn small is scaled up each frame, and the painter's general transformed
// path costs three to four times as much for the same pixels.
#include <QImage>
#include <QRect>

namespace bk {

// Writes into `out` (premultiplied ARGB, at least `target`'s size, its top-left pixel being
// `target`'s) the pixels `target` of `source` drawn with its top-left corner at `origin`
// and each pixel `sx` by `sy` device pixels (both at least 1).
void smoothUpscale(const QImage& source, QPointF origin, double sx, double sy, const QRect& target, QImage& out);
// The same pixels laid at `opacity` over `device`'s own pixels `target` (premultiplied ARGB,
// source over), without a bitmap between: for a painter's device, where its clip is that
// rectangle and it composites source over.
void smoothUpscaleOver(const QImage& source, QPointF origin, double sx, double sy, const QRect& target, QImage& device,
                       double opacity);

}  // namespace bk
