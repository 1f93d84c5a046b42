/*
 * Renders replicator and emitter layers into small images and judges them by sampled pixels and
 * particle counts. The tests over time step the clock with RunLoop::advance and then draw with
 * live, so what they check is the state at the last draw. The emitter tests draw once before the
 * first advance, and expected counts are birth rate times the time stepped since.
 */
#include <cmath>

#include "LayerTestSupport.h"
#include "platform/layers/EmitterLayer.h"
#include "platform/layers/ReplicatorLayer.h"

namespace bk::test {
namespace {

using Special = LayerTest;

QImage dot(QColor c = Qt::white) {
  QImage img(4, 4, QImage::Format_ARGB32_Premultiplied);
  img.fill(c);
  return img;
}

TEST_F(Special, ReplicatorDrawsShiftedCopies) {
  auto root = canvas(60, 10);
  auto rep = ReplicatorLayer::make();
  rep->setFrame({0, 0, 60, 10});
  rep->addSublayer(box({0, 0, 10, 10}, Qt::red));
  rep->setInstanceCount(3);
  rep->setInstanceTransform(Transform3D::translation(20, 0));
  root->addSublayer(rep);
  const QImage img = renderImage(*root, 1);
  // Copies 10 wide stand at 0, 20 and 40, so these points are their middles and the next ones the
  // middles of the gaps.
  for (double x : {5, 25, 45}) EXPECT_TRUE(isRed(at(img, x, 5))) << x;
  for (double x : {15, 35, 55}) EXPECT_TRUE(isClear(at(img, x, 5))) << x;
}

TEST_F(Special, ReplicatorInstanceDelayShiftsRunningAnimations) {
  auto root = canvas(40, 10);
  auto rep = ReplicatorLayer::make();
  rep->setFrame({0, 0, 40, 10});
  auto light = box({0, 0, 10, 10}, Qt::red);
  rep->addSublayer(light);
  rep->setInstanceCount(2);
  rep->setInstanceTransform(Transform3D::translation(20, 0));
  rep->setInstanceDelay(0.5);
  root->addSublayer(rep);
  auto a = BasicAnimation::make("opacity");
  a->fromValue = 0.0, a->toValue = 1.0, a->duration = 1;
  light->addAnimation(a, "twinkle");
  // At 0.25 s the original is at opacity 0.25, alpha about 64, while the copy's time is 0.25 -
  // 0.5, before the animation begins.
  RunLoop::advance(0.25);
  const QImage img = live(*root);
  EXPECT_NEAR(at(img, 5, 5).alpha(), 64, 4);  // a quarter in
  EXPECT_TRUE(isRed(at(img, 25, 5)));         // not begun: the model's opacity
  RunLoop::advance(0.5);
  EXPECT_NEAR(at(live(*root), 25, 5).alpha(), 64, 4);  // the copy half a second behind
}

std::shared_ptr<EmitterLayer> snow(std::uint32_t seed) {
  auto e = EmitterLayer::make();
  e->setFrame({0, 0, 100, 100});
  e->setEmitterPosition({50, 100});
  e->setEmitterSize({100, 1});
  e->setEmitterShape(EmitterShape::Line);
  auto c = EmitterCell::make();
  c->name = "flake";
  c->contents = dot();
  c->birthRate = 40;
  c->lifetime = 3;
  c->velocity = 20, c->velocityRange = 5;
  // Points towards negative y, as the acceleration does. Layer y grows upwards, so the line at y
  // 100 lies along the image's top row.
  c->emissionLongitude = -M_PI / 2;
  c->yAcceleration = -10;
  e->setEmitterCells({c});
  e->setSeed(seed);
  return e;
}

TEST_F(Special, EmitterAtAFixedSeedRepeatsItself) {
  auto a = snow(7), b = snow(7), c = snow(8);
  for (int i = 0; i <= 30; ++i) {
    live(*a), live(*b), live(*c);
    RunLoop::advance(1.0 / 30);
  }
  const QImage ia = live(*a), ib = live(*b), ic = live(*c);
  EXPECT_EQ(ia, ib);
  EXPECT_NE(ia, ic);
  // 31 steps of 1/30 s at 40 a second give about 41 births, and none has reached its lifetime of 3
  // s.
  EXPECT_NEAR(double(a->particleCount()), 40, 3);
  // Particles fall from the top edge: ink near the top, none at the bottom yet.
  int top = 0, bottom = 0;
  for (int x = 0; x < 100; ++x)
    for (int y = 0; y < 100; ++y) (y < 50 ? top : bottom) += qAlpha(ia.pixel(x, y)) > 0;
  EXPECT_GT(top, 100);
  // Even at speed 25 a flake falls about 26 + 5 pixels in that time, well short of row 50.
  EXPECT_EQ(bottom, 0);
}

TEST_F(Special, ParticlesStayWhereTheyWereBornAndPauseWithTheLayer) {
  auto e = EmitterLayer::make();
  e->setFrame({0, 0, 100, 100});
  e->setEmitterPosition({10, 50});
  auto c = EmitterCell::make();
  c->contents = dot();
  c->birthRate = 10, c->lifetime = 10;
  e->setEmitterCells({c});
  live(*e);
  RunLoop::advance(1);
  live(*e);
  // Births stop before the emitter moves, so ink at the new place could only be an old particle
  // carried along.
  e->setBirthRate(0);
  e->setEmitterPosition({90, 50});
  RunLoop::advance(0.1);
  QImage img = live(*e);
  EXPECT_GT(at(img, 10, 50).alpha(), 200);
  EXPECT_TRUE(isClear(at(img, 90, 50)));
  // Paused by speed 0 nothing ages: after the particles' lifetime they are still there.
  e->setTimeOffset(e->localTime());
  // At speed 0 the local time is the offset alone, so the offset must be taken while time still
  // runs.
  e->setSpeed(0);
  RunLoop::advance(20);
  img = live(*e);
  EXPECT_GT(at(img, 10, 50).alpha(), 200);
}

TEST_F(Special, CellsAreAddressableByName) {
  auto e = snow(1);
  e->setValue("emitterCells.flake.birthRate", 0.0);
  EXPECT_EQ(e->cellNamed("flake")->birthRate, 0);
  EXPECT_EQ(std::get<double>(e->value("emitterCells.flake.birthRate")), 0);
  // At the cell's former rate this second would leave about 40 particles.
  for (int i = 0; i < 10; ++i) {
    live(*e);
    RunLoop::advance(0.1);
  }
  EXPECT_EQ(e->particleCount(), 0u);
}

TEST_F(Special, ABirthRateRaisedAfterAQuietSpellCountsFromTheChange) {
  auto e = snow(1);
  e->setBirthRate(0);
  live(*e);
  RunLoop::advance(30);  // nothing drawn meanwhile, as in a panel ordered out
  e->setValue("emitterCells.flake.birthRate", 40.0);
  e->setBirthRate(1);
  RunLoop::advance(0.1);
  live(*e);
  EXPECT_LE(e->particleCount(), 8u);  // a tenth of a second's worth, not a lifetime's
  EXPECT_GE(e->particleCount(), 1u);
}

TEST_F(Special, AdditiveParticlesBrightenWhereTheyOverlap) {
  auto e = EmitterLayer::make();
  e->setFrame({0, 0, 20, 20});
  e->setEmitterPosition({10, 10});
  e->setRenderMode(EmitterRenderMode::Additive);
  auto c = EmitterCell::make();
  c->contents = dot(QColor(60, 0, 0));
  c->birthRate = 100, c->lifetime = 10;
  e->setEmitterCells({c});
  live(*e);
  RunLoop::advance(0.1);
  // About ten dots lie on one spot. Painted over each other they would stay at red 60; added, four
  // already reach 240.
  EXPECT_GT(at(live(*e), 10, 10).red(), 200);
}

}  // namespace
}  // namespace bk::test
