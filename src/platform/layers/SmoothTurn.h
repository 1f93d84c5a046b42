#pragma once
// A premultiplied bitmap scaled, turned or sheared and laid source-over onto a premultiplied
// bitmap, sampled bilinearly at pixel centres as the painter's smooth transform samples. A
// swinging ornament, a tumbling crumb or a picture drawn at another size is drawn so every
// frame, and the painter's antialiased transformed path costs three to five times as much
// for the same pixels.
#include <QImage>
#include <QRect>
#include <QTransform>

namespace bk {

// Lays the pixels `part` of `source` (ARGB32 premultiplied, or RGB32), each source pixel
// mapped to the device by `toDevice` (affine, invertible), over `device` (ARGB32
// premultiplied) within `clip`, at `opacity`. Texels beyond the part's edges take the edges'
// own, and a pixel the edge crosses shows as much as the part covers, as the painter's
// antialiased edge does.
void smoothTurnOver(QImage& device, const QRect& clip, const QImage& source, const QRect& part,
                    const QTransform& toDevice, double opacity);

// The same for a picture turned in depth about an upright axis, seen in perspective (a card's
// cover opening, a door on its hinges): every column of the picture lands on one column of
// the device, so each device column samples one source column, spaced evenly down it, for the
// painter's projective cost of a division a pixel. `toDevice` maps source pixels to the device;
// false (nothing drawn) where it is not such a turn, or the picture reaches behind the eye.
bool smoothTurnInDepthOver(QImage& device, const QRect& clip, const QImage& source, const QRect& part,
                           const QTransform& toDevice, double opacity);

}  // namespace bk
