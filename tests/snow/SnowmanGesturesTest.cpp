/*
 * Checks the small gestures of a built snowman: waving at Santa, tipping his hat, blinking, and
 * answering clicks. The first yard() call in a test makes the controller and runs the 12 seconds
 * that build him; after that live() moves virtual time on. Gestures are recognised by named
 * animations on the layers of his pieces, so the time that passes before a check matters: an ended
 * animation must have gone before its absence proves something.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "SnowmanFixture.h"
#include "platform/layers/Animation.h"
#include "platform/layers/Layer.h"
#include "snow/SnowmanGestures.h"
#include "snow/SnowmanLayout.h"

namespace bk::test {
namespace {

// Gestures of a built snowman: his pieces by kind.
class SnowmanGesturesTest : public SnowmanTest {
 protected:
  const SnowPiece& piece(const QString& kind, int nth = 0) {
    // The kind is tested first, so nth counts down only on pieces of that kind: nth 1 skips the
    // first match and returns the second.
    for (const auto& p : yard().model().pieces)
      if (p.kind == kind && nth-- == 0) return p;
    throw std::logic_error("no such piece");
  }
  Layer& layer(const QString& kind, int nth = 0) { return *yard().pieceLayers().at(piece(kind, nth).id); }
  // The unflipped arm.
  Layer& arm() { return layer("arm", piece("arm").flipped ? 1 : 0); }
  void santaSetsOff() {
    // The flag alone starts nothing here; the refresh that follows lets the controller see that it
    // changed.
    store->santaFlying.set(true);
    controllers.back()->refresh();
  }
  void santaLands() {
    store->santaFlying.set(false);
    controllers.back()->refresh();
  }
};

TEST_F(SnowmanGesturesTest, HeWavesAMomentAfterSantaSetsOffOncePerFlight) {
  yard();
  santaSetsOff();
  // Together with the next step this brackets the start of the wave between 1.55 and 1.65 s after
  // take-off.
  live(1.55);
  EXPECT_FALSE(arm().animationForKey("wave"));
  live(0.1);
  const auto wave = std::dynamic_pointer_cast<const KeyframeAnimation>(arm().animationForKey("wave"));
  ASSERT_TRUE(wave);
  EXPECT_EQ(wave->values.size(), 7u);
  EXPECT_DOUBLE_EQ(wave->duration, 1.9);
  // The raised arm turns about its shoulder, which stays put.
  const Transform3D up = std::get<Transform3D>(wave->values[1]);
  // Measured from the layer's centre, about which the transform works. A plain turn would swing
  // this point away, so the transform must also shift the arm back to keep the shoulder still.
  const QPointF shoulder(-0.42 * arm().bounds().width(), -0.3 * arm().bounds().height());
  const QPointF moved = up.toQTransform().map(shoulder);
  EXPECT_NEAR(moved.x(), shoulder.x(), 1e-9);
  EXPECT_NEAR(moved.y(), shoulder.y(), 1e-9);
  EXPECT_NEAR(std::atan2(up.m12, up.m11), 0.4, 1e-9);
  EXPECT_FALSE(layer("arm", piece("arm").flipped ? 0 : 1).animationForKey("wave"));

  // Staying in flight brings no second wave; the next flight does.
  live(3);
  controllers.back()->refresh();
  // Five seconds have now passed since the wave was seen, well over its 1.9 s, so a wave found
  // here would be a second one.
  live(2);
  EXPECT_FALSE(arm().animationForKey("wave"));
  santaLands();
  santaSetsOff();
  live(1.7);
  EXPECT_TRUE(arm().animationForKey("wave"));
}

TEST_F(SnowmanGesturesTest, NoWaveWhileBuildingMeltingOrWithReducedMotion) {
  enum Case { building, melting, reducedMotion };
  for (const Case c : {building, melting, reducedMotion}) {
    // Dropping the controllers makes yard() build a new snowman for this case, free of the melting
    // of the one before. Reduced motion is reported before he is made, so he then stands at once.
    controllers.clear();
    warmth.reset();
    Workspace::shared().reportAppearance(c == reducedMotion, false);
    if (c == building) {
      make();
      live(4);  // his balls are rolling in
      // yard() only builds when there is no controller, so after make() it returns the scene still
      // running.
      ASSERT_TRUE(yard().building());
      santaSetsOff();
      live(1.7);
      for (const auto& [id, l] : yard().pieceLayers()) EXPECT_FALSE(l->animationForKey("wave"));
      continue;
    }
    yard();
    if (c == melting) {
      warmth = controllers.back()->panel()->frame();
      live(0.5);  // melt 0.025
    }
    santaSetsOff();
    live(1.7);
    EXPECT_FALSE(arm().animationForKey("wave")) << c;
    // The store outlives the case, so the flag must go back down or the next take-off would be no
    // change.
    santaLands();
  }
}

TEST_F(SnowmanGesturesTest, HatTipsOnlyOnAWholeSnowman) {
  SnowmanView& v = yard();
  v.tipHat();
  const auto lift = std::dynamic_pointer_cast<const KeyframeAnimation>(layer("hat").animationForKey("lift"));
  ASSERT_TRUE(lift);
  EXPECT_NEAR(std::get<double>(lift->values[1]), 6.72, 1e-9);  // 16 units at scale 0.42
  EXPECT_TRUE(layer("hat").animationForKey("tilt"));
  // Lets the first tip end, so that the refusals below are not confused with a leftover animation.
  live(1);
  EXPECT_FALSE(layer("hat").animationForKey("tilt"));

  v.setMelt(0.02);
  v.tipHat();
  EXPECT_FALSE(layer("hat").animationForKey("tilt"));
  // Undoes the melting so that reduced motion is the only thing left to stop the tip.
  v.setMelt(0);
  Workspace::shared().reportAppearance(true, false);
  v.tipHat();
  EXPECT_FALSE(layer("hat").animationForKey("tilt"));
}

TEST_F(SnowmanGesturesTest, AClickOnTheMoundTipsHisHatAndOneOnHimThrowsASnowball) {
  SnowmanView& v = yard();
  const SnowmanLayout L(store->snowmanScale());
  // Snowballs in flight are the yard's sublayers at z position 4000.
  const auto snowballs = [&] {
    int n = 0;
    for (const auto& l : v.layer()->sublayers()) n += l->zPosition() == 4000;
    return n;
  };
  // Yard point (110, 10) is left of his middle at 260 and below the ground line at 50, so it hits
  // the mound and not a ball.
  ASSERT_TRUE(v.mouseDown(L.toView({260 - 150, 10})));
  live(0.1);
  EXPECT_TRUE(layer("hat").animationForKey("tilt"));
  EXPECT_EQ(snowballs(), 0);

  live(1);
  ASSERT_TRUE(v.mouseDown(L.toView({v.model().balls[0].x, v.model().balls[0].y})));
  live(0.1);
  EXPECT_FALSE(layer("hat").animationForKey("tilt"));
  EXPECT_EQ(snowballs(), 1);
}

TEST_F(SnowmanGesturesTest, BlinksTouchOnlyHisEyesAndKeepTheirSpacing) {
  // Taken before yard(), which itself uses up 12 seconds of virtual time.
  const double made = Clock::media();
  SnowmanView& v = yard();
  const SnowBall& head = *v.head();
  std::vector<Layer*> eyes, buttons;
  // Eyes and buttons are both coal; what tells them apart is the ball they sit on.
  for (const auto& p : v.model().pieces)
    if (p.kind == "coal") (p.on == head.id ? eyes : buttons).push_back(v.pieceLayers().at(p.id).get());
  ASSERT_EQ(eyes.size(), 2u);

  // The build took 12 s, so blinks are already due; they come at most once a tick and
  // 3.5 to 7.5 s apart.
  std::vector<double> blinks;
  double due = v.gestures().nextBlink();
  EXPECT_GE(due, made + 4);
  // Covers 60 seconds in steps of 1/30 s. A changed nextBlink() shows that a blink has just begun.
  // Even at the longest spacing, seven gaps take about 7 x 7.53 = 52.7 s, which leaves room for
  // the eight blinks expected below.
  for (int i = 0; i < 30 * 60; ++i) {
    live(1.0 / 30);
    if (v.gestures().nextBlink() != due) {
      due = v.gestures().nextBlink();
      blinks.push_back(Clock::media());
      for (Layer* e : eyes) EXPECT_TRUE(e->animationForKey("blink"));
      for (Layer* b : buttons) EXPECT_FALSE(b->animationForKey("blink"));
    }
  }
  EXPECT_GE(blinks.size(), 8u);
  for (std::size_t i = 1; i < blinks.size(); ++i) {
    EXPECT_GE(blinks[i] - blinks[i - 1], 3.5 - 1e-9);
    // The upper bound has one tick to spare, as a due blink waits for the next tick.
    EXPECT_LE(blinks[i] - blinks[i - 1], 7.5 + 1.0 / 30 + 1e-9);
  }

  // A fallen eye no longer blinks. (A blink ended may still sit on its layer until the
  // panel next draws, which depends on when the last one fell.)
  layer("coal", 3).removeAnimationForKey("blink");
  v.setDown({piece("coal", 3).id});
  // Called directly, so the check does not wait for the next due time.
  v.gestures().blink(head);
  EXPECT_FALSE(layer("coal", 3).animationForKey("blink"));
}

}  // namespace
}  // namespace bk::test
