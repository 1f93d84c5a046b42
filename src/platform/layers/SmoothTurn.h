#pragma once
// A premultiplied bitmap turned (or sheared) and laid source-over onto a premultiplied
// bitmap, sampled bilinearly at pixel centres. A swinging ornament or a tumbling crumb is
// drawn turned every frame, and the painter's antialiased transformed path costs two to
// three times as much for the same pixels.
#include <QImage>
#include <QRect>
#include <QTransform>

namespace bk {

// Lays the pixels `part` of `source` (ARGB32 premultiplied, or RGB32), each source pixel
// mapped to the device by `toDevice` (affine, invertible), over `device` (ARGB32
// premultiplied) within `clip`, at `opacity`. Outside `part` the source is clear, so its
// edges fade over one pixel as the painter's antialiased edges do.
void smoothTurnOver(QImage& device, const QRect& clip, const QImage& source, const QRect& part,
                    const QTransform& toDevice, double opacity);

}  // namespace bk
