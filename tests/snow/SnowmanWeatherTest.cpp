#include <gtest/gtest.h>

#include "SnowmanFixture.h"
#include "platform/layers/EmitterLayer.h"
#include "platform/layers/Layer.h"

namespace bk::test {
namespace {

// Weather on a built snowman: his pieces by kind.
class SnowmanWeatherTest : public SnowmanTest {
 protected:
  Layer& layer(const QString& kind, bool flipped = false) {
    for (const auto& p : yard().model().pieces)
      if (p.kind == kind && p.flipped == flipped) return *yard().pieceLayers().at(p.id);
    throw std::logic_error("no such piece");
  }
  Layer& arm() { return layer("arm"); }
};

TEST_F(SnowmanWeatherTest, TheFireMeltsHimInTwentySecondsAndHeFreezesBackInFifteen) {
  SnowmanView& v = yard();
  warmth = controllers.back()->panel()->frame();
  live(0.5);
  EXPECT_EQ(v.dripsLayer()->birthRate(), 0);  // no drips up to 0.06
  live(9.5);
  EXPECT_NEAR(v.melt(), 0.5, 1e-6);
  EXPECT_NEAR(v.dripsLayer()->birthRate(), 0.65, 1e-6);
  EXPECT_GT(v.puddleLayer()->opacity(), 0.99);
  live(10);
  EXPECT_NEAR(v.melt(), 1, 1e-9);
  EXPECT_EQ(v.dripsLayer()->birthRate(), 0);  // none from 0.9 on

  // The fire goes out: he refreezes, melted to whole in 15 s.
  warmth.reset();
  live(7.5);
  EXPECT_NEAR(v.melt(), 0.5, 1e-6);
  EXPECT_TRUE(v.regrowing());
  live(7.5 + 1e-6);
  EXPECT_EQ(v.melt(), 0);
  EXPECT_EQ(v.puddleLayer()->opacity(), 0);
}

TEST_F(SnowmanWeatherTest, ABobbleHatCarriesNoSnowButHisArmsDo) {
  SnowmanView& v = yard();
  store->opened.set({Day::snow, Day::snowman});
  store->snowDepth.set(SnowDepth::deep);
  controllers.back()->refresh();
  live(18);
  EXPECT_NEAR(v.snowOn(), 1, 1e-9);
  // A cap at full snow: its factor of the piece's width, 1.4 x 88 / 240 of that high.
  ASSERT_EQ(layer("hat").sublayers().size(), 1u);
  const Layer& cap = *layer("hat").sublayers()[0];
  EXPECT_NEAR(cap.bounds().width(), 0.5 * layer("hat").bounds().width(), 1e-9);
  EXPECT_NEAR(cap.bounds().height(), cap.bounds().width() * 1.4 * 88 / 240, 1e-9);
  EXPECT_EQ(cap.opacity(), 1);
  ASSERT_EQ(arm().sublayers().size(), 1u);
  EXPECT_NEAR(arm().sublayers()[0]->bounds().width(), 0.34 * arm().bounds().width(), 1e-9);

  store->snowmanHat.set(SnowmanHat::bobble);
  controllers.back()->refresh();
  EXPECT_EQ(cap.opacity(), 0);
  EXPECT_EQ(arm().sublayers()[0]->opacity(), 1);
  store->snowmanHat.set(SnowmanHat::top);
  controllers.back()->refresh();
  EXPECT_EQ(cap.opacity(), 1);
}

// Snow gathering on him at rest is a slow change: each tick sets it without a glide, so
// his panel is not drawn at its frame rate for the half minute it takes.
TEST_F(SnowmanWeatherTest, SnowGathersAStepATickWithoutGliding) {
  SnowmanView& v = yard();
  store->opened.set({Day::snow, Day::snowman});
  controllers.back()->refresh();
  events.pointerAt = {5, 5};  // far from him: slow ticks, a still gaze
  live(2);
  const Layer& cap = *layer("hat").sublayers()[0];
  const double was = v.snowOn(), opacity = cap.opacity();
  RunLoop::advance(0.4);  // a tick in the last quarter second: a glide would still run
  EXPECT_GT(v.snowOn(), was);
  EXPECT_GT(cap.opacity(), opacity);
  EXPECT_TRUE(cap.animationKeys().empty());
  EXPECT_TRUE(arm().sublayers()[0]->animationKeys().empty());

  // Melting by the fire still glides.
  warmth = controllers.back()->panel()->frame();
  RunLoop::advance(0.4);
  EXPECT_FALSE(cap.animationKeys().empty());
}

TEST_F(SnowmanWeatherTest, BackToSnowLeavesTheStoredSnowmanAlone) {
  SnowmanView& v = yard();
  const Snowman stored = store->snowman();
  warmth = controllers.back()->panel()->frame();
  live(5);
  ASSERT_GT(v.melt(), 0);
  store->hidden.set({Day::snowman});
  controllers.back()->refresh();
  EXPECT_TRUE(v.model().balls.empty());
  EXPECT_EQ(v.model().pieces.size(), Snowman::kit().size());
  EXPECT_EQ(v.melt(), 0);
  EXPECT_EQ(v.snowOn(), 0);
  EXPECT_TRUE(v.ballLayers().empty());
  EXPECT_TRUE(v.pieceLayers().empty());
  EXPECT_EQ(v.puddleLayer()->opacity(), 0);
  EXPECT_EQ(store->snowman(), stored);
}

}  // namespace
}  // namespace bk::test
