/*
 * Checks how many flakes fall and how a blizzard runs from its start to its end. A blizzard is
 * asked for by raising a count in the store, and the tests then call refresh() so that the
 * controller takes it up. Virtual time carries it through a 3-second swell, full strength until
 * second 24 and a fade until second 30. Later tests cover the daily schedule, two displays and
 * hiding the snow.
 */
#include <gtest/gtest.h>

#include "SnowFixture.h"
#include "platform/Notifications.h"
#include "platform/Wallpaper.h"

namespace bk::test {
namespace {

using SnowfallTest = SnowTest;

TEST_F(SnowfallTest, FlakesFollowTheAmountUpToTheCap) {
  store->snowAmount.set(SnowAmount::light);
  SnowController& s = makeSnow();
  ASSERT_TRUE(s.isRunning());
  RunLoop::advance(5);  // nothing reaches the bottom of a 900-point display this soon
  EXPECT_NEAR(double(s.flakes().size()), 30, 2);
  int front = 0;
  for (const auto& f : s.flakes()) front += f.front;
  EXPECT_GT(front, 5);
  EXPECT_LT(front, 25);

  store->snowAmount.set(SnowAmount::heavy);
  // Sampled once a second: the highest count must equal the cap, reached but not passed.
  std::size_t most = 0;
  for (int i = 0; i < 60; ++i) {
    RunLoop::advance(1);
    most = std::max(most, s.flakes().size());
  }
  EXPECT_EQ(most, 170u);
}

TEST_F(SnowfallTest, ABlizzardSwellsHoldsAndFades) {
  SnowController& s = makeSnow();
  store->blizzardStarts.set(store->blizzardStarts() + 1);
  s.refresh();
  ASSERT_TRUE(s.blizzardRunning());
  EXPECT_TRUE(store->blizzardOn());
  RunLoop::advance(1.5);
  EXPECT_NEAR(s.blizzard(), 0.5, 0.05);  // half way up the 3-second swell
  RunLoop::advance(8.5);
  EXPECT_DOUBLE_EQ(s.blizzard(), 1);
  EXPECT_NEAR(s.hazeOpacity(), 0.3, 0.006);
  EXPECT_DOUBLE_EQ(s.hazeShown(), s.hazeOpacity());
  std::size_t most = 0;
  for (int i = 0; i < 14; ++i) {
    RunLoop::advance(1);
    most = std::max(most, s.flakes().size());
  }
  EXPECT_LE(most, 690u);
  EXPECT_GT(most, 400u);
  RunLoop::advance(3);  // 27 s: half way down the fade
  EXPECT_NEAR(s.blizzard(), 0.5, 0.05);
  RunLoop::advance(3.1);
  EXPECT_FALSE(s.blizzardRunning());
  EXPECT_FALSE(store->blizzardOn());
  EXPECT_EQ(s.hazeOpacity(), 0);
  EXPECT_EQ(s.hazeShown(), 0);
  EXPECT_TRUE(s.deepHold());
}

// A translucent window cannot show without a compositor: the blizzard runs without haze.
TEST_F(SnowfallTest, WithoutACompositorTheHazeStaysAway) {
  struct Bare : Wallpaper {
    bool composited() override { return false; }
  } bare;
  Wallpaper::install(&bare);
  SnowController& s = makeSnow();
  store->blizzardStarts.set(1);
  s.refresh();
  RunLoop::advance(5);
  // The opacity still follows the blizzard and only the shown value drops to 0. The local Bare is
  // uninstalled before it goes out of scope.
  EXPECT_GT(s.hazeOpacity(), 0.2);
  EXPECT_EQ(s.hazeShown(), 0);
  Wallpaper::install(nullptr);
}

TEST_F(SnowfallTest, AStopFadesFromWhereTheBlizzardStands) {
  SnowController& s = makeSnow();
  store->blizzardStarts.set(1);
  s.refresh();
  RunLoop::advance(2);  // strength level 2/3: four seconds of fade remain
  store->blizzardStops.set(1);
  s.refresh();
  RunLoop::advance(3.9);
  EXPECT_TRUE(s.blizzardRunning());
  RunLoop::advance(0.2);
  EXPECT_FALSE(s.blizzardRunning());

  // A second start during a blizzard and a stop during the fade change nothing.
  store->blizzardStarts.set(2);
  s.refresh();
  // Full strength ends 24 seconds after the start, so at 25 the fade is under way. It still ends
  // at 30 despite the new start and stop: running at 29.9, over at 30.1.
  RunLoop::advance(25);
  store->blizzardStarts.set(3);
  store->blizzardStops.set(2);
  s.refresh();
  RunLoop::advance(4.9);
  EXPECT_TRUE(s.blizzardRunning());
  RunLoop::advance(0.2);
  EXPECT_FALSE(s.blizzardRunning());
}

TEST_F(SnowfallTest, AStartWhileHiddenIsUsedUp) {
  store->hidden.set({Day::snow});
  SnowController& s = makeSnow();
  EXPECT_FALSE(s.isRunning());
  store->blizzardStarts.set(1);
  // This refresh sees the count while the snow is hidden and uses it up, so the later one finds
  // nothing new to start.
  s.refresh();
  store->hidden.set({});
  s.refresh();
  EXPECT_TRUE(s.isRunning());
  EXPECT_FALSE(s.blizzardRunning());
}

// The computer sleeps through the blizzard hour and wakes a few minutes after it.
TEST_F(SnowfallTest, AScheduledStartMissedLongAgoWaitsForTheNextDay) {
  // The evening blizzard is due at 7 PM, an hour after the clock's start. Shown again 183 seconds
  // late, the snow still gets its blizzard; at 366 seconds it does not. Either way the next is
  // tomorrow's, in the first case 86400 - 183 = 86217 seconds off.
  for (const auto& [wake, starts] : {std::pair{183.0, true}, std::pair{366.0, false}}) {
    startAt("2025-12-05T18:00:00", "Europe/London");
    store->hidden.set({Day::snow});
    store->blizzardTime.set(BlizzardTime::evening);
    snows.clear();
    SnowController& s = makeSnow();
    RunLoop::advance(3600 + wake);
    store->hidden.set({});
    s.refresh();
    for (int i = 0; i < 31; ++i) s.step();
    EXPECT_EQ(s.blizzardRunning(), starts) << wake;
    ASSERT_TRUE(s.nextBlizzard());
    EXPECT_NEAR(*s.nextBlizzard() - Clock::now(), 86400 - wake, 5) << "tomorrow at 7 PM";
  }
}

TEST_F(SnowfallTest, OnlyTheFirstDisplayWritesBlizzardOn) {
  twoDisplays();
  makeSnow(0);
  SnowController& other = makeSnow(1);
  store->blizzardStarts.set(1);
  // Each controller takes up the count on its own, so the second display's blizzard runs before
  // the first has refreshed; the shared flag waits for display 0.
  other.refresh();
  EXPECT_TRUE(other.blizzardRunning());
  EXPECT_FALSE(store->blizzardOn());
  snow().refresh();
  EXPECT_TRUE(store->blizzardOn());
}

TEST_F(SnowfallTest, BrushingItAllOffClearsEveryDisplay) {
  twoDisplays();
  makeSnow(0);
  makeSnow(1);
  RunLoop::advance(40);
  for (const auto& s : snows) {
    ASSERT_FALSE(s->flakes().empty());
    s->pile(SnowController::bottomKey, 5);
  }
  Notifications::post("BrambleknotClearSnow");
  for (const auto& s : snows) {
    EXPECT_TRUE(s->flakes().empty());
    // The surfaces themselves stay, with their columns at 0.
    for (const auto& [key, surface] : s->surfaces()) EXPECT_EQ(total(surface), 0) << key;
  }
}

TEST_F(SnowfallTest, HidingTheSnowStopsItAndTakesEverythingDown) {
  SnowController& s = makeSnow();
  addWindow(10, {100, 200, 600, 400});
  // The window was added after the controller's first reading of the list, so time must pass
  // before it can get a drift.
  settle();
  RunLoop::advance(1);
  ASSERT_EQ(s.driftCount(), 1u);
  store->hidden.set({Day::snow});
  s.refresh();
  EXPECT_FALSE(s.isRunning());
  EXPECT_FALSE(s.panel()->isVisible());
  EXPECT_EQ(s.driftCount(), 0u);
  EXPECT_TRUE(s.flakes().empty());
  EXPECT_TRUE(WindowDressing::on(WindowDressing::Dress::drift).empty());
}

}  // namespace
}  // namespace bk::test
