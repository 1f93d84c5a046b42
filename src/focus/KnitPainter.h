#pragma once
// The knitted blanket's picture: the stitch colours of a pattern, each stitch's
// brightness jittered a little, blown up into sharp blocks of 10 x 9 pixels and shaded
// with the knit tiles ("knit_shade", "knit_sheen", and their ribbed pair on the
// two-stitch border).
#include <QImage>
#include <QSizeF>
#include <QString>

namespace bk::KnitPainter {

// The picture of `pattern` (a BlanketPattern raw value) for cloth of `size` points: a
// stitch is 5 x 4.5 points, the grid at least 8 x 8 stitches, drawn at 2 pixels per
// point and scaled down as a whole so its longer side is at most 3200 pixels. Made anew
// on every call; null when no bitmap can be made.
QImage picture(const QString& pattern, QSizeF size);

}  // namespace bk::KnitPainter
