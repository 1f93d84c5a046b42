#pragma once
#include <QPainterPath>

#include "platform/layers/Layer.h"

namespace bk {

enum class FillRule { NonZero, EvenOdd };
enum class LineCap { Butt, Round, Square };
enum class LineJoin { Miter, Round, Bevel };

// Fills and strokes a path given in its own coordinates (y up). The path is not
// clipped to the bounds. strokeStart and strokeEnd draw a part of the outline,
// by length; the dash pattern is in points.
class ShapeLayer : public Layer {
 public:
  static std::shared_ptr<ShapeLayer> make() { return std::shared_ptr<ShapeLayer>(new ShapeLayer()); }

  const QPainterPath& path() const { return path_; }
  void setPath(const QPainterPath& p);
  QColor fillColor() const { return fillColor_; }
  void setFillColor(const QColor& c);  // transparent: no fill
  QColor strokeColor() const { return strokeColor_; }
  void setStrokeColor(const QColor& c);  // transparent: no stroke
  double lineWidth() const { return lineWidth_; }
  void setLineWidth(double w);
  LineCap lineCap() const { return lineCap_; }
  void setLineCap(LineCap c);
  LineJoin lineJoin() const { return lineJoin_; }
  void setLineJoin(LineJoin j);
  double miterLimit() const { return miterLimit_; }
  void setMiterLimit(double m);
  const std::vector<double>& lineDashPattern() const { return dash_; }
  void setLineDashPattern(std::vector<double> d);
  double lineDashPhase() const { return dashPhase_; }
  void setLineDashPhase(double p);
  FillRule fillRule() const { return fillRule_; }
  void setFillRule(FillRule r);
  double strokeStart() const { return strokeStart_; }
  void setStrokeStart(double s);
  double strokeEnd() const { return strokeEnd_; }
  void setStrokeEnd(double e);

 protected:
  ShapeLayer() = default;
  std::shared_ptr<Layer> makeEmpty() const override { return std::shared_ptr<Layer>(new ShapeLayer()); }
  void copyInto(Layer& into) const override;
  bool readKey(std::string_view key, LayerValue& out) const override;
  bool writeKey(std::string_view key, const LayerValue& v) override;
  void drawContent(QPainter&, const Layer& presentation, double scale, double layerTime, bool modelOnly) const override;
  QRectF contentExtent(const Layer& presentation) const override;
  bool drawsContent() const override { return true; }

 private:
  template <class Self, class Use>
  static std::optional<bool> withField(Self& self, std::string_view k, Use&& use);
  QPainterPath path_;
  QColor fillColor_ = Qt::black;
  QColor strokeColor_ = Qt::transparent;
  double lineWidth_ = 1;
  LineCap lineCap_ = LineCap::Butt;
  LineJoin lineJoin_ = LineJoin::Miter;
  double miterLimit_ = 10;
  std::vector<double> dash_;
  double dashPhase_ = 0;
  FillRule fillRule_ = FillRule::NonZero;
  double strokeStart_ = 0;
  double strokeEnd_ = 1;
};

// The part of `path` between the fractions `from` and `to` of its length.
QPainterPath trimmedPath(const QPainterPath& path, double from, double to);

}  // namespace bk
