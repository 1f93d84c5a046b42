#pragma once
#include "platform/layers/Layer.h"

namespace bk {

enum class GradientType { Axial, Radial };

// Fills its bounds with a gradient. Points are in the unit square of the bounds,
// (0, 0) at the bottom left; the default runs from (0.5, 0) up to (0.5, 1).
// Radial: centred at the start point, reaching the end point's distance along
// each axis. Locations may lie outside 0...1; none spreads the colours evenly.
class GradientLayer : public Layer {
 public:
  static std::shared_ptr<GradientLayer> make() { return std::shared_ptr<GradientLayer>(new GradientLayer()); }

  const std::vector<QColor>& colors() const { return colors_; }
  void setColors(std::vector<QColor> c);
  const std::vector<double>& locations() const { return locations_; }
  void setLocations(std::vector<double> l);
  QPointF startPoint() const { return startPoint_; }
  void setStartPoint(QPointF p);
  QPointF endPoint() const { return endPoint_; }
  void setEndPoint(QPointF p);
  GradientType type() const { return type_; }
  void setType(GradientType t);

 protected:
  GradientLayer() = default;
  std::shared_ptr<Layer> makeEmpty() const override { return std::shared_ptr<Layer>(new GradientLayer()); }
  void copyInto(Layer& into) const override;
  bool readKey(std::string_view key, LayerValue& out) const override;
  bool writeKey(std::string_view key, const LayerValue& v) override;
  void drawContent(QPainter&, const Layer& presentation, double scale, double layerTime, bool modelOnly) const override;
  bool drawsContent() const override { return true; }

 private:
  template <class Self, class Use>
  static std::optional<bool> withField(Self& self, std::string_view k, Use&& use);
  std::vector<QColor> colors_;
  std::vector<double> locations_;
  QPointF startPoint_{0.5, 0};
  QPointF endPoint_{0.5, 1};
  GradientType type_ = GradientType::Axial;
};

}  // namespace bk
