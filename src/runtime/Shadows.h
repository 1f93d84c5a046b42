#pragma once
#include <memory>

#include "platform/layers/ShapeLayer.h"

namespace bk {

// A shape layer whose shadow path always equals its visible outline: its filled area,
// its stroked line, or both, refitted whenever the path, the fill or stroke colour or
// the line width changes. Set cap, join and miter limit before those.
class ShadowedShape : public ShapeLayer {
 public:
  static std::shared_ptr<ShadowedShape> make() { return std::shared_ptr<ShadowedShape>(new ShadowedShape()); }

  void setPath(const QPainterPath& path);
  void setFillColor(const QColor& color);
  void setStrokeColor(const QColor& color);
  void setLineWidth(double width);

 protected:
  ShadowedShape() = default;
  std::shared_ptr<Layer> makeEmpty() const override { return std::shared_ptr<Layer>(new ShadowedShape()); }
  bool writeKey(std::string_view key, const LayerValue& v) override;

 private:
  void fitShadow();
};

// Draws a shadow-casting layer once into a bitmap at the sharpest screen scale.
void keepDrawnWithShadow(Layer& layer);

}  // namespace bk
