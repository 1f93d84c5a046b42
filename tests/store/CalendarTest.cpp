/*
 * These tests cover how the store counts calendar days since the stored first day, which doors
 * that count readies, and how a newly opened door's decoration arrives in timed steps. Settings
 * are written to the defaults before load(), so each store starts from a prepared state.
 * RunLoop::advance then moves the test clock, which normally stands at 1 December 2025, so delays
 * and midnights are reached without waiting.
 */
#include "StoreTest.h"

namespace bk {
namespace {

using CalendarTest = test::StoreTest;

TEST_F(CalendarTest, FirstLaunchReadiesOnlyDoorOne) {
  auto& s = load();
  EXPECT_EQ(s.daysOwned(), 1);
  EXPECT_TRUE(s.isUnlocked(Day::tree));
  for (const Day::Id d : everyDay()) {
    if (d != Day::tree) {
      EXPECT_FALSE(s.isUnlocked(d)) << d;
    }
  }
  EXPECT_FALSE(s.isUnlocked(Day::Id(0)));
  EXPECT_FALSE(s.isUnlocked(Day::Id(26)));
  EXPECT_EQ(s.doorsReady(), 1);
  s.openChecked(Day::tree);
  EXPECT_EQ(s.doorsReady(), 0);
  // The only door owned on day one is already open, so this request is ignored.
  s.openChecked(Day::snow);
  EXPECT_EQ(s.opened(), DaySet{Day::tree});
}

TEST_F(CalendarTest, OneMoreDoorForEachCalendarDay) {
  // The first day counts as 1: 27, 28, 29 and 30 November, then 1 December, make 5.
  defaults->set("startedOn", "2025-11-27");  // today, 1 December, is day 5
  defaults->set("opened", DefaultsArray{1, 6});
  auto& s = load();
  EXPECT_EQ(s.daysOwned(), 5);
  // Five days owned less two doors opened. The allowance is a number of doors, not a range, so
  // doors beyond the fifth can use it too.
  EXPECT_EQ(s.doorsReady(), 3);
  for (const Day::Id d : everyDay()) {
    if (d != Day::tree && d != Day::morning) {
      EXPECT_TRUE(s.isUnlocked(d)) << d;
    }
  }
  EXPECT_FALSE(s.isUnlocked(Day::morning));
}

TEST_F(CalendarTest, DoorTwentyFiveWaitsForEveryOtherDoor) {
  defaults->set("startedOn", "2025-1-1");
  DefaultsArray opened;
  for (int d = 1; d <= 23; ++d) opened.emplace_back(d);
  defaults->set("opened", opened);
  auto& s = load();
  EXPECT_FALSE(s.isUnlocked(Day::morning));
  s.openChecked(Day::treeTop);
  EXPECT_TRUE(s.isUnlocked(Day::morning));
  // 1 January to 1 December is 335 days, yet the allowance stops at 25 doors: with 24 opened, one
  // is left.
  EXPECT_EQ(s.doorsReady(), 1);
}

TEST_F(CalendarTest, MalformedFirstDayCountsAsDayOne) {
  // A stamp needs exactly three numeric parts; these have one, two, four, and a month that is no
  // number.
  for (const char* stamp : {"soon", "2025-12", "2025-11-1-1", "2025-x-1"}) {
    defaults->set("startedOn", stamp);
    EXPECT_EQ(load().daysOwned(), 1) << stamp;
  }
}

TEST_F(CalendarTest, DaysAreCalendarDaysInTheStartZoneAcrossDaylightSaving) {
  startAt("2025-03-29T23:30:00", "Europe/London");  // clocks go forward that night
  defaults->set("startedOn", "2025-3-29");
  auto& s = load();
  EXPECT_EQ(s.daysOwned(), 1);
  RunLoop::advance(0.5 * 3600 + 1);  // past midnight
  EXPECT_EQ(s.daysOwned(), 2);
  // The clock now reads 23:59:59 on the 30th. Dividing elapsed seconds by 86400 would fail just
  // after: from midnight on the 29th to midnight on the 31st is only 47 hours, one whole day
  // instead of two.
  RunLoop::advance(23 * 3600 - 2);  // a 23-hour day: still the 30th
  EXPECT_EQ(s.daysOwned(), 2);
  RunLoop::advance(2);
  EXPECT_EQ(s.daysOwned(), 3);

  // A zone of its own: the day turns at that zone's midnight.
  startAt("2025-12-01T10:30:00", "UTC");
  defaults->set("startedOn", "2025-12-1");
  defaults->set("startZone", "Pacific/Kiritimati");  // UTC+14: already 2 December
  EXPECT_EQ(load().daysOwned(), 2);
}

// A day is stamped in the user's zone, where the date may not be UTC's: the first day
// owned, and the day a daily rehang last ran.
TEST_F(CalendarTest, DaysAreStampedInTheUsersZone) {
  const struct Case {
    const char* local;
    const char* zone;
    const char* day;
  } cases[] = {
      {"2025-11-30T20:00:00", "America/New_York", "2025-11-30"},  // 1 December in UTC
      {"2025-12-01T09:00:00", "Pacific/Auckland", "2025-12-1"},   // 30 November in UTC
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zone);
    startAt(c.local, c.zone);
    EXPECT_EQ(AdventStore::dayStamp(Clock::now()), c.day);
    // Without this the second case would load the first day stamped by the first case.
    defaults->remove("startedOn");
    auto& s = load();
    EXPECT_EQ(s.startedOn(), c.day);
    s.dailyShuffle.set(true);
    EXPECT_EQ(s.lastShuffleDay(), c.day);
  }
}

TEST_F(CalendarTest, StampsAndCalendarDays) {
  EXPECT_EQ(AdventStore::dayStamp(Clock::now()), "2025-12-1");
  // 31 December is held at 25, and the day before 1 December gives 0.
  EXPECT_EQ(AdventStore::calendarDay(Clock::now() + 30 * 86400), 25);
  EXPECT_EQ(AdventStore::calendarDay(Clock::now() - 86400), 0);
  EXPECT_TRUE(AdventStore::tipsDue(Day::cursor, *defaults));
  defaults->set("tipsSeen", DefaultsArray{3});
  EXPECT_FALSE(AdventStore::tipsDue(Day::cursor, *defaults));
  EXPECT_EQ(AdventStore::ornamentSource("o_blue"), "Door 10");
  EXPECT_EQ(AdventStore::ornamentSource("o_snowman"), "Door 23");
  EXPECT_EQ(AdventStore::ornamentTitle("o_orange"), "Gold star");
  EXPECT_EQ(AdventStore::ornamentTitle(""), "Ornament");
  EXPECT_EQ(AdventStore::ornamentSource("x"), "On your tree");
  // The order is indexed from 0 while door numbers start at 1, so index 8 belongs to door 9.
  EXPECT_EQ(AdventStore::doorOrder[8], 5);
  EXPECT_EQ(AdventStore::doorNumber(Day::stockings), 9);
  EXPECT_FALSE(AdventStore::dockDecorationFor(Day::cursor));
  EXPECT_EQ(AdventStore::dockDecorationFor(Day::village), AdventStore::DockDecoration::village);
}

TEST_F(CalendarTest, OpeningADoor) {
  auto& s = load();
  s.openChecked(Day::tree);
  EXPECT_EQ(s.opened(), DaySet{Day::tree});
  ASSERT_EQ(s.ornaments().size(), 1u);
  EXPECT_EQ(s.ornaments()[0].art, "o_red");
  EXPECT_EQ(s.ornaments()[0].x, 0.567);
  EXPECT_EQ(s.ornaments()[0].y, 0.22);
  EXPECT_EQ(s.freshOrnament(), "o_red");
  EXPECT_EQ(s.revealDay(), Day::tree);
  EXPECT_EQ(s.arriving(), Day::tree);
  EXPECT_FALSE(s.isShowing(Day::tree));
  // Counting starts after the door is opened, so what the opening itself announces is left out.
  int& changes = countChanges();
  RunLoop::advance(1.19);
  EXPECT_FALSE(s.isShowing(Day::tree));
  RunLoop::advance(0.01);
  EXPECT_TRUE(s.isShowing(Day::tree));
  EXPECT_EQ(s.welcomeUntil(), Clock::now() + 1.5);
  RunLoop::advance(3.0);
  EXPECT_EQ(changes, 3);  // released, then two later announcements
}

TEST_F(CalendarTest, ASecondDoorTakesOverTheArrival) {
  defaults->set("startedOn", "2025-11-20");
  auto& s = load();
  s.openChecked(Day::tree);
  RunLoop::advance(0.5);
  s.openChecked(Day::snow);
  EXPECT_TRUE(s.isShowing(Day::tree));
  EXPECT_FALSE(s.isShowing(Day::snow));
  RunLoop::advance(0.7);  // the first door's task finds another arrival
  EXPECT_FALSE(s.isShowing(Day::snow));
  // Snow is due 1.2 seconds after its own opening: 0.5 + 1.2 = 1.7 on the test's clock.
  RunLoop::advance(0.5);
  EXPECT_TRUE(s.isShowing(Day::snow));
}

TEST_F(CalendarTest, TheSnowmanDebuts) {
  defaults->set("startedOn", "2025-11-20");
  defaults->set("opened", DefaultsArray{1});
  auto& s = load();
  s.openChecked(Day::snowman);
  RunLoop::advance(1.2);
  EXPECT_TRUE(s.snowmanDebut());
  EXPECT_EQ(s.snowmanBuilds(), 1);
  // The debut lasts 25 seconds from the moment he is shown, not from the opening 1.2 seconds
  // earlier.
  RunLoop::advance(24.9);
  EXPECT_TRUE(s.snowmanDebut());
  RunLoop::advance(0.1);
  EXPECT_FALSE(s.snowmanDebut());
}

TEST_F(CalendarTest, ClosingAllDoorsKeepsTheFirstDayAndStopsAnArrival) {
  defaults->set("startedOn", "2025-11-22");  // day 10
  defaults->set("opened", DefaultsArray{1, 2, 6});
  defaults->set("gifts", Data{"[{}]"});
  auto& s = load();
  s.hideEverything.set(true);
  s.openChecked(Day::gifts);
  s.closeAllDoors();
  // Long enough for the gifts' arrival, due at 1.2 seconds, to have fired had closing the doors
  // not stopped it.
  RunLoop::advance(2);
  EXPECT_TRUE(s.opened().empty() && s.hidden().empty() && s.ornaments().empty());
  EXPECT_FALSE(s.hideEverything());
  EXPECT_FALSE(defaults->has("hiddenBeforeHideAll"));
  EXPECT_FALSE(s.arriving());
  EXPECT_EQ(s.gifts().size(), 1u);
  // Ten days are owned, but until the tree is opened again only its door is ready; then 10 - 1 = 9
  // are.
  EXPECT_EQ(s.doorsReady(), 1);
  s.openChecked(Day::tree);
  EXPECT_EQ(s.doorsReady(), 9);
}

}  // namespace
}  // namespace bk
