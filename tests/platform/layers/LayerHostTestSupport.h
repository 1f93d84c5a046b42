#pragma once
#include <gtest/gtest.h>

#include <limits>
#include <set>

#include <QThread>

#include "LayerTestSupport.h"
#include "platform/Clock.h"
#include "platform/RunLoop.h"
#include "platform/layers/LayerHost.h"

namespace bk::test {

// A layer that counts how often it is drawn, and on which threads and how many device rows
// at most its drawings were clipped to.
class CountingLayer : public Layer {
 public:
  static std::shared_ptr<CountingLayer> make() { return std::shared_ptr<CountingLayer>(new CountingLayer()); }
  mutable int draws = 0;
  mutable std::set<const QThread*> threads;
  mutable int tallestClip = 0;
  mutable std::vector<QSize> devices;  // the size of what each drawing went onto

 protected:
  CountingLayer() = default;
  std::shared_ptr<Layer> makeEmpty() const override { return std::shared_ptr<Layer>(new CountingLayer()); }
  bool drawsContent() const override { return true; }
  void drawContent(QPainter& q, const Layer& p, double, double, bool) const override {
    ++draws;
    devices.push_back(QSize(q.device()->width(), q.device()->height()));
    threads.insert(QThread::currentThread());
    tallestClip = std::max(tallestClip, q.transform().mapRect(q.clipBoundingRect()).toAlignedRect().height());
    q.setPen(Qt::NoPen);
    q.setBrush(QColor(40, 90, 200));
    q.drawEllipse(p.bounds());
  }
};

class LayerHostTest : public LayerTest {
 protected:
  static std::shared_ptr<Animation> twinkle(double period, double offset) {
    auto a = BasicAnimation::make("opacity");
    a->fromValue = 1.0;
    a->toValue = 0.15;
    a->duration = period;
    a->timeOffset = offset;
    a->autoreverses = true;
    a->repeatCount = std::numeric_limits<double>::infinity();
    return a;
  }
  // A move along x from `from` to 80 over a second, beginning `after` seconds from now.
  static std::shared_ptr<Animation> movingLater(const Layer& l, double from, double after) {
    auto a = BasicAnimation::make("position.x");
    a->fromValue = from;
    a->toValue = 80.0;
    a->duration = 1;
    a->beginTime = l.localTime() + after;
    return a;
  }
  // The largest difference of any channel between the host's image and the tree drawn afresh.
  // A frame on, against a fresh drawing: how often the host's frame drew `counted`.
  static int framesDrawing(LayerHost& host, const Layer& root, const CountingLayer& counted, int frames) {
    int drew = 0;
    for (int n = 0; n < frames; ++n) {
      RunLoop::advance(1.0 / 30);
      const int before = counted.draws;
      host.update();
      drew += counted.draws - before;
      EXPECT_LE(worstDifference(host, root), 2) << n;
    }
    return drew;
  }
  static int worstDifference(const LayerHost& host, const Layer& root) {
    return largestDifference(host.image(),
                             renderImage(root, host.scale(), {.modelOnly = false, .mediaTime = Clock::media()}));
  }
  // Slides `layer` along `key` over a second, each frame against a fresh drawing: a half
  // transparent layer shows any pixel its last place left behind.
  static void slideComparing(LayerHost& host, const Layer& root, Layer& layer, const char* key, double from,
                             double to) {
    auto slide = BasicAnimation::make(key);
    slide->fromValue = from;
    slide->toValue = to;
    slide->duration = 1;
    layer.addAnimation(slide, "slide");
    for (int frame = 0; frame < 36; ++frame) {
      RunLoop::advance(1.0 / 30);
      host.update();
      ASSERT_LE(worstDifference(host, root), 2) << frame;
    }
  }
  static std::shared_ptr<Layer> picture(QRectF frame) {
    QImage art(64, 64, QImage::Format_ARGB32_Premultiplied);
    art.fill(Qt::transparent);
    QPainter g(&art);
    g.setRenderHint(QPainter::Antialiasing);
    g.setBrush(QColor(20, 110, 50));
    g.drawPolygon(QPolygonF({QPointF(32, 2), QPointF(62, 62), QPointF(2, 62)}));
    g.end();
    auto l = Layer::make();
    l->setFrame(frame);
    l->setContents(art);
    l->setTransform(Transform3D::rotation(0.1, 0, 0, 1));
    return l;
  }
};

}  // namespace bk::test
