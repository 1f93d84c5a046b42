#pragma once
// Where a picture draws: the box of its pixels that are not wholly transparent, as shares
// of its size from the bottom left (y up), the form a layer's contents rect takes. A still
// picture shown through this part alone repaints and composites nothing where it is blank.
#include <QImage>
#include <QRectF>
#include <QString>

#include "runtime/Art.h"

namespace bk {

class Layer;

// `pad` more of the picture's pixels all round (within the picture), so the part drawn
// alone is sampled as the whole was at its edges; the whole picture when nothing draws.
// Worked out once per picture.
QRectF drawnShare(const QImage& image, int pad = 2);

// Shows `part` (Art::drawnPart) of a picture on `layer`: the layer laid over that part alone
// of `square`, where it would lie showing the picture whole (its superlayer's points), its
// bounds in the square's own coordinates (their origin its bottom left), so that sublayers
// placed over the square stay where they were. The layer must not be transformed.
void showDrawnPart(Layer& layer, const Art::Part& part, const QRectF& square);
// The part of `within` of the picture `name`, held at the size of `square`, shown that way.
void showDrawnPart(Layer& layer, const QString& name, const QRectF& square, const QRectF& within = QRectF(0, 0, 1, 1));

}  // namespace bk
