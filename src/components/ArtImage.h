#pragma once
#include <QString>

#include "platform/ui/View.h"

namespace bk {

// One picture of the resource art by name, fitted into whatever space it is offered
// with its aspect ratio kept; a missing picture shows gray at 0.3 opacity instead.
ui::View ArtImage(const QString& name);

// The same for a place that never draws the picture larger than `largest` points on a
// side: a larger picture is held reduced to that at the screens' scale (one reduction,
// shared by every view of it), with the same size in points for the layout.
ui::View ArtImage(const QString& name, double largest);

namespace art_image {
// The picture reduced so no side passes `largest` points at `scale` pixels a point; its
// size in points stays as it was. Smaller pictures come back as they are.
QImage reduced(const QImage& picture, double largest, double scale);
}  // namespace art_image

}  // namespace bk
