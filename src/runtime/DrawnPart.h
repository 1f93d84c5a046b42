#pragma once
// Where a picture draws: the box of its pixels that are not wholly transparent, as shares
// of its size from the bottom left (y up), the form a layer's contents rect takes. A still
// picture shown through this part alone repaints and composites nothing where it is blank.
#include <QImage>
#include <QRectF>

namespace bk {

// `pad` more of the picture's pixels all round (within the picture), so the part drawn
// alone is sampled as the whole was at its edges; the whole picture when nothing draws.
// Worked out once per picture.
QRectF drawnShare(const QImage& image, int pad = 2);

}  // namespace bk
