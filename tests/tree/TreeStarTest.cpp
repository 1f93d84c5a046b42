#include <algorithm>
#include <cmath>
#include <string>

#include "TreeFixture.h"
#include "platform/layers/Animation.h"
#include "platform/layers/EmitterLayer.h"
#include "platform/layers/Layer.h"
#include "tree/TreeView.h"

namespace bk {
namespace {

class TreeStarTest : public test::TreeViewTestBase {
 protected:
  void SetUp() override {
    TreeTest::SetUp();
    store->treeStar.set(true);
    makeView();
  }
};

TEST_F(TreeStarTest, OpeningTheStarLowersItFlaresAndSparks) {
  store->opened.set({Day::tree, Day::treeTop});
  view->sync();
  // Both star pictures come down from above onto the top, fading in.
  RunLoop::advance(0.05);
  for (const auto* star : {view->starLayer().get(), view->starBackLayer().get()}) {
    const auto shown = star->presentation();
    EXPECT_GT(shown->transform().m42, 0.1 * 420);
    EXPECT_LT(shown->opacity(), 0.5);
  }
  auto flare = view->starGlow()->animationForKey("flare");
  ASSERT_TRUE(flare);
  EXPECT_DOUBLE_EQ(flare->repeatCount, 1);
  RunLoop::advance(1.15);
  EXPECT_DOUBLE_EQ(view->starSparks()->birthRate(), 0);
  RunLoop::advance(0.2);
  EXPECT_DOUBLE_EQ(view->starSparks()->birthRate(), 1);
  RunLoop::advance(1.7);
  EXPECT_DOUBLE_EQ(view->starSparks()->birthRate(), 0);
  for (const auto* star : {view->starLayer().get(), view->starBackLayer().get()}) {
    EXPECT_NEAR(star->presentation()->transform().m42, 0, 1e-6);  // at rest on the top
    EXPECT_DOUBLE_EQ(star->presentation()->opacity(), 1);
  }
}

TEST_F(TreeStarTest, TheStarAtLaunchShowsWithoutAnArrival) {
  store->opened.set({Day::tree, Day::treeTop});
  TreeView fresh(*store);
  fresh.setSize({300, 420});
  EXPECT_FALSE(fresh.starLayer()->isHidden());
  EXPECT_FALSE(fresh.starLayer()->animationForKey("lower"));
  EXPECT_TRUE(fresh.starHalo()->animationForKey("breathe"));
  EXPECT_DOUBLE_EQ(fresh.starHalo()->opacity(), 0.85);
}

TEST_F(TreeStarTest, ThePartyFlaresTheStarTwiceInPlace) {
  store->opened.set({Day::tree, Day::treeTop});
  view->sync();
  RunLoop::advance(10);
  view->starLayer()->removeAllAnimations();
  store->morningParty.set(true);
  view->sync();
  EXPECT_FALSE(view->starLayer()->animationForKey("lower"));
  EXPECT_DOUBLE_EQ(view->starGlow()->animationForKey("flare")->repeatCount, 2);
  RunLoop::advance(0.1);
  EXPECT_DOUBLE_EQ(view->starSparks()->birthRate(), 1);
  RunLoop::advance(5);
  EXPECT_DOUBLE_EQ(view->starSparks()->birthRate(), 0);
}

TEST_F(TreeStarTest, LoopsRunQuickOnlyWhileTheGlintFlashesSparksFlyOrThePartyChases) {
  constexpr double kQuick = 1.0 / 20, kLoops = 1.0 / 10;
  store->opened.set({Day::tree, Day::treeTop});
  view->sync();  // the star arrives with sparks, the last of which fade 4.7 s on
  EXPECT_DOUBLE_EQ(view->loopPace().interval, kQuick);
  EXPECT_NEAR(view->loopPace().holds, 4.7, 1e-9);
  RunLoop::advance(4.8);

  // Over two flashes: quick whenever the glint shows, ten frames a second most of the time,
  // and each pace holding for as long as it says.
  int steps = 0, loops = 0;
  for (; steps < 152; ++steps, RunLoop::advance(0.05)) {
    const TreeView::LoopPace pace = view->loopPace();
    if (view->starGlint()->presentation()->opacity() > 0) {
      EXPECT_DOUBLE_EQ(pace.interval, kQuick) << steps;
    }
    loops += pace.interval == kLoops;
    ASSERT_GT(pace.holds, 0);
    ASSERT_LT(pace.holds, 3.8);
  }
  EXPECT_GT(loops, steps * 2 / 3);
  for (int k = 0; k < 2; ++k) {
    const TreeView::LoopPace pace = view->loopPace();
    RunLoop::advance(pace.holds - 0.01);
    EXPECT_DOUBLE_EQ(view->loopPace().interval, pace.interval);
    RunLoop::advance(0.02);
    EXPECT_NE(view->loopPace().interval, pace.interval);
  }

  store->morningParty.set(true);
  view->sync();
  EXPECT_DOUBLE_EQ(view->loopPace().interval, kQuick);
  EXPECT_TRUE(std::isinf(view->loopPace().holds));
  store->morningParty.set(false);
  store->treeStarTwinkle.set(false);
  view->sync();
  RunLoop::advance(7);  // the party's sparks gone
  EXPECT_DOUBLE_EQ(view->loopPace().interval, kLoops);
  EXPECT_TRUE(std::isinf(view->loopPace().holds));
}

TEST_F(TreeStarTest, TwinkleOffOrReduceMotionStillsTheLight) {
  store->opened.set({Day::tree, Day::treeTop});
  store->treeStarTwinkle.set(false);
  view->sync();
  EXPECT_FALSE(view->starHalo()->animationForKey("breathe"));
  EXPECT_FALSE(view->starGlint()->animationForKey("glint"));
  EXPECT_DOUBLE_EQ(view->starGlint()->opacity(), 0);

  Workspace::shared().reportAppearance(true, false);
  store->treeStarTwinkle.set(true);
  store->hidden.set({Day::treeTop});
  view->sync();
  store->hidden.set({});
  view->sync();  // shown again, but without arrival or breathing
  EXPECT_FALSE(view->starLayer()->isHidden());
  EXPECT_FALSE(view->starHalo()->animationForKey("breathe"));
  EXPECT_DOUBLE_EQ(view->starLayer()->shadowOpacity(), 0.95);
}

// Every step of the halo's breath and of the lights' slow fade changes what shows: no step
// moves a glow by less than a level of 8-bit colour or the halo's rim by less than a quarter
// pixel (those would repaint for nothing), while each loop still spans its whole range.
TEST_F(TreeStarTest, EveryStepOfTheBreathAndTheFadeShows) {
  store->opened.set({Day::tree, Day::treeLights, Day::treeTop});
  store->treeLightShine.set(TreeLightShine::fade);
  store->treeLightSpeed.set(TreeLightSpeed::slow);
  const auto keys = [](const Layer& layer, const char* key) {
    std::vector<double> list;
    const auto loop = std::dynamic_pointer_cast<const KeyframeAnimation>(layer.animationForKey(key));
    if (loop)
      for (const auto& v : loop->values) list.push_back(std::get<double>(v));
    return list;
  };
  for (double scale : {1.0, 2.0}) {
    view->setBackingScale(scale);
    view->sync();
    const double rim = view->starHalo()->bounds().width() * scale / 2;
    struct Case {
      const char* name;
      std::vector<double> keys;
      double least, low, high;
    };
    const Case cases[] = {
        {"halo strength", keys(*view->starHalo(), "breathe"), 1.0 / 255, 0.7, 1.0},
        {"halo size", keys(*view->starHalo(), "breathe.scale"), 0.25 / rim, 0.92, 1.1},
        {"bulb fade", keys(*view->bulbSpots().front(), "shine"), 1.0 / 255, 0.3, 1.0},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(scale) + "x");
      ASSERT_GT(c.keys.size(), 10u);
      for (size_t k = 1; k < c.keys.size(); ++k) EXPECT_GE(std::abs(c.keys[k] - c.keys[k - 1]), c.least * 0.999) << k;
      EXPECT_NEAR(*std::min_element(c.keys.begin(), c.keys.end()), c.low, 0.025);
      EXPECT_NEAR(*std::max_element(c.keys.begin(), c.keys.end()), c.high, 0.025);
    }
  }
}

}  // namespace
}  // namespace bk
