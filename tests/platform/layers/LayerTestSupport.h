#pragma once
#include <QImage>

#include "TestSupport.h"
#include "platform/layers/Layer.h"

namespace bk::test {

// Render tests: virtual time and pixel probes in layer coordinates (y up).
class LayerTest : public VirtualTimeTest {
 protected:
  // The pixel containing the point (x, y) of an image rendered at `scale`, y up.
  static QColor at(const QImage& img, double x, double y, double scale = 1) {
    const int px = int(x * scale), py = img.height() - 1 - int(y * scale);
    if (px < 0 || py < 0 || px >= img.width() || py >= img.height()) return Qt::transparent;
    return QColor::fromRgba(img.pixel(px, py));
  }
  static bool isRed(const QColor& c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60 && c.alpha() > 200; }
  static bool isClear(const QColor& c) { return c.alpha() < 10; }
  static std::shared_ptr<Layer> box(QRectF frame, QColor colour) {
    auto l = Layer::make();
    l->setFrame(frame);
    l->setBackgroundColor(colour);
    return l;
  }
  static std::shared_ptr<Layer> canvas(double w, double h) {
    auto l = Layer::make();
    l->setFrame({0, 0, w, h});
    return l;
  }
  static QImage live(const Layer& l, double scale = 1) { return renderImage(l, scale, {.modelOnly = false}); }
};

}  // namespace bk::test
