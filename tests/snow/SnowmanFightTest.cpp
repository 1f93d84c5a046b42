#include <gtest/gtest.h>

#include <cmath>

#include "SnowmanFixture.h"
#include "platform/WindowLevel.h"
#include "platform/layers/Animation.h"
#include "platform/layers/Layer.h"
#include "platform/layers/Transaction.h"
#include "snow/SnowmanFight.h"
#include "snow/SnowmanLayout.h"

namespace bk::test {
namespace {

// The fight with a built snowman: his balls and pieces where they stand.
class SnowmanFightTest : public SnowmanTest {
 protected:
  SnowmanFight& fight() { return yard().fight(); }
  // The centre of a ball in view points.
  QPointF ball(std::size_t i) { return yard().ballLayers().at(yard().model().balls[i].id)->position(); }
  std::shared_ptr<Layer> pieceLayer(const QString& kind, int nth = 0) {
    for (const auto& p : yard().model().pieces)
      if (p.kind == kind && nth-- == 0) return yard().pieceLayers().at(p.id);
    return nullptr;
  }
  // Sublayers of the yard with this z position.
  std::vector<std::shared_ptr<Layer>> at(double z) {
    std::vector<std::shared_ptr<Layer>> out;
    for (const auto& l : yard().layer()->sublayers())
      if (l->zPosition() == z) out.push_back(l);
    return out;
  }
  // Three quick hits on his bottom ball; the throw back is decided as the third lands.
  void threeHits() {
    for (int i = 0; i < 3; ++i) {
      yard().clicked(ball(0));
      live(i < 2 ? 2 : 0.32);
    }
  }
};

TEST_F(SnowmanFightTest, ThreeQuickHitsBringAThrowBackThatSplatsInsideTheScreen) {
  yard();
  events.pointerAt = {5, 895};  // the screen's top-left corner
  threeHits();
  EXPECT_EQ(fight().hits(), 0);
  EXPECT_EQ(fight().lastThrow(), Clock::media());
  live(0.69);
  EXPECT_FALSE(fight().throwPanel());
  live(0.02);
  const auto panel = fight().throwPanel();
  ASSERT_TRUE(panel);
  EXPECT_TRUE(fight().throwing());
  EXPECT_TRUE(panel->isVisible());
  EXPECT_TRUE(panel->ignoresMouseEvents());
  EXPECT_EQ(panel->level(), WindowLevel::status);
  EXPECT_TRUE(QRectF(0, 0, 1440, 900).contains(panel->frame()));
  EXPECT_TRUE(pieceLayer("arm")->animationForKey("throw"));

  // His snowball flies from his hand and swells as it comes.
  const auto& flight = panel->contentLayer();
  live(0.62 + 0.2);
  ASSERT_EQ(flight->sublayers().size(), 1u);
  EXPECT_GT(flight->sublayers()[0]->affineTransform().m11(), 1);
  EXPECT_TRUE(flight->bounds().contains(flight->sublayers()[0]->position()));
  // It lands 140 points in from both edges, the splat 32 points below.
  live(0.3);
  ASSERT_EQ(flight->sublayers().size(), 1u);
  const auto splat = flight->sublayers()[0];
  EXPECT_EQ(splat->bounds().size(), QSizeF(320, 320));
  EXPECT_EQ(splat->position() + panel->frame().topLeft(), QPointF(140, 900 - 140 - 32));
  // The panel holds the splat at its widest and lowest wherever the screen shows it.
  const QRectF widest(140 - 0.59 * 320, 900 - 140 - 32 - 24 - 0.52 * 320, 1.18 * 320, 24 + 1.04 * 320);
  EXPECT_TRUE(panel->frame().contains(widest.intersected(QRectF(0, 0, 1440, 900))));
  for (const char* key : {"squash", "melt", "slide", "fade"}) EXPECT_TRUE(splat->animationForKey(key)) << key;

  // Gone 3.9 s after it hit: the panel leaves the screen until the next throw.
  live(3.85);
  EXPECT_TRUE(fight().throwing());
  live(0.1);
  EXPECT_FALSE(fight().throwing());
  EXPECT_TRUE(flight->sublayers().empty());
  EXPECT_FALSE(panel->isVisible());
}

TEST_F(SnowmanFightTest, HitRunsCountWithinEightSecondsAndThrowsComeAtMostEverySixSeconds) {
  SnowmanFight& f = fight();
  const QPointF p = ball(0);
  f.landed(p);
  live(8);
  f.landed(p);
  EXPECT_EQ(f.hits(), 2);  // exactly 8 s apart: one run
  live(8.01);
  f.landed(p);
  EXPECT_EQ(f.hits(), 1);

  f.landed(p);
  f.landed(p);
  const double decided = Clock::media();
  EXPECT_EQ(f.lastThrow(), decided);
  // A new run reaching three before six seconds have passed does not throw...
  for (int i = 0; i < 3; ++i) {
    live(1);
    f.landed(p);
  }
  EXPECT_EQ(f.hits(), 3);
  EXPECT_EQ(f.lastThrow(), decided);
  // ...its first hit after them does.
  live(3.5);
  f.landed(p);
  EXPECT_EQ(f.hits(), 0);
  EXPECT_EQ(f.lastThrow(), Clock::media());
}

TEST_F(SnowmanFightTest, SnowballsLandOnTheBallWhoseRimIsNearest) {
  SnowmanView& v = yard();
  const auto& bottom = v.ballLayers().at(v.model().balls[0].id);
  Transaction::withoutActions([&] { bottom->setBounds(QRectF(0, 0, 100, 100)); });
  const QPointF c = bottom->position();
  struct Case {
    QPointF click, lands;
  };
  for (const Case& k :
       {Case{c + QPointF(-200, 0), c + QPointF(-42.5, 0)}, Case{c + QPointF(10, -20), c + QPointF(10, -20)}}) {
    v.clicked(k.click);
    const auto balls = at(4000);
    ASSERT_EQ(balls.size(), 1u);
    EXPECT_NEAR(balls[0]->position().x(), k.lands.x(), 1e-9);
    EXPECT_NEAR(balls[0]->position().y(), k.lands.y(), 1e-9);
    EXPECT_TRUE(balls[0]->animationForKey("fly"));
    live(0.33);
    EXPECT_TRUE(at(4000).empty());
  }
}

TEST_F(SnowmanFightTest, ALandingSplatsBurstsAndMakesHimFlinch) {
  yard().clicked(ball(1));
  live(0.32);
  const auto splats = at(2900);
  ASSERT_EQ(splats.size(), 1u);
  EXPECT_NEAR(splats[0]->bounds().width(), 66, 1e-9);  // max(66, 80 x 0.42)
  EXPECT_NEAR(splats[0]->position().y(), ball(1).y() - 6.6, 1e-9);
  EXPECT_FALSE(splats[0]->contents().isNull());
  const auto crumbs = at(2950);
  EXPECT_EQ(crumbs.size(), 9u);
  for (const auto& c : crumbs) EXPECT_TRUE(c->animationForKey("burst"));
  for (const auto& [id, layer] : yard().ballLayers()) EXPECT_TRUE(layer->animationForKey("flinch"));
  EXPECT_TRUE(pieceLayer("carrot")->animationForKey("flinch"));
  EXPECT_TRUE(pieceLayer("hat")->animationForKey("wobble"));
  EXPECT_FALSE(pieceLayer("carrot")->animationForKey("wobble"));

  // The splat fades from 3.2 s and everything is cleared at 4.6 s.
  live(3.5);
  EXPECT_LT(splats[0]->presentation()->opacity(), 1);
  live(1.15);
  EXPECT_TRUE(at(2900).empty());
  EXPECT_TRUE(at(2950).empty());
}

TEST_F(SnowmanFightTest, NoThrowBackOnceHeMeltsOrWithoutHisArmOrWithReducedMotion) {
  enum Spoil { melting, reducedMotion, onlyAFlippedArm };
  for (const Spoil spoil : {melting, reducedMotion, onlyAFlippedArm}) {
    controllers.clear();
    warmth.reset();
    Workspace::shared().reportAppearance(false, false);
    threeHits();
    if (spoil == melting) {
      yard().setMelt(0.02);
      warmth = controllers.back()->panel()->frame();
    } else if (spoil == reducedMotion) {
      Workspace::shared().reportAppearance(true, false);
    } else {
      Snowman s = yard().model();
      for (auto& p : s.pieces) p.flipped |= p.kind == "arm";
      store->snowman.set(s);
      controllers.back()->refresh();
    }
    live(2);
    EXPECT_FALSE(fight().throwPanel()) << spoil;
    EXPECT_FALSE(fight().throwing()) << spoil;
  }
}

TEST_F(SnowmanFightTest, TheThrowPanelIsReusedAndFollowsHimToAnotherScreen) {
  twoDisplays();
  yard();
  threeHits();
  live(6);
  const auto first = fight().throwPanel();
  ASSERT_TRUE(first);
  live(1);
  threeHits();
  live(1);
  EXPECT_EQ(fight().throwPanel(), first);
  live(6);

  const auto panel = controllers.back()->panel();
  panel->setFrameOrigin({1700, 300});
  threeHits();
  live(1);
  ASSERT_TRUE(fight().throwPanel());
  EXPECT_NE(fight().throwPanel(), first);
  EXPECT_TRUE(QRectF(1440, 0, 1280, 800).contains(fight().throwPanel()->frame()));
  EXPECT_FALSE(first->isVisible());
}

}  // namespace
}  // namespace bk::test
