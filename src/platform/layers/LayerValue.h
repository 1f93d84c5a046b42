#pragma once
#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <variant>
#include <vector>

#include "platform/layers/Transform3D.h"

namespace bk {

// What a key path holds: numbers (also booleans as 0 and 1), points, sizes,
// rectangles, colours, transforms, pictures, paths and the gradient's lists.
using LayerValue = std::variant<std::monostate, double, QPointF, QSizeF, QRectF, QColor, Transform3D, QImage,
                                QPainterPath, std::vector<double>, std::vector<QColor>>;

namespace layervalue {
bool interpolable(const LayerValue& v);
// a + (b - a) t; values that cannot be blended switch at the end.
LayerValue lerp(const LayerValue& a, const LayerValue& b, double t);
LayerValue add(const LayerValue& a, const LayerValue& b);
LayerValue subtract(const LayerValue& a, const LayerValue& b);
LayerValue scaled(const LayerValue& a, double k);
// How far apart two values are, for paced key frames.
double distance(const LayerValue& a, const LayerValue& b);
}  // namespace layervalue

}  // namespace bk
