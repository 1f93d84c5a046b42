// Views in a decoration's panel: each frame is painted in the wake that takes it and put on
// screen from the host's picture, looking as the views drawn afresh.
#include <gtest/gtest.h>

#include <QPainter>
#include <QThread>
#include <cmath>
#include <set>

#include "UiTest.h"
#include "platform/OneThreadPaint.h"
#include "platform/fake/FakePanel.h"
#include "platform/ui/PanelHost.h"

namespace bk::test {
namespace {

using namespace bk::ui;

// A turning, drifting antialiased shape over a still card, and where and how tall every
// drawing of the shape was clipped.
struct Probe {
  std::set<const QThread*> threads;
  int tallestClip = 0;
  double side = 30;
  double start = Clock::media();

  View view() {
    // The card is drawn far above the frame of what holds it, as a card rising out of an
    // envelope is.
    return ZStack({ZStack({RoundedRectangle(8).fill(Color(0.2, 0.4, 0.3)).frame(120.0, 150.0).offset(0, -100)})
                       .frame(140.0, 60.0, Alignment::top())
                       .padding(kTop, 140),
                   Drawing(
                       [this](QPainter& p, Size size) {
                         if (p.hasClipping()) {  // painted, not recorded
                           threads.insert(QThread::currentThread());
                           tallestClip = std::max(tallestClip,
                                                  p.transform().mapRect(p.clipBoundingRect()).toAlignedRect().height());
                         }
                         const double t = Clock::media() - start;
                         p.translate(size.w / 2 + 20 * std::sin(t), 40 + 10 * t);
                         p.rotate(30 * t);
                         p.setPen(Qt::NoPen);
                         p.setBrush(QColor(200, 60, 50, 220));
                         p.drawEllipse(QRectF(-side / 2, -side / 3, side, 2 * side / 3));
                       },
                       true)},
                  Alignment::top());
  }
};

class PanelHostTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    panel.presents = true;
    panel.orderFront();
  }
  // The panel's views drawn afresh now, at its backing scale.
  QImage afresh(PanelHost& host) {
    QImage image((panel.frame().size() * panel.scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(panel.scale);
    image.fill(Qt::transparent);
    QPainter p(&image);
    host.stage().draw(p, panel.scale, false, Clock::media());
    return image;
  }
  fake::FakePanel panel{QRectF(0, 0, 160, 200), false, 3};
};

// A small frame (a shape moving over a card) is painted on this thread, in bands too low for
// the raster painter to slice a drawing across the pool, and put on screen with the wake's
// other frames: the panel is asked for no repaint, which would paint it later, through its
// painter. A frame too large for that is painted once, on the painting thread.
TEST_F(PanelHostTest, SmallFramesArePaintedHereInBandsAndPutOnScreenAtOnce) {
  for (const double scale : {1.0, 2.0, 1.5}) {
    panel.scale = scale;
    panel.shown = QImage();
    Probe probe;
    PanelHost host(panel, [&] { return probe.view(); });
    host.refresh();
    for (int frame = 0; frame < 8; ++frame) {
      probe.threads.clear();
      probe.tallestClip = 0;
      const int sends = fake::FakePanel::sends;
      const double area = host.canvas().areaPainted();
      RunLoop::advance(1.0 / 30);
      ASSERT_LE((host.canvas().areaPainted() - area) * scale * scale, double(kPaintedInPlace));
      EXPECT_EQ(probe.threads, std::set<const QThread*>{QThread::currentThread()}) << scale << " frame " << frame;
      EXPECT_LE(probe.tallestClip, kRowsNeverSliced) << scale << " frame " << frame;
      EXPECT_EQ(fake::FakePanel::sends, sends + 1) << scale << " frame " << frame;
      EXPECT_EQ(panel.displays, 0) << scale << " frame " << frame;
      EXPECT_LE(test::largestDifference(panel.shown, afresh(host)), 2) << scale << " frame " << frame;
    }
    probe.side = 150;  // most of the panel changes at once
    probe.threads.clear();
    RunLoop::advance(1.0 / 30);
    ASSERT_EQ(probe.threads.size(), 1u) << scale;
    EXPECT_NE(*probe.threads.begin(), QThread::currentThread()) << scale;
    EXPECT_LE(test::largestDifference(panel.shown, afresh(host)), 2) << scale;
  }
}

// A panel that cannot put pictures on screen itself is repainted through its painter, which
// shows what the frame painted.
TEST_F(PanelHostTest, WithoutPresentingTheFrameIsRepaintedThroughThePainter) {
  panel.presents = false;
  Probe probe;
  PanelHost host(panel, [&] { return probe.view(); });
  host.refresh();
  const int displays = panel.displays;
  RunLoop::advance(1.0 / 30);
  EXPECT_GT(panel.displays, displays);
  EXPECT_LE(test::largestDifference(panel.render(), afresh(host)), 2);
}

}  // namespace
}  // namespace bk::test
