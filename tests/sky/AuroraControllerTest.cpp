#include <gtest/gtest.h>

#include "platform/layers/Animation.h"
#include "platform/layers/GradientLayer.h"
#include "platform/layers/Layer.h"
#include "runtime/DecorationPanel.h"
#include "runtime/Pacer.h"
#include "runtime/RuntimeFixture.h"
#include "sky/AuroraController.h"
#include "sky/AuroraSky.h"
#include "store/Day.h"

namespace bk {
namespace {

// The northern lights' door open, on one 1440 by 900 screen, at 10:00 in London.
class AuroraControllerTest : public test::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    store->opened.set({Day::aurora});
    lights = std::make_unique<AuroraController>(*store);
  }
  void TearDown() override {
    lights.reset();
    StoreTest::TearDown();
  }
  // Runs the paced loop for `seconds` of virtual time.
  void run(double seconds) { RunLoop::advance(seconds); }
  bool shown(const std::vector<std::unique_ptr<AuroraSky>>& skies) const {
    return !skies.empty() &&
           std::all_of(skies.begin(), skies.end(), [](const auto& s) { return s->panel->isVisible(); });
  }
  bool anyShown() const {
    for (const auto* skies : {&lights->backs(), &lights->fronts()})
      for (const auto& s : *skies)
        if (s->panel->isVisible()) return true;
    return false;
  }
  std::unique_ptr<AuroraController> lights;
};

TEST_F(AuroraControllerTest, BackSkiesCoverTheTopOfEveryDisplayJustAboveTheWallpaper) {
  lights->refresh();
  ASSERT_EQ(lights->backs().size(), 1u);
  ASSERT_EQ(lights->fronts().size(), 1u);
  const auto& back = *lights->backs()[0]->panel;
  EXPECT_TRUE(back.isVisible());
  EXPECT_EQ(back.level(), AuroraController::level);
  EXPECT_LT(back.level(), WindowLevel::desktopIcon);
  EXPECT_TRUE(back.ignoresMouseEvents());
  EXPECT_EQ(back.frame(), QRectF(0, 900 - 540, 1440, 540));
  EXPECT_FALSE(lights->fronts()[0]->panel->isVisible());
  EXPECT_TRUE(lights->ticker()->isRunning());
  store->auroraOverWindows.set(true);
  lights->refresh();
  EXPECT_TRUE(shown(lights->fronts()));
  EXPECT_EQ(lights->fronts()[0]->panel->level(), WindowLevel::floating);
  EXPECT_DOUBLE_EQ(lights->fronts()[0]->lights->opacity(), 0.3);

  // A second display adds a pair of skies; unplugging it drops them.
  screens.set({screen("main", {0, 0, 1440, 900}, 60), screen("side", {1440, 100, 1920, 1080})});
  store->decorationDisplay.set("every");
  lights->refresh();
  ASSERT_EQ(lights->backs().size(), 2u);
  EXPECT_EQ(lights->backs()[1]->panel->frame(), QRectF(1440, 100 + 1080 - 648, 1920, 648));
  EXPECT_TRUE(shown(lights->fronts()));
  screens.set({screen("main", {0, 0, 1440, 900}, 60)});
  EXPECT_EQ(lights->backs().size(), 1u);
  EXPECT_EQ(lights->fronts().size(), 1u);

  store->hidden.set({Day::aurora});
  lights->refresh();
  EXPECT_FALSE(anyShown());
  EXPECT_FALSE(lights->ticker()->isRunning());
}

TEST_F(AuroraControllerTest, OnlyKeyInputsRebuildAndPostponeTheNextFlare) {
  lights->refresh();
  const std::string key = lights->built();
  const Date firstFlare = lights->nextFlare();
  EXPECT_DOUBLE_EQ(firstFlare - Clock::now(), 25);
  run(10);
  // Flares, stirring and the front skies take effect without a new layout.
  store->auroraFlares.set(false);
  store->auroraPointer.set(false);
  store->auroraOverWindows.set(true);
  lights->refresh();
  EXPECT_EQ(lights->built(), key);
  EXPECT_EQ(lights->nextFlare(), firstFlare);

  const std::function<void()> changes[] = {
      [&] { store->auroraColours.set(AuroraColours::rose); },
      [&] { store->auroraBrightness.set(AuroraBrightness::bright); },
      [&] { store->auroraReach.set(AuroraReach::high); },
      [&] { store->auroraPace.set(AuroraPace::lively); },
      [&] { store->auroraStars.set(false); },
      [&] { store->auroraNightSky.set(false); },
      [&] { reduceMotion(true); },
      [&] {
        screens.set({screen("main", {0, 0, 1512, 982}, 60)});
      },
  };
  std::string last = lights->built();
  for (size_t i = 0; i < std::size(changes); ++i) {
    SCOPED_TRACE(i);
    run(3);
    changes[i]();
    lights->refresh();
    EXPECT_NE(lights->built(), last);
    last = lights->built();
    EXPECT_DOUBLE_EQ(lights->nextFlare() - Clock::now(), 25);
  }
  reduceMotion(false);
}

TEST_F(AuroraControllerTest, WhileThePageIsOpenOnlyTheBackSkyShowsLifted) {
  store->auroraOverWindows.set(true);
  store->editingDay.set(Day::aurora);
  lights->refresh();
  EXPECT_TRUE(lights->backs()[0]->panel->isLifted());
  EXPECT_EQ(lights->backs()[0]->panel->level(), WindowLevel::status);
  EXPECT_FALSE(lights->fronts()[0]->panel->isVisible());
  store->editingDay.set(std::nullopt);
  store->morningPlaying.set(true);
  lights->refresh();
  EXPECT_TRUE(lights->backs()[0]->panel->isLifted());
  EXPECT_FALSE(lights->fronts()[0]->panel->isLifted());
  EXPECT_TRUE(lights->fronts()[0]->panel->isVisible());
  store->morningPlaying.set(false);
  lights->refresh();
  EXPECT_EQ(lights->backs()[0]->panel->level(), AuroraController::level);
}

TEST_F(AuroraControllerTest, FlaresSurgeOnEverySkyAndComeBackEveryFewMinutes) {
  const auto s = AuroraController::surge();
  EXPECT_EQ(s->duration, 22);
  EXPECT_EQ(s->keyTimes, (std::vector<double>{0, 0.18, 0.4, 0.6, 0.82, 1}));
  EXPECT_EQ(s->values, (std::vector<LayerValue>{0.0, 1.0, 0.7, 1.0, 0.5, 0.0}));
  EXPECT_EQ(s->timingFunctions.size(), 5u);
  EXPECT_EQ(s->repeatCount, 0);

  store->auroraOverWindows.set(true);
  lights->refresh();
  run(24);
  EXPECT_FALSE(lights->backs()[0]->flare->colour->animationForKey("surge"));
  run(1.2);
  EXPECT_TRUE(lights->backs()[0]->flare->colour->animationForKey("surge"));
  EXPECT_TRUE(lights->fronts()[0]->flare->colour->animationForKey("surge"));
  const double gap = lights->nextFlare() - Clock::now();
  EXPECT_GE(gap, 149.8);
  EXPECT_LE(gap, 330);
  // Still skies never flare: a rebuild under reduce motion schedules, the loop does not play.
  reduceMotion(true);
  lights->refresh();
  run(60);
  EXPECT_FALSE(lights->backs()[0]->flare->colour->animationForKey("surge"));
  EXPECT_FALSE(lights->backs()[0]->curtains[0]->strip->hasAnimations());
  reduceMotion(false);
}

TEST_F(AuroraControllerTest, ThePointerStirsTheLightsAndTheStirFadesAtRest) {
  store->auroraOverWindows.set(true);
  events.pointerAt = {700, 300};  // below the sky
  lights->refresh();
  run(0.5);
  EXPECT_EQ(lights->stirred(), 0);  // below the sky
  for (int i = 0; i < 15; ++i) {
    events.pointerAt = {400.0 + 50 * i, 700};
    run(1.0 / 30);
  }
  EXPECT_GT(lights->stirred(), 0.9);
  EXPECT_TRUE(lights->ticker()->isFast());
  const auto& back = *lights->backs()[0];
  EXPECT_DOUBLE_EQ(back.stirPatch->opacity(), lights->stirred());
  EXPECT_EQ(back.stirSpot->frame(), QRectF(1100 - 260, 0, 520, 540));
  EXPECT_DOUBLE_EQ(lights->fronts()[0]->stirPatch->opacity(), lights->stirred());
  // Left alone it falls by 3.5 % a step and is cleared once it is gone.
  events.pointerAt = {1100, 300};
  run(10);
  EXPECT_EQ(lights->stirred(), 0);
  EXPECT_EQ(back.stirPatch->opacity(), 0);
  run(5);
  EXPECT_FALSE(lights->ticker()->isFast());

  // Stirring off: the pointer moving inside the sky adds nothing.
  store->auroraPointer.set(false);
  lights->refresh();
  for (int i = 0; i < 10; ++i) {
    events.pointerAt = {400.0 + 50 * i, 700};
    run(1.0 / 30);
  }
  EXPECT_EQ(lights->stirred(), 0);
}

TEST_F(AuroraControllerTest, APointerRestingOverTheSkyLetsTheLoopSlowAndAMoveOverItQuickensIt) {
  // Resting over a sky as it first shows, or shows again after the pointer moved while it
  // was away, the pointer stirs nothing: the first look at it is no move.
  events.pointerAt = {700, 700};
  lights->refresh();
  run(0.5);
  EXPECT_EQ(lights->stirred(), 0);
  store->hidden.set({Day::aurora});
  lights->refresh();
  events.pointerAt = {1300, 800};
  store->hidden.set({});
  lights->refresh();
  run(0.5);
  EXPECT_EQ(lights->stirred(), 0);
  EXPECT_EQ(lights->backs()[0]->stirPatch->opacity(), 0);
  run(12);
  EXPECT_FALSE(lights->ticker()->isFast());
  // A move below the sky changes nothing; one over it is stepped at once.
  events.pointerMoved.send({700, 200});
  EXPECT_FALSE(lights->ticker()->isFast());
  events.pointerAt = {760, 700};
  events.pointerMoved.send(events.pointerAt);
  EXPECT_TRUE(lights->ticker()->isFast());
  run(1.0 / 30);
  EXPECT_GT(lights->stirred(), 0);

  // A still sky stirs nothing: its loop stops, and a pointer over it does not start it.
  reduceMotion(true);
  lights->refresh();
  events.pointerAt = {820, 700};
  events.pointerMoved.send(events.pointerAt);
  run(6);
  EXPECT_FALSE(lights->ticker()->isRunning());
  // The look at the hour goes on without it, and brings the loop back with the motion.
  reduceMotion(false);
  run(31);
  EXPECT_TRUE(lights->ticker()->isRunning());
  EXPECT_TRUE(lights->backs()[0]->curtains[0]->strip->hasAnimations());
}

}  // namespace
}  // namespace bk
