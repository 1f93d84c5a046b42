#pragma once
// A paint device (460 points wide unless told) that keeps every text drawn on it and where
// it was drawn: what a page says, whatever it looks like.
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QStringList>
#include <vector>

namespace bk::test {

class TextRecorder final : public QPaintDevice, QPaintEngine {
 public:
  explicit TextRecorder(int height, int width = 460) : width_(width), height_(height) {}
  QStringList texts;
  std::vector<QPointF> places;  // where each of `texts` starts, in the device's points
  QPaintEngine* paintEngine() const override { return const_cast<TextRecorder*>(this); }
  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  void updateState(const QPaintEngineState&) override {}
  void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
  void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
  void drawPath(const QPainterPath&) override {}
  void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
  void drawTextItem(const QPointF& p, const QTextItem& item) override {
    texts << item.text();
    places.push_back(painter()->worldTransform().map(p));
  }
  Type type() const override { return QPaintEngine::User; }

 protected:
  int metric(PaintDeviceMetric m) const override {
    switch (m) {
      case PdmWidth: return width_;
      case PdmHeight: return height_;
      case PdmDepth: return 32;
      case PdmDevicePixelRatio: return 1;
      case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
      default: return 96;
    }
  }

 private:
  int width_, height_;
};

}  // namespace bk::test
