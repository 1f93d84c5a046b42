#include <gtest/gtest.h>

#include "platform/RunLoop.h"
#include "platform/WindowLevel.h"
#include "platform/layers/GradientLayer.h"
#include "platform/layers/LayerHost.h"
#include "platform/layers/Transaction.h"
#include "runtime/DecorationPanel.h"
#include "runtime/RuntimeFixture.h"
#include "sky/AuroraController.h"
#include "sky/AuroraSky.h"

namespace bk {
namespace {

// The light drawn its own way against the same sublayers drawn one by one by the layer
// renderer (small, then scaled up): every curtain, a flare, the stir patch under the
// pointer, both kinds of gradient.
class AuroraLightTest : public test::StoreTest {
 protected:
  static QImage frame(AuroraSky& sky) {
    LayerHost host(sky.panel->frame().size(), 1);
    host.setRootLayer(sky.root);
    host.update();
    return host.image();
  }
  // The same sky with its light's sublayers moved under a plain layer the renderer draws.
  static QImage generic(AuroraSky& sky) {
    auto plain = Layer::make();
    Transaction::withoutActions([&] {
      plain->setFrame(sky.lights->frame());
      plain->setOpacity(sky.lights->opacity());
      plain->setShouldRasterize(true);
      plain->setRasterizationScale(AuroraSky::kLightScale);
      const auto moved = sky.lights->sublayers();
      for (const auto& s : moved) plain->addSublayer(s);
      sky.root->insertSublayerAbove(plain, sky.lights.get());
      sky.lights->removeFromSuperlayer();
    });
    return frame(sky);
  }
  static void expectAlike(const QImage& a, const QImage& b) {
    ASSERT_EQ(a.size(), b.size());
    int most = 0;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
      for (int x = 0; x < a.width(); ++x) {
        const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
        const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        most = std::max(most, d);
        sum += d;
      }
    EXPECT_LE(most, 10);
    EXPECT_LE(sum / (double(a.width()) * a.height()), 2.5);
  }
};

TEST_F(AuroraLightTest, LooksAsTheCurtainsDrawnOneByOne) {
  struct Case {
    AuroraColours colours;
    double at;     // seconds into the drift
    bool stirred;  // the pointer's patch lit, a flare surging
    bool faint;    // the front sky, its light at 0.3 over windows
  };
  for (const Case c : {Case{AuroraColours::green, 37, true, false}, Case{AuroraColours::spectrum, 121, false, false},
                       Case{AuroraColours::violet, 80, true, true}}) {
    SCOPED_TRACE(rawText(c.colours).toStdString());
    store->auroraColours.set(c.colours);
    QImage ours, theirs;
    for (QImage* out : {&ours, &theirs}) {
      RunLoop::reset();
      AuroraSky sky(AuroraController::level);
      sky.lay(*store, QRectF(0, 300, 1440, 540), c.faint, false);
      if (c.stirred) {
        sky.flare->colour->addAnimation(AuroraController::surge(), "surge");
        Transaction::withoutActions([&] {
          sky.stirSpot->setFrame(QRectF(600, 0, 520, 540));
          sky.stirPatch->setOpacity(0.8);
        });
      }
      RunLoop::advance(c.at);
      *out = out == &ours ? frame(sky) : generic(sky);
    }
    expectAlike(ours, theirs);
  }
}

// Frame by frame the sky repaints only the rows its light reaches (now or last time):
// the pixels stay those of a whole redraw, light withdrawing upward leaves nothing behind.
TEST_F(AuroraLightTest, FramesRepaintOnlyTheLitRowsYetMatchAWholeRedraw) {
  store->auroraStars.set(false);  // twinkles kept as still bitmaps may round a level apart
  RunLoop::reset();
  AuroraSky sky(AuroraController::level);
  sky.lay(*store, QRectF(0, 300, 1440, 540), false, false);
  LayerHost host(sky.panel->frame().size(), 1);
  host.setRootLayer(sky.root);
  host.update();
  int fewest = 540;
  for (int i = 0; i < 40; ++i) {
    RunLoop::advance(AuroraSky::frameInterval(1));
    fewest = std::min(fewest, host.update().boundingRect().height());
  }
  EXPECT_LT(fewest, 540);
  const QImage drawn = host.image().copy();
  EXPECT_EQ(drawn, frame(sky));
}

}  // namespace
}  // namespace bk
