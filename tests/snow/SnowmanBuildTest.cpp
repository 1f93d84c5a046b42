#include <gtest/gtest.h>

#include "SnowmanFixture.h"
#include "platform/Clock.h"
#include "platform/layers/Layer.h"
#include "snow/SnowmanLayout.h"

namespace bk::test {
namespace {

class SnowmanBuilding : public SnowmanTest {
 protected:
  // Display 0's yard right after showing, which asks for a new snowman.
  SnowmanView& shown() {
    make();
    return controllers.back()->yard();
  }
  void ask() {
    store->snowmanBuilds.set(store->snowmanBuilds() + 1);
    controllers.back()->refresh();
  }
  // Advances frame by frame until the condition holds (at most `limit` seconds).
  template <class F>
  void until(F done, double limit = 15) {
    for (double t = 0; t < limit && !done(); t += 1.0 / 60) live(1.0 / 60);
  }
};

TEST_F(SnowmanBuilding, BallsRollInThenPiecesFlyAtTheirSpacingAndTheSnowmanIsSaved) {
  const Snowman before = store->snowman();
  SnowmanView& v = shown();
  ASSERT_TRUE(v.building());
  const double began = v.building()->began;
  const Snowman target = v.building()->target;
  EXPECT_TRUE(v.model().balls.empty());
  EXPECT_EQ(v.model().pieces.size(), 11u);
  EXPECT_EQ(std::count_if(v.model().pieces.begin(), v.model().pieces.end(), [](auto& p) { return p.placed; }), 0);
  EXPECT_TRUE(controllers.back()->panel()->ignoresMouseEvents());

  // Only started balls exist; ball 0 ends its roll on its place with its own turn.
  struct Stage {
    double at;
    std::size_t balls;
  };
  const auto stage = [&](const Stage& s) {
    live(began + s.at - Clock::media());
    EXPECT_EQ(v.model().balls.size(), s.balls) << s.at;
    EXPECT_EQ(v.ballLayers().size(), s.balls) << s.at;
  };
  for (const Stage& s : {Stage{1.0, 1}, Stage{2.0, 1}, Stage{2.3, 2}}) stage(s);
  EXPECT_EQ(v.model().balls[0], target.balls[0]);
  // Ball 1 has rolled up beside the bottom ball, 8 units clear of it, as its hop begins.
  stage({3.76, 2});
  EXPECT_NEAR(v.model().balls[1].x, target.balls[0].x - target.balls[0].radius - target.balls[1].radius - 8, 0.5);
  stage({4.4, 2});
  stage({4.6, 3});
  // Ball 2 has just started: small, on the ground at the left.
  EXPECT_LT(v.model().balls[2].radius, 12);
  EXPECT_NEAR(v.model().balls[2].y, v.model().balls[2].radius + 50, 1e-9);
  EXPECT_EQ(store->snowman(), before);

  // The first piece: placed at its tray slot, then gliding to its place at the next tick.
  until([&] { return v.building()->sent == 1; });
  EXPECT_NEAR(Clock::media() - began, 6.75, 1.0 / 30 + 1e-6);
  EXPECT_EQ(v.model().balls, target.balls);
  const SnowPiece& scarf = v.model().pieces.back();
  EXPECT_TRUE(scarf.placed);
  EXPECT_EQ(scarf.kind, "scarf");
  EXPECT_EQ(QPointF(scarf.x, scarf.y), v.traySlot("scarf"));
  EXPECT_TRUE(v.pieceLayers().contains(scarf.id));
  live(1.0 / 30);  // the next frame
  EXPECT_EQ(v.model().pieces.back().x, target.pieces[0].x);
  EXPECT_EQ(v.model().pieces.back().on, target.pieces[0].on);

  // The hat, the eleventh piece, leaves at 10.15 s; the scene ends at 11.09 s.
  until([&] { return v.building()->sent == 11; });
  EXPECT_NEAR(Clock::media() - began, 10.15, 1.0 / 30 + 1e-6);
  until([&] { return !v.building(); });
  EXPECT_NEAR(Clock::media() - began, 11.09, 1.0 / 30 + 1e-6);
  const Snowman kept = store->snowman();
  EXPECT_EQ(kept.shape, 2);
  EXPECT_TRUE(kept.isFinished());
  EXPECT_EQ(kept.balls.size(), 3u);
  EXPECT_EQ(kept.balls[0].id, target.balls[0].id);
  EXPECT_EQ(v.model(), kept);
  EXPECT_EQ(v.pieceLayers().size(), 11u);
}

TEST_F(SnowmanBuilding, TraySlotsSitInTheStripAboveTheYard) {
  SnowmanView& v = shown();
  const SnowmanLayout L(store->snowmanScale());
  // Six slots across the tray: hat first, coal last; arms and coals share theirs.
  const QPointF hat = L.toView(v.traySlot("hat")), coal = L.toView(v.traySlot("coal"));
  EXPECT_NEAR(hat.x(), L.tray.left() + L.tray.width() / 12, 1e-9);
  EXPECT_NEAR(coal.x(), L.tray.right() - L.tray.width() / 12, 1e-9);
  EXPECT_NEAR(hat.y(), L.tray.center().y(), 1e-9);
  EXPECT_EQ(v.traySlot("elf"), v.traySlot("hat"));
}

TEST_F(SnowmanBuilding, WithReducedMotionHeIsBuiltAtOnce) {
  Workspace::shared().reportAppearance(true, false);
  store->snowmanDebut.set(true);
  SnowmanView& v = shown();
  EXPECT_FALSE(v.building());
  EXPECT_TRUE(store->snowman().isFinished());
  EXPECT_EQ(v.model(), store->snowman());
  EXPECT_EQ(v.pieceLayers().size(), 11u);
  EXPECT_FALSE(store->snowmanDebut());
}

TEST_F(SnowmanBuilding, APanelNotYetOnScreenIsWaitedForThenGivenUp) {
  // The yard of a display that has not come yet: its panel is not on screen.
  Displays::useDefaults(defaults.get());
  defaults->set("decorationDisplay", std::string("every"));
  SnowmanController& copy = make(1);
  SnowmanView& v = copy.yard();
  ASSERT_FALSE(copy.panel()->isVisible());
  const auto ask = [&] {
    store->snowmanBuilds.set(store->snowmanBuilds() + 1);
    copy.refresh();
  };

  // Seen within three seconds: the scene starts then.
  ask();
  EXPECT_TRUE(v.awaitingBuild());
  EXPECT_TRUE(v.model().balls.empty());
  live(1.1);
  twoDisplays();
  copy.displayPresent = true;
  copy.refresh();
  live(0.25);
  EXPECT_FALSE(v.awaitingBuild());
  EXPECT_TRUE(v.building());
  finishBuilding();

  // Never seen: after twelve checks a quarter of a second apart he stands at once, saved.
  screens.set({screen("main", {0, 0, 1440, 900}, 60)});
  copy.displayPresent = false;
  copy.refresh();
  const Snowman before = store->snowman();
  ask();
  live(2.9);
  EXPECT_TRUE(v.awaitingBuild());
  EXPECT_EQ(store->snowman(), before);
  live(0.2);
  EXPECT_FALSE(v.awaitingBuild());
  EXPECT_FALSE(v.building());
  EXPECT_NE(store->snowman(), before);
  EXPECT_EQ(v.model(), store->snowman());
}

TEST_F(SnowmanBuilding, ANewRequestRestartsTheSceneAndHidingStopsIt) {
  const Snowman before = store->snowman();
  SnowmanView& v = shown();
  live(5);
  const QUuid first = v.building()->target.balls[0].id;
  ask();
  ASSERT_TRUE(v.building());
  EXPECT_NE(v.building()->target.balls[0].id, first);
  EXPECT_TRUE(v.model().balls.empty());
  EXPECT_NEAR(v.building()->began, Clock::media(), 1e-9);

  live(5);
  store->hidden.set({Day::snowman});
  controllers.back()->refresh();
  EXPECT_FALSE(v.building());
  EXPECT_TRUE(v.model().balls.empty());
  live(10);
  EXPECT_EQ(store->snowman(), before);  // nothing of an unfinished scene is kept
}

TEST_F(SnowmanBuilding, BuildingAgainAHiddenSnowmanShowsHimAndPlaysTheScene) {
  SnowmanView& v = shown();
  finishBuilding();
  store->hidden.set({Day::snowman});
  controllers.back()->refresh();
  ASSERT_FALSE(controllers.back()->panel()->isVisible());
  // What the page's "Build it again" does.
  store->bringBack({Day::snowman});
  store->buildSnowman();
  controllers.back()->refresh();
  EXPECT_TRUE(controllers.back()->panel()->isVisible());
  ASSERT_TRUE(v.building());
  EXPECT_TRUE(v.model().balls.empty());
}

TEST_F(SnowmanBuilding, TheDebutEndsSoonAfterTheScene) {
  store->snowmanDebut.set(true);
  SnowmanView& v = shown();
  until([&] { return !v.building(); });
  EXPECT_TRUE(store->snowmanDebut());
  live(2.4);
  EXPECT_TRUE(store->snowmanDebut());
  live(0.2);
  EXPECT_FALSE(store->snowmanDebut());
}

}  // namespace
}  // namespace bk::test
