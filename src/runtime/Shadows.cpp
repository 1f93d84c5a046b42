/*
 * Keeps a shape's shadow path in step with what it draws. Each setter passes its value to
 * ShapeLayer first and then calls fitShadow(), which reads the stored values back and rebuilds the
 * shadow path; writes by key go the same way through writeKey(). A separate helper has a layer
 * rasterized at the highest screen scale.
 */
#include "runtime/Shadows.h"

#include <QPainterPathStroker>
#include <algorithm>

#include "platform/Screens.h"

namespace bk {

void ShadowedShape::setPath(const QPainterPath& path) {
  ShapeLayer::setPath(path);
  fitShadow();
}

void ShadowedShape::setFillColor(const QColor& color) {
  ShapeLayer::setFillColor(color);
  fitShadow();
}

void ShadowedShape::setStrokeColor(const QColor& color) {
  ShapeLayer::setStrokeColor(color);
  fitShadow();
}

void ShadowedShape::setLineWidth(double width) {
  ShapeLayer::setLineWidth(width);
  fitShadow();
}

bool ShadowedShape::writeKey(std::string_view key, const LayerValue& v) {
  // A key the base class refuses has changed nothing, so the shadow is left as it is.
  if (!ShapeLayer::writeKey(key, v)) return false;
  if (key == "path" || key == "fillColor" || key == "strokeColor" || key == "lineWidth") fitShadow();
  return true;
}

void ShadowedShape::fitShadow() {
  if (path().isEmpty()) {  // no path
    setShadowPath(std::nullopt);
    return;
  }
  const bool filled = fillColor().alphaF() > 0;
  const bool stroked = strokeColor().alphaF() > 0 && lineWidth() > 0;
  if (!stroked) {
    setShadowPath(path());
    return;
  }
  QPainterPathStroker stroker;
  stroker.setWidth(lineWidth());
  stroker.setCapStyle(lineCap() == LineCap::Round    ? Qt::RoundCap
                      : lineCap() == LineCap::Square ? Qt::SquareCap
                                                     : Qt::FlatCap);
  stroker.setJoinStyle(lineJoin() == LineJoin::Round   ? Qt::RoundJoin
                       : lineJoin() == LineJoin::Bevel ? Qt::BevelJoin
                                                       : Qt::MiterJoin);
  stroker.setMiterLimit(miterLimit());
  const QPainterPath outline = stroker.createStroke(path());
  if (!filled) {
    setShadowPath(outline);
    return;
  }
  // Both parts are needed, as the fill alone lacks the outer half of the line and the outline
  // alone lacks the interior.
  QPainterPath both = path();
  both.addPath(outline);
  setShadowPath(both);
}

void keepDrawnWithShadow(Layer& layer) {
  layer.setShouldRasterize(true);
  double scale = 0;
  for (const Screen& s : Screens::shared().all()) scale = std::max(scale, s.scale);
  // Screens at scales 1 and 2 give 2, as does an empty screen list. The scale is read once, so a
  // later screen change needs another call.
  layer.setRasterizationScale(scale > 0 ? scale : 2);
}

}  // namespace bk
