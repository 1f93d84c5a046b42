#include <gtest/gtest.h>

#include "LayerHostTestSupport.h"
#include "platform/RunLoop.h"
#include "platform/layers/LayerHost.h"

namespace bk::test {
namespace {

class KeyedBitmapTest : public LayerHostTest {};

// A layer with a soft shadow of its own shape (a glowing greeting) growing and fading in:
// its shadow is drawn and blurred once, not again each frame, and looks as drawn afresh; a
// sublayer changing colour draws it again.
TEST_F(KeyedBitmapTest, AShadowOfALayerThatOnlyMovesAndFadesIsDrawnOnce) {
  LayerHost host({300, 200}, 1);
  auto root = canvas(300, 200);
  auto glow = CountingLayer::make();
  glow->setFrame({100, 50, 80, 60});
  glow->setShadowOpacity(0.5);
  glow->setShadowRadius(8);
  glow->setShadowOffset({0, 0});
  root->addSublayer(glow);
  host.setRootLayer(root);
  host.update();
  auto grow = BasicAnimation::make("transform.scale");
  grow->fromValue = 1.2, grow->toValue = 1.0, grow->duration = 1;
  glow->addAnimation(grow, "grow");
  auto fade = BasicAnimation::make("opacity");
  fade->fromValue = 0.0, fade->toValue = 1.0, fade->duration = 1;
  glow->addAnimation(fade, "fade");
  // Drawings of the layer elsewhere than on the host: into its shadow's bitmap.
  const auto shadowDraws = [&] {
    return std::count_if(glow->devices.begin(), glow->devices.end(), [](QSize s) { return s != QSize(300, 200); });
  };
  const auto before = shadowDraws();
  for (int frame = 0; frame < 20; ++frame) {
    RunLoop::advance(1.0 / 30);
    host.update();
    ASSERT_LE(worstDifference(host, *root), 2) << frame;
  }
  EXPECT_LE(shadowDraws() - before, 2);  // once, and again where it crosses to a coarser blur
  auto spot = box({10, 10, 20, 20}, Qt::red);
  auto tint = BasicAnimation::make("backgroundColor");
  tint->fromValue = QColor(Qt::red), tint->toValue = QColor(Qt::blue), tint->duration = 1;
  spot->addAnimation(tint, "tint");
  glow->addSublayer(spot);
  const auto then = shadowDraws();
  for (int frame = 0; frame < 5; ++frame) {
    RunLoop::advance(1.0 / 30);
    host.update();
  }
  EXPECT_GE(shadowDraws() - then, 5);  // the shadow again with each frame
}

}  // namespace
}  // namespace bk::test
