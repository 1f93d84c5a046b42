/*
 * Checks the layer tree through its public calls: geometry worked out from anchor and frame,
 * sibling order, stacking, point conversion, hit testing and key paths. Each test builds its own
 * layers. Only the stacking test renders pixels; the others read properties back or ask the tree
 * about a point, with y growing upwards.
 */
#include <cmath>

#include "LayerTestSupport.h"
#include "platform/layers/ShapeLayer.h"

namespace bk::test {
namespace {

using Tree = LayerTest;

TEST_F(Tree, FrameFollowsAnchorAndPosition) {
  auto l = Layer::make();
  l->setAnchorPoint({0.5, 1});
  // The position is where the anchor falls in the frame: x is 10 + 0.5 * 40 = 30 and y is 20 + 1 *
  // 60 = 80.
  l->setFrame({10, 20, 40, 60});
  EXPECT_EQ(l->position(), QPointF(30, 80));
  EXPECT_EQ(l->bounds(), QRectF(0, 0, 40, 60));
  EXPECT_EQ(l->frame(), QRectF(10, 20, 40, 60));
}

TEST_F(Tree, SublayerOrderAndReparenting) {
  auto root = Layer::make(), a = Layer::make(), b = Layer::make(), c = Layer::make();
  root->addSublayer(a);
  root->addSublayer(b);
  root->insertSublayerBelow(c, a.get());
  EXPECT_EQ(root->sublayers(), (std::vector<std::shared_ptr<Layer>>{c, a, b}));
  // c is already a child here, so inserting it again must move it, not list it twice.
  root->insertSublayerAbove(c, b.get());
  EXPECT_EQ(root->sublayers(), (std::vector<std::shared_ptr<Layer>>{a, b, c}));
  a->addSublayer(c);  // moves it
  EXPECT_EQ(root->sublayers().size(), 2u);
  EXPECT_EQ(c->superlayer(), a.get());
  c->removeFromSuperlayer();
  EXPECT_EQ(c->superlayer(), nullptr);
}

TEST_F(Tree, ZPositionDrawsInFrontWhateverTheOrder) {
  auto root = canvas(20, 20);
  auto front = box({0, 0, 20, 20}, Qt::red);
  // Added first, red would lie under blue; its higher z must lift it for drawing and hit testing
  // alike.
  front->setZPosition(1);
  root->addSublayer(front);
  root->addSublayer(box({0, 0, 20, 20}, Qt::blue));
  EXPECT_TRUE(isRed(at(renderImage(*root, 1), 10, 10)));
  EXPECT_EQ(root->hitTest({10, 10}), front);
}

TEST_F(Tree, PointConversionThroughTransformsAndSublayerTransforms) {
  auto root = canvas(200, 200);
  auto a = Layer::make();
  a->setFrame({50, 50, 100, 100});
  a->setSublayerTransform(Transform3D::scale(2, 2));  // about a's middle
  auto b = Layer::make();
  b->setFrame({0, 0, 10, 10});
  b->setTransform(Transform3D::rotation(M_PI / 2, 0, 0, 1));
  root->addSublayer(a);
  a->addSublayer(b);
  // b's (10, 5) lies 5 right of its middle (5, 5); turned a quarter it is 5 above
  // (5, 10) in a; scaled twice about a's middle (50, 50): (-90, -80) from it.
  const QPointF inA = a->convertPoint({10, 5}, b.get());
  EXPECT_NEAR(inA.x(), 50 - 90, 1e-9);
  EXPECT_NEAR(inA.y(), 50 - 80, 1e-9);
  const QPointF back = b->convertPoint(inA, a.get());
  EXPECT_NEAR(back.x(), 10, 1e-9);
  EXPECT_NEAR(back.y(), 5, 1e-9);
  // a's sublayer transform acts on its children only, so its own origin still lands at 50 in root.
  EXPECT_NEAR(root->convertPoint({0, 0}, a.get()).x(), 50, 1e-9);
}

TEST_F(Tree, HitTestingSkipsHiddenAndRespectsClipping) {
  auto root = canvas(100, 100);
  auto panel = box({10, 10, 50, 50}, Qt::white);
  // In root the button spans 50 to 80 and the panel 10 to 60 both ways, so (55, 55) is in both and
  // (75, 75) misses the panel.
  auto button = box({40, 40, 30, 30}, Qt::red);  // sticks out of the panel
  panel->addSublayer(button);
  root->addSublayer(panel);
  EXPECT_EQ(root->hitTest({55, 55}), button);
  EXPECT_EQ(root->hitTest({75, 75}), button);  // outside the panel, not clipped
  panel->setMasksToBounds(true);
  EXPECT_NE(root->hitTest({75, 75}), button);
  button->setHidden(true);
  EXPECT_EQ(root->hitTest({55, 55}), panel);
  EXPECT_EQ(root->hitTest({500, 500}), nullptr);
}

TEST_F(Tree, KeyPathsReadAndWrite) {
  auto l = ShapeLayer::make();
  l->setValue("position.y", 12.0);
  l->setValue("transform.scale", 2.0);
  // Must leave the scale set just before intact: both are read back from the one transform.
  l->setValue("transform.rotation.z", 0.5);
  l->setValue("strokeEnd", 0.25);
  EXPECT_EQ(l->position(), QPointF(0, 12));
  EXPECT_NEAR(std::get<double>(l->value("transform.scale.y")), 2, 1e-9);
  EXPECT_NEAR(std::get<double>(l->value("transform.rotation")), 0.5, 1e-9);
  EXPECT_EQ(l->strokeEnd(), 0.25);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(l->value("noSuchKey")));
}

}  // namespace
}  // namespace bk::test
