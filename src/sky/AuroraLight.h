#pragma once
// The light layer of a northern-lights sky. Its sublayers stay what they are (curtains:
// gradients masked by sliding strips of pictures; a patch: curtains seen through a radial
// spot) and their animations move them as ever, but the layer draws them itself: small,
// a quarter of the device pixels, each curtain in one pass over the pixels it covers, and the
// soft light then scaled up. Drawn through the general renderer, each curtain cost half a
// dozen passes (offscreen mask, fills, composites) and the sky's frame three times as much.
//
// What it draws is limited to what the sky holds: upright transforms (slides and
// stretches), axial gradients and radial spots, pictures shown resized to their bounds.
#include <QImage>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "platform/layers/Layer.h"

namespace bk {

// A picture's alpha, one float a pixel.
struct AuroraPlane {
  qint64 key = 0;
  int w = 0, h = 0;
  std::vector<float> a;
  std::vector<bool> rowEmpty;  // rows with no light at all
};

class AuroraLight : public Layer {
 public:
  // Pixels drawn per device pixel of the display, before scaling up.
  static constexpr double kScale = 0.25;
  static std::shared_ptr<AuroraLight> make() { return std::shared_ptr<AuroraLight>(new AuroraLight()); }

 protected:
  AuroraLight() = default;
  std::shared_ptr<Layer> makeEmpty() const override { return std::shared_ptr<Layer>(new AuroraLight()); }
  void drawContent(QPainter& q, const Layer& presentation, double scale, double layerTime,
                   bool modelOnly) const override;
  bool drawsContent() const override { return true; }
  bool drawsSublayersInContent() const override { return true; }
  // Drawn small ahead of measuring, so the frame repaints only the rows with light in them.
  void prepare(const Layer& presentation, double layerTime) const override;
  QRectF contentExtent(const Layer& presentation) const override;

 private:
  void drawSmall(const Layer& presentation, double scale, double layerTime, bool modelOnly) const;

  mutable QImage small_, big_;              // the light drawn small, and scaled up for the area drawn
  mutable std::vector<double> smallFor_;    // what small_ was drawn from
  mutable std::vector<float> paint_;        // small_ while it is drawn, four floats a pixel
  mutable std::deque<AuroraPlane> planes_;  // the curtains' pictures' alpha
  mutable double scale_ = 0;                // device pixels per point, once drawn
  mutable std::optional<QRectF> lit_;       // the rows of the bounds the light reaches, once known
};

}  // namespace bk
