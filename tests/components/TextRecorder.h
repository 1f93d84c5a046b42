#pragma once
// A paint device 460 points wide that keeps every text drawn on it: what a page says,
// whatever it looks like.
#include <QPaintDevice>
#include <QPaintEngine>
#include <QStringList>

namespace bk::test {

class TextRecorder final : public QPaintDevice, QPaintEngine {
 public:
  explicit TextRecorder(int height) : height_(height) {}
  QStringList texts;
  QPaintEngine* paintEngine() const override { return const_cast<TextRecorder*>(this); }
  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  void updateState(const QPaintEngineState&) override {}
  void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
  void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
  void drawPath(const QPainterPath&) override {}
  void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
  void drawTextItem(const QPointF&, const QTextItem& item) override { texts << item.text(); }
  Type type() const override { return QPaintEngine::User; }

 protected:
  int metric(PaintDeviceMetric m) const override {
    switch (m) {
      case PdmWidth: return 460;
      case PdmHeight: return height_;
      case PdmDepth: return 32;
      case PdmDevicePixelRatio: return 1;
      case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
      default: return 96;
    }
  }

 private:
  int height_;
};

}  // namespace bk::test
