/*
 * Checks the mask that thins or clears a layer around the pointer while its panel shows. A test
 * places the fake pointer, registers a layer with its panel and picks a mode, then advances
 * virtual time, because the mask appears only at the service's next look. The service is shared by
 * the process, so tear-down turns its mode off before the next test.
 */
#include "runtime/SeeThrough.h"

#include "RuntimeFixture.h"
#include "platform/layers/GradientLayer.h"
#include "runtime/DecorationPanel.h"

namespace bk {
namespace {

class SeeThroughTest : public test::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    panel = DecorationPanel::make({100, 100, 400, 120}, true, 3);
    layer = Layer::make();
    layer->setFrame({0, 0, 400, 120});
    layer->setBackgroundColor(Qt::red);
    panel->orderFront();
  }
  void TearDown() override {
    SeeThrough::shared().setMode(SeeThroughMode::off);
    panel.reset();
    RunLoop::advance(0.2);  // the service forgets the entry and stops
    RuntimeTest::TearDown();
  }
  // Alpha of the rendered layer at a point of the panel (y up).
  int alphaAt(double x, double y) {
    const QImage img = renderImage(*layer, 1);
    // Image rows run downwards, so y 60 is read from row 120 - 1 - 60 = 59.
    return qAlpha(img.pixel(int(x), int(120 - 1 - y)));
  }
  std::shared_ptr<DecorationPanel> panel;
  std::shared_ptr<Layer> layer;
  SeeThrough& see = SeeThrough::shared();
};

TEST_F(SeeThroughTest, OffInstallsNothingUntilAModeIsChosen) {
  events.pointerAt = {300, 160};
  see.add(layer, panel);
  RunLoop::advance(0.2);
  EXPECT_FALSE(layer->mask());
  see.setMode(SeeThroughMode::fade);
  RunLoop::advance(1.0 / 60);
  EXPECT_TRUE(layer->mask());
}

TEST_F(SeeThroughTest, ClearMaskCoversThePanelAndClearsAroundThePointer) {
  events.pointerAt = {300, 160};  // the panel's centre
  see.add(layer, panel);
  see.setMode(SeeThroughMode::clear);
  RunLoop::advance(1.0 / 60);
  auto mask = std::dynamic_pointer_cast<GradientLayer>(layer->mask());
  ASSERT_TRUE(mask);
  EXPECT_EQ(mask->bounds(), QRectF(0, 0, 1180, 1180));
  // The pointer in the panel's coordinates: (300, 160) less the origin (100, 100). Reaching 590
  // points each way from there, the mask covers the whole 400 by 120 layer.
  EXPECT_EQ(mask->position(), QPointF(200, 60));
  EXPECT_EQ(alphaAt(200, 60), 0);
  EXPECT_EQ(alphaAt(200 + 20, 60), 0);
  EXPECT_EQ(alphaAt(399, 60), 255);  // 199 points away

  see.setMode(SeeThroughMode::fade);  // masks are rebuilt in the new mode's colour
  EXPECT_FALSE(layer->mask());
  RunLoop::advance(1.0 / 60);
  EXPECT_NEAR(alphaAt(200, 60), 0.28 * 255, 2);
}

TEST_F(SeeThroughTest, MaskOnlyWhileThePointerIsNearAndThePanelShows) {
  see.setMode(SeeThroughMode::clear);
  see.add(layer, panel);
  // The panel's top edge is at 100 + 120 = 220, so 307 is 87 points away and 300 is 80.
  events.pointerAt = {300, 220 + 87};  // just beyond 86 points above the panel
  RunLoop::advance(0.2);
  EXPECT_FALSE(layer->mask());
  events.pointerAt = {300, 220 + 80};
  RunLoop::advance(0.2);
  EXPECT_TRUE(layer->mask());
  panel->orderOut();
  RunLoop::advance(0.2);
  EXPECT_FALSE(layer->mask());
  panel->orderFront();
  // Still ordered in, but too faint to count as showing.
  panel->setAlpha(0.01);
  RunLoop::advance(0.2);
  EXPECT_FALSE(layer->mask());
}

}  // namespace
}  // namespace bk
