/*
 * Checks which outline a shape casts as its shadow, and the scale at which a layer with a shadow
 * is kept drawn. The shadow path has to follow each change of path, colour or line width,
 * whichever setter or key-value write makes it, so the tests change one property at a time and
 * read the path again.
 */
#include "runtime/Shadows.h"

#include "RuntimeFixture.h"

namespace bk {
namespace {

class ShadowsTest : public test::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    line.moveTo(0, 0);
    line.lineTo(100, 0);
    box.addRect(0, 0, 50, 30);
  }
  // An open line has no area, so only its stroke can give it a shadow with thickness; the box has
  // an area to fill.
  QPainterPath line, box;
};

TEST_F(ShadowsTest, FilledShapeCastsItsPath) {
  auto s = ShadowedShape::make();
  s->setPath(box);
  ASSERT_TRUE(s->shadowPath());
  EXPECT_EQ(*s->shadowPath(), box);
  s->setFillColor(Qt::transparent);  // neither fill nor stroke: still the path
  EXPECT_EQ(*s->shadowPath(), box);
  s->setPath(QPainterPath());
  EXPECT_FALSE(s->shadowPath());
}

TEST_F(ShadowsTest, StrokedLineCastsItsStrokedOutline) {
  auto s = ShadowedShape::make();
  s->setFillColor(Qt::transparent);
  s->setLineCap(LineCap::Round);
  s->setPath(line);
  s->setLineWidth(3);
  s->setStrokeColor(Qt::darkGreen);
  ASSERT_TRUE(s->shadowPath());
  const QRectF r = s->shadowPath()->boundingRect();
  // Half of the width 3 lies on each side of the line, and the round caps add the same 1.5 at both
  // ends.
  EXPECT_NEAR(r.left(), -1.5, 0.01);  // round ends reach past the line
  EXPECT_NEAR(r.right(), 101.5, 0.01);
  EXPECT_NEAR(r.height(), 3, 0.01);
  EXPECT_TRUE(s->shadowPath()->contains(QPointF(50, 1)));
  EXPECT_FALSE(s->shadowPath()->contains(QPointF(50, 2)));
  // Invisible strokes count as none.
  s->setLineWidth(0);
  EXPECT_EQ(*s->shadowPath(), line);
  s->setLineWidth(3);
  s->setStrokeColor(QColor(0, 0, 0, 0));
  EXPECT_EQ(*s->shadowPath(), line);
}

TEST_F(ShadowsTest, FilledAndStrokedShapeCastsBoth) {
  auto s = ShadowedShape::make();
  s->setStrokeColor(Qt::black);
  s->setLineWidth(4);
  s->setPath(box);
  const QPainterPath shadow = *s->shadowPath();
  EXPECT_TRUE(shadow.contains(QPointF(25, 15)));    // the fill
  // A stroke of 4 reaches 2 past the box's edge at x 50, to 52.
  EXPECT_TRUE(shadow.contains(QPointF(51.5, 15)));  // the stroke outside the fill
  // Through key-value writes too.
  s->setValue("lineWidth", 10.0);
  // A width of 10 reaches 5 past the edge, to 55, so 54.5 is inside only if the shadow was made
  // anew.
  EXPECT_TRUE(s->shadowPath()->contains(QPointF(54.5, 15)));
}

TEST_F(ShadowsTest, KeptDrawnAtTheSharpestScreenScale) {
  auto l = Layer::make();
  keepDrawnWithShadow(*l);
  EXPECT_TRUE(l->shouldRasterize());
  EXPECT_EQ(l->rasterizationScale(), 2);  // no screens
  Screen one = screen("a", {0, 0, 100, 100});
  Screen two = screen("b", {100, 0, 100, 100});
  two.scale = 2;
  screens.set({one});
  keepDrawnWithShadow(*l);
  EXPECT_EQ(l->rasterizationScale(), 1);
  // The scale is worked out at the call, so the layer has to be passed in again after the screens
  // change.
  screens.set({one, two});
  keepDrawnWithShadow(*l);
  EXPECT_EQ(l->rasterizationScale(), 2);
}

}  // namespace
}  // namespace bk
