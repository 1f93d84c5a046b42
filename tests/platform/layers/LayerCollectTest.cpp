#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numeric>

#include <QPainter>
#include <QRadialGradient>

#include "LayerHostTestSupport.h"
#include "platform/Clock.h"
#include "platform/RunLoop.h"
#include "platform/layers/EmitterLayer.h"
#include "platform/layers/LayerHost.h"
#include "platform/layers/ReplicatorLayer.h"
#include "platform/layers/ShapeLayer.h"
#include "platform/layers/Transaction.h"

namespace bk::test {
namespace {

class LayerCollectTest : public LayerHostTest {};

TEST_F(LayerCollectTest, ARepeatingDotRepaintsOnlyAboutItself) {
  LayerHost host({400, 300}, 2);
  auto root = canvas(400, 300);
  root->addSublayer(picture({0, 0, 400, 300}));
  auto dot = box({200, 150, 10, 10}, Qt::red);
  dot->addAnimation(twinkle(0.8, 0), "twinkle");
  root->addSublayer(dot);
  host.setRootLayer(root);
  host.update();
  for (int frame = 0; frame < 20; ++frame) {
    RunLoop::advance(1.0 / 30);
    EXPECT_FALSE(host.update().isEmpty());
    EXPECT_LE(host.lastPaintedArea(), 24 * 24) << "frame " << frame;  // 10 points at 2x and a pixel of margin
  }
  EXPECT_TRUE(host.activity().repeating);
  EXPECT_FALSE(host.activity().moving);
  EXPECT_LE(worstDifference(host, *root), 2);
}

// A particle faded out before its lifetime ends draws nothing: a trail repaints only about
// those that still show, and nothing once all have faded, alive or not.
TEST_F(LayerCollectTest, ParticlesFadedOutBeforeTheirLifetimeEndsRepaintNothing) {
  LayerHost host({200, 100}, 1);
  auto root = canvas(200, 100);
  auto e = EmitterLayer::make();
  e->setFrame({0, 0, 200, 100});
  e->setEmitterPosition({20, 50});
  auto c = EmitterCell::make();
  c->contents = QImage(4, 4, QImage::Format_ARGB32_Premultiplied);
  c->contents.fill(Qt::white);
  c->birthRate = 20, c->lifetime = 3, c->alphaSpeed = -1;
  e->setEmitterCells({c});
  root->addSublayer(e);
  host.setRootLayer(root);
  host.update();
  auto frames = [&](double seconds, const std::function<void(const QRegion&)>& check) {
    for (double t = 0; t < seconds; t += 1.0 / 30) {
      RunLoop::advance(1.0 / 30);
      check(host.update());
      ASSERT_LE(worstDifference(host, *root), 2);
    }
  };
  // Born at 20 for half a second (faded a second later), then at 150.
  frames(0.5, [](const QRegion&) {});
  e->setBirthRate(0);
  frames(0.6, [](const QRegion&) {});
  e->setEmitterPosition({150, 50});
  e->setBirthRate(1);
  frames(0.4, [](const QRegion&) {});
  frames(0.3, [](const QRegion& painted) {
    EXPECT_GT(painted.boundingRect().left(), 100) << painted.boundingRect().left();
  });
  e->setBirthRate(0);
  frames(1.05, [](const QRegion&) {});
  ASSERT_GT(e->particleCount(), 10u);
  frames(0.3, [](const QRegion& painted) { EXPECT_TRUE(painted.isEmpty()) << painted.boundingRect().width(); });
}

// Snow falling over a picture the size of the panel: each frame repaints only about the flakes,
// where they were and where they are, turned or not, and stays what a fresh drawing makes. Snow
// so thick that those places would cover much of the panel repaints in a few areas instead.
TEST_F(LayerCollectTest, ScatteredParticlesRepaintOnlyAboutThemselves) {
  QImage dot(12, 12, QImage::Format_ARGB32_Premultiplied);
  dot.fill(Qt::transparent);
  {
    QPainter g(&dot);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(Qt::NoPen);
    g.setBrush(Qt::white);
    g.drawRect(QRectF(0, 0, 12, 3));  // square corners: a turned flake reaches its diagonal
    g.drawEllipse(QRectF(2, 2, 8, 8));
  }
  struct Case {
    double birthRate, scale;
    bool thick;
  };
  for (const Case& k : {Case{40, 1, false}, Case{40, 1.5, false}, Case{100, 1, true}}) {
    const double scale = k.scale;
    LayerHost host({900, 600}, scale);
    auto root = canvas(900, 600);
    root->addSublayer(picture({0, 0, 900, 600}));
    auto snow = EmitterLayer::make();
    snow->setFrame({0, 0, 900, 600});
    snow->setEmitterShape(EmitterShape::Line);
    snow->setEmitterPosition({450, 610});
    snow->setEmitterSize({920, 1});
    auto c = EmitterCell::make();
    c->contents = dot;
    c->birthRate = k.birthRate, c->lifetime = 5;
    c->velocity = 100, c->velocityRange = 40, c->emissionLongitude = -M_PI / 2, c->emissionRange = 0.6;
    c->scale = 0.8, c->scaleRange = 0.3, c->spin = 2, c->spinRange = 3, c->alphaRange = 0.3;
    snow->setEmitterCells({c});
    snow->setSeed(7);
    root->addSublayer(snow);
    host.setRootLayer(root);
    host.update();
    RunLoop::advance(4);  // the panel filled with snow
    host.update();
    const long long whole = static_cast<long long>(900 * scale) * static_cast<long long>(600 * scale);
    for (int frame = 0; frame < 30; ++frame) {
      RunLoop::advance(1.0 / 30);
      LayerHost* h = &host;
      const size_t areas = LayerHost::update(std::span<LayerHost* const>(&h, 1)).front().size();
      ASSERT_LE(worstDifference(host, *root), 2) << k.birthRate << " at " << scale << ", frame " << frame;
      if (k.thick)
        EXPECT_LE(areas, 12u) << "frame " << frame;
      else
        EXPECT_LT(host.lastPaintedArea(), whole / 2) << "scale " << scale << ", frame " << frame;
    }
    EXPECT_GT(snow->particleCount(), k.birthRate * 4);
  }
}

// Puffs come and go on a wide panel, a rope is redrawn along it: each frame repaints about
// them, never the panel, and the picture stays what a fresh drawing makes.
TEST_F(LayerCollectTest, SublayersComingAndGoingAndARedrawnPathRepaintOnlyAboutThemselves) {
  LayerHost host({800, 200}, 1);
  auto root = canvas(800, 200);
  root->addSublayer(picture({0, 0, 800, 200}));
  auto rope = ShapeLayer::make();
  rope->setFrame({0, 0, 800, 200});
  rope->setFillColor(Qt::transparent);
  rope->setStrokeColor(Qt::darkRed);
  rope->setLineWidth(2);
  root->addSublayer(rope);
  host.setRootLayer(root);
  host.update();
  std::vector<std::shared_ptr<Layer>> puffs;
  for (int frame = 0; frame < 12; ++frame) {
    const double x = 40.0 + 50 * frame;
    QPainterPath path;
    path.moveTo(x, 100);
    path.quadTo(x + 15, 90, x + 30, 100);
    rope->setPath(path);
    auto puff = box({x, 40, 12, 12}, Qt::white);
    root->addSublayer(puff);
    puffs.push_back(puff);
    if (puffs.size() > 3) {
      puffs.front()->removeFromSuperlayer();
      puffs.erase(puffs.begin());
    }
    RunLoop::advance(1.0 / 30);
    host.update();
    EXPECT_LT(host.lastPaintedArea(), 800 * 200 / 10) << "frame " << frame;
  }
  EXPECT_LE(worstDifference(host, *root), 2);
}

// A group laid over the whole panel reaches only as far as what it draws: hiding it repaints
// about its one small sublayer (and its still bitmap is that small), unless the group itself
// paints its bounds.
TEST_F(LayerCollectTest, AGroupOverThePanelReachesOnlyAsFarAsItsSublayers) {
  struct Case {
    QColor background;
    long long most, least;
  };
  for (const Case& c : {Case{Qt::transparent, 14 * 14, 1}, Case{QColor(0, 0, 80, 60), 600 * 400, 590 * 390}}) {
    LayerHost host({600, 400}, 1);
    auto root = canvas(600, 400);
    auto group = Layer::make();
    group->setFrame({0, 0, 600, 400});
    group->setBackgroundColor(c.background);
    group->addSublayer(box({300, 200, 10, 10}, Qt::red));
    root->addSublayer(group);
    host.setRootLayer(root);
    host.update();
    group->setHidden(true);
    host.update();
    EXPECT_LE(host.lastPaintedArea(), c.most);
    EXPECT_GE(host.lastPaintedArea(), c.least);
    EXPECT_LE(worstDifference(host, *root), 2);
  }
}

// A twinkle repaints only its own small area, and each frame's walk passes over subtrees that
// lie away from it; a still subtree whose drawing reaches under the twinkle only far from its
// own bounds (carried there by a transform, cast there as a shadow, copied there, ...) is
// drawn there all the same, so what shows stays what a fresh drawing makes.
TEST_F(LayerCollectTest, ASmallAreaRedrawsAllThatStillSubtreesReachIntoIt) {
  const QRectF under(105, 75, 50, 50);  // the twinkle's box
  // Each subtree: a group of 20 by 20 at (20, 20) whose drawing reaches under the twinkle.
  auto group = [] {
    auto g = Layer::make();
    g->setFrame({10, 10, 20, 20});
    return g;
  };
  struct Case {
    const char* name;
    std::function<std::shared_ptr<Layer>()> make;
  };
  const Case cases[] = {
      {"turned",
       [&] {
         auto g = group();
         g->setTransform(Transform3D::rotation(0.2, 0, 0, 1));
         g->addSublayer(box({110, 70, 30, 30}, QColor(30, 60, 200)));
         return g;
       }},
      {"sublayers moved",
       [&] {
         auto g = group();
         g->setSublayerTransform(Transform3D::scale(1.5, 1.5) * Transform3D::translation(100, 70));
         g->addSublayer(box({0, 0, 20, 20}, QColor(30, 60, 200)));
         return g;
       }},
      {"shadow cast far",
       [&] {
         auto g = group();
         g->addSublayer(box({60, 40, 30, 30}, QColor(30, 60, 200)));
         g->setShadowOpacity(1);
         g->setShadowRadius(2);
         g->setShadowOffset({45, 35});
         return g;
       }},
      {"masked",
       [&] {
         auto g = group();
         g->addSublayer(box({70, 40, 100, 100}, QColor(30, 60, 200)));
         g->setMask(box({90, 60, 40, 40}, Qt::black));
         return g;
       }},
      {"replicated",
       [&] {
         auto g = ReplicatorLayer::make();
         g->setFrame({10, 10, 20, 20});
         g->setInstanceCount(6);
         g->setInstanceTransform(Transform3D::translation(22, 16));
         g->addSublayer(box({0, 0, 20, 20}, QColor(30, 60, 200)));
         return std::shared_ptr<Layer>(g);
       }},
      {"blurred",
       [&] {
         auto g = group();
         g->setFilters({LayerFilter::gaussianBlur("soft", 3)});
         g->addSublayer(box({90, 60, 30, 30}, QColor(30, 60, 200)));
         return g;
       }},
      {"rasterized and turned",
       [&] {
         auto g = group();
         g->setShouldRasterize(true);
         g->setTransform(Transform3D::rotation(-0.1, 0, 0, 1));
         g->addSublayer(box({95, 60, 30, 30}, QColor(30, 60, 200)));
         return g;
       }},
  };
  for (double scale : {1.0, 2.0}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << " at " << scale);
      LayerHost host({200, 160}, scale);
      auto root = canvas(200, 160);
      root->addSublayer(box({0, 0, 200, 160}, QColor(240, 240, 240, 60)));
      auto subtree = c.make();
      root->addSublayer(subtree);
      auto dot = box(under, QColor(255, 210, 80, 140));
      dot->addAnimation(twinkle(0.9, 0), "twinkle");
      root->addSublayer(dot);
      host.setRootLayer(root);
      // The case is one only if its subtree shows under the twinkle.
      const QImage with = renderImage(*root, scale, {.modelOnly = false, .mediaTime = Clock::media()});
      subtree->setHidden(true);
      const QImage without = renderImage(*root, scale, {.modelOnly = false, .mediaTime = Clock::media()});
      subtree->setHidden(false);
      const QRect px =
          QRectF(under.x() * scale, (160 - under.bottom()) * scale, under.width() * scale, under.height() * scale)
              .toRect();
      ASSERT_GT(largestDifference(with.copy(px), without.copy(px)), 40);
      for (int frame = 0; frame < 60; ++frame) {
        RunLoop::advance(1.0 / 30);
        host.update();
        if (frame < 2) continue;
        ASSERT_LE(host.lastPaintedArea(), 60 * 60 * scale * scale) << frame;
        if (frame % 4 == 0) {
          ASSERT_LE(worstDifference(host, *root), 2) << frame;
        }
      }
    }
  }
}

// A change under a blur spreads as far as the blur does, and a mask moved changes what the
// layer it masks shows: each repaints the whole group, which stays what a fresh drawing makes.
TEST_F(LayerCollectTest, AChangeUnderABlurOrAMaskRepaintsTheGroup) {
  struct Case {
    const char* name;
    bool blurred;
  };
  for (const Case c : {Case{"blurred", true}, Case{"masked", false}}) {
    SCOPED_TRACE(c.name);
    LayerHost host({200, 150}, 1);
    auto root = canvas(200, 150);
    auto group = canvas(200, 150);
    auto inside = box({40, 40, 60, 50}, QColor(200, 40, 40));
    group->addSublayer(inside);
    group->addSublayer(box({120, 60, 40, 40}, QColor(30, 60, 200)));
    auto mask = box({30, 30, 100, 80}, Qt::black);
    if (c.blurred)
      group->setFilters({LayerFilter::gaussianBlur("soft", 4)});
    else
      group->setMask(mask);
    root->addSublayer(group);
    host.setRootLayer(root);
    host.update();
    RunLoop::advance(1.0 / 30);
    Transaction::withoutActions([&] {
      if (c.blurred)
        inside->setBackgroundColor(QColor(40, 160, 60));
      else
        mask->setPosition({100, 80});
    });
    EXPECT_FALSE(host.update().isEmpty());
    EXPECT_LE(worstDifference(host, *root), 2);
  }
}

TEST_F(LayerCollectTest, ManyTwinklesStayManySmallAreasAndLookTheSame) {
  LayerHost host({600, 400}, 1);
  auto root = canvas(600, 400);
  root->addSublayer(picture({20, 20, 560, 360}));
  for (int i = 0; i < 62; ++i) {
    auto bulb = box({30.0 + (i % 10) * 55, 30.0 + (i / 10) * 55, 8, 8}, QColor(255, 200, 60));
    bulb->setCornerRadius(4);
    bulb->addAnimation(twinkle(0.5 + 0.05 * (i % 7), 0.1 * i), "twinkle");
    root->addSublayer(bulb);
  }
  host.setRootLayer(root);
  host.update();
  const long long whole = 600LL * 400;
  for (int frame = 0; frame < 30; ++frame) {
    RunLoop::advance(1.0 / 30);
    host.update();
    EXPECT_LT(host.lastPaintedArea(), whole / 5) << "frame " << frame;
  }
  EXPECT_LE(worstDifference(host, *root), 2);
}

TEST_F(LayerCollectTest, NothingChangedDrawsNothingAMoveIsPaintedWhileItLastsAndAWaitingOneIsForeseen) {
  LayerHost host({100, 100}, 1);
  auto root = canvas(100, 100);
  auto dot = box({10, 10, 10, 10}, Qt::red);
  root->addSublayer(dot);
  host.setRootLayer(root);
  int told = 0;
  host.setOnChange([&] { ++told; });
  host.update();
  RunLoop::advance(1);
  EXPECT_FALSE(host.needsUpdate());
  EXPECT_TRUE(host.update().isEmpty());
  EXPECT_FALSE(host.isAnimating());

  // Changes are told once until the next update.
  dot->setBackgroundColor(Qt::blue);
  dot->setPosition({30, 30});
  EXPECT_EQ(told, 1);
  host.update();
  dot->setOpacity(0.5);
  EXPECT_EQ(told, 2);

  // A move is painted while it lasts, only where it passes, and not after it.
  host.update();
  auto move = BasicAnimation::make("position.x");
  move->fromValue = 10.0, move->toValue = 90.0, move->duration = 1;
  dot->addAnimation(move, "move");
  host.update();
  EXPECT_TRUE(host.isAnimating());
  RunLoop::advance(0.5);
  const QRect r = host.update().boundingRect();
  EXPECT_TRUE(r.contains(QPoint(50, 70)));
  EXPECT_LT(r.width(), 80);  // from where it was to where it is, not the whole width
  RunLoop::advance(1);
  host.update();
  host.update();
  EXPECT_FALSE(host.isAnimating());
  EXPECT_TRUE(host.update().isEmpty());

  dot->addAnimation(movingLater(*dot, 10, 2), "later");
  host.update();
  ASSERT_TRUE(host.activity().nextStart);
  EXPECT_NEAR(*host.activity().nextStart, Clock::media() + 2, 1e-6);
  EXPECT_FALSE(host.isAnimating());
  EXPECT_TRUE(host.update().isEmpty());  // waiting changes nothing on screen
}

TEST_F(LayerCollectTest, ATwinkleHoldingItsBrightnessRepaintsNothing) {
  LayerHost host({100, 100}, 1);
  auto root = canvas(100, 100);
  auto bulb = box({10, 10, 10, 10}, Qt::red);
  auto twinkle = KeyframeAnimation::make("opacity");
  twinkle->values = {1.0, 1.0, 0.25, 1.0};
  twinkle->keyTimes = {0, 0.6, 0.8, 1};
  twinkle->duration = 1;
  twinkle->repeatCount = std::numeric_limits<double>::infinity();
  bulb->addAnimation(twinkle, "twinkle");
  root->addSublayer(bulb);
  host.setRootLayer(root);
  host.update();
  RunLoop::advance(0.1);
  host.update();
  RunLoop::advance(0.2);  // still at full brightness
  EXPECT_TRUE(host.update().isEmpty());
  EXPECT_TRUE(host.activity().repeating);
  RunLoop::advance(0.4);  // dimming
  EXPECT_FALSE(host.update().isEmpty());
  EXPECT_LE(worstDifference(host, *root), 2);
}

// A soft glow brightening by small steps repaints its faint rim only once the change there
// adds up to more than a level, and never shows more than two levels off a fresh drawing.
TEST_F(LayerCollectTest, AGlowFadingBySmallStepsRepaintsItsRimOnlyWhenTheChangeThereShows) {
  QImage art(128, 128, QImage::Format_ARGB32_Premultiplied);
  art.fill(Qt::transparent);
  QPainter g(&art);
  QRadialGradient soft(64, 64, 64);
  soft.setColorAt(0, QColor(255, 90, 75, 240));
  soft.setColorAt(0.45, QColor(255, 90, 75, 80));
  soft.setColorAt(1, QColor(255, 90, 75, 0));
  g.setPen(Qt::NoPen);
  g.setBrush(soft);
  g.drawEllipse(QRectF(0, 0, 128, 128));
  g.end();
  LayerHost host({200, 200}, 1);
  auto root = canvas(200, 200);
  root->addSublayer(picture({0, 0, 200, 200}));
  auto glow = Layer::make();
  glow->setFrame({50.3, 50.6, 98, 98});
  glow->setContents(art);
  glow->setOpacity(0.3);
  root->addSublayer(glow);
  host.setRootLayer(root);
  host.update();
  const long long box = 101 * 101;
  std::vector<long long> painted;
  for (int step = 1; step <= 16; ++step) {
    Transaction::withoutActions([&] { glow->setOpacity(0.3 + 0.025 * step); });
    host.update();
    painted.push_back(host.lastPaintedArea());
    ASSERT_LE(worstDifference(host, *root), 2) << "step " << step;
  }
  EXPECT_LT(painted[0], box * 2 / 3);  // a step of six levels at most: the middle only
  EXPECT_LT(painted[0], painted[1]);   // the area grows as the change adds up
  EXPECT_LT(painted[1], box);
  EXPECT_GE(*std::max_element(painted.begin(), painted.end()), box);  // and then the whole is painted again
  EXPECT_LT(std::accumulate(painted.begin(), painted.end(), 0LL), 16 * box * 85 / 100);
}

// A colour stepped by key frames repaints only on its steps. Between them the group holding
// it is not looked at again, yet the host still hears of its loop and of a move waiting to
// begin; a change in the group, or the group paused, is seen at once.
TEST_F(LayerCollectTest, StepsRepaintOnlyWhenTheyStepAndAHeldGroupStillTellsItsAnimations) {
  LayerHost host({100, 100}, 1);
  auto root = canvas(100, 100);
  auto group = canvas(100, 100);
  auto bulb = box({10, 10, 10, 10}, Qt::red);
  auto steps = KeyframeAnimation::make("backgroundColor");
  steps->calculationMode = CalculationMode::Discrete;
  steps->values = {QColor(Qt::red), QColor(Qt::blue)};
  steps->duration = 1;
  steps->repeatCount = std::numeric_limits<double>::infinity();
  steps->beginTime = bulb->localTime() + 1e-3;
  bulb->addAnimation(steps, "steps");
  auto waiting = box({50, 50, 10, 10}, Qt::green);
  waiting->addAnimation(movingLater(*waiting, 55, 3), "later");
  group->addSublayer(bulb);
  group->addSublayer(waiting);
  root->addSublayer(group);
  host.setRootLayer(root);
  const double start = Clock::media();
  host.update();
  RunLoop::advance(0.1);
  host.update();
  for (int k = 0; k < 3; ++k) {
    RunLoop::advance(0.1);
    EXPECT_TRUE(host.update().isEmpty()) << k;
    EXPECT_TRUE(host.activity().repeating);
    ASSERT_TRUE(host.activity().nextStart);
    EXPECT_NEAR(*host.activity().nextStart, start + 3, 1e-6);
  }
  RunLoop::advance(0.2);  // past the step to blue
  const QRegion stepped = host.update();
  EXPECT_TRUE(QRect(8, 78, 14, 14).contains(stepped.boundingRect())) << stepped.boundingRect().x();
  EXPECT_LE(worstDifference(host, *root), 2);
  RunLoop::advance(0.1);
  EXPECT_TRUE(host.update().isEmpty());

  waiting->setBackgroundColor(Qt::yellow);
  EXPECT_FALSE(host.update().isEmpty());
  EXPECT_LE(worstDifference(host, *root), 2);

  group->setSpeed(0);
  host.update();
  EXPECT_FALSE(host.activity().repeating);
  EXPECT_FALSE(host.activity().nextStart);
}

// A slow sway moves a picture a fraction of a pixel per frame: it is repainted only once the
// motion adds up to a quarter of a pixel at its farthest point; what it carries keeps its own
// time, and a motion that ends is drawn where it ends.
TEST_F(LayerCollectTest, MotionTooSmallToSeeRepaintsNothingUntilItAddsUp) {
  LayerHost host({200, 200}, 1);
  auto root = canvas(200, 200);
  auto holder = picture({60, 60, 80, 80});
  auto sway = BasicAnimation::make("transform.rotation.z");
  sway->fromValue = 0.09;
  sway->toValue = 0.11;
  sway->duration = 4;
  sway->autoreverses = true;
  sway->repeatCount = std::numeric_limits<double>::infinity();
  holder->addAnimation(sway, "sway");
  root->addSublayer(holder);
  host.setRootLayer(root);
  host.update();
  int repaints = 0;
  for (int frame = 0; frame < 60; ++frame) {
    RunLoop::advance(1.0 / 30);
    if (!host.update().isEmpty()) ++repaints;
    EXPECT_TRUE(host.activity().repeating);
  }
  // 0.02 radians in 4 s turns its corners (57 points out) by about 0.6 px in two seconds.
  EXPECT_GE(repaints, 1);
  EXPECT_LE(repaints, 4);
  RunLoop::advance(1.9);  // at the far end: a whole turn's worth
  EXPECT_FALSE(host.update().isEmpty());
  EXPECT_LE(worstDifference(host, *root), 2);

  // A twinkle it carries repaints each frame though its holder does not move.
  auto dot = box({30, 30, 10, 10}, Qt::red);
  dot->addAnimation(twinkle(0.5, 0), "twinkle");
  holder->addSublayer(dot);
  RunLoop::advance(1.0 / 30);
  host.update();
  for (int frame = 0; frame < 5; ++frame) {
    RunLoop::advance(1.0 / 30);
    EXPECT_FALSE(host.update().isEmpty());
    EXPECT_LE(host.lastPaintedArea(), 20 * 20);
  }

  // A motion that ends is drawn exactly where it ends.
  auto settle = BasicAnimation::make("transform.rotation.z");
  settle->fromValue = 0.1;
  settle->toValue = 0.1015;
  settle->duration = 0.5;
  settle->fillMode = FillMode::Forwards;
  settle->removedOnCompletion = false;
  holder->removeAllAnimations();
  holder->addAnimation(settle, "settle");
  for (int frame = 0; frame < 20; ++frame) {
    RunLoop::advance(1.0 / 30);
    host.update();
  }
  EXPECT_LE(worstDifference(host, *root), 2);
}

}  // namespace
}  // namespace bk::test
