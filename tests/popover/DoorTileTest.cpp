// The door tiles: their states, tooltips and labels, and what a click does.
#include <gtest/gtest.h>

#include "PopoverTest.h"
#include "popover/DoorGrid.h"

using namespace bk;
using namespace bk::popover;

namespace {

class DoorTileTest : public test::PopoverTest {};

std::vector<int> idsUpTo(int n) {
  std::vector<int> v;
  for (int i = 1; i <= n; ++i) v.push_back(i);
  return v;
}

TEST_F(DoorTileTest, StatesTooltipsAndLabelsUseTheDoorNumberNotTheId) {
  struct Case {
    const char* now;
    std::vector<int> opened;
    int day;
    DoorState state;
    const char* hint;
    const char* label;
  };
  const std::vector<int> first24 = idsUpTo(24);
  for (const Case& c : {
           Case{"2025-12-03T10:00:00", {}, 1, DoorState::ready, "Open door 1", "Day 1, ready to open"},
           // Id 6 stands behind door 3.
           Case{"2025-12-03T10:00:00", {}, 6, DoorState::locked, "Open door 1 first", "Day 3, closed door"},
           Case{"2025-12-03T10:00:00", {}, 25, DoorState::lockedLast, "Open door 1 first", "Day 25, closed door"},
           Case{"2025-12-03T10:00:00", {1}, 6, DoorState::ready, "Open door 3", "Day 3, ready to open"},
           Case{"2025-12-01T10:00:00", {1}, 6, DoorState::locked, "", "Day 3, closed door"},
           Case{"2025-12-03T10:00:00", {1, 6}, 6, DoorState::open, "Day 3: Countdown", "Day 3, Countdown"},
           Case{"2025-12-03T10:00:00", {1}, 25, DoorState::lockedLast, "Opens once every other door is open",
                "Day 25, opens once every other door is open"},
           Case{"2025-12-24T10:00:00", first24, 25, DoorState::ready, "Open door 25", "Day 25, ready to open"},
       }) {
    restart(c.now, c.opened);
    const QString title = QString::fromUtf8(bk::AdventStore::days[c.day - 1].title);
    EXPECT_EQ(doorState(*store, c.day), c.state) << c.day << " " << c.opened.size();
    EXPECT_EQ(doorHint(*store, c.day), QString(c.hint).replace("Countdown", title));
    EXPECT_EQ(doorLabel(*store, c.day), QString(c.label).replace("Countdown", title));
  }
}

TEST_F(DoorTileTest, ClickingAReadyDoorOpensItAndShowsTheRevealCard) {
  start("2025-12-01T10:00:00");
  clickDoor(1);
  EXPECT_TRUE(store->opened().count(1));
  EXPECT_EQ(store->revealDay(), 1);
  EXPECT_TRUE(shows("reveal-1"));
  // "Back to doors" clears the reveal without touching the decoration.
  settle(2);
  click("back");
  settle(1);
  EXPECT_EQ(store->revealDay(), std::nullopt);
  EXPECT_FALSE(shows("reveal-1"));
  EXPECT_TRUE(store->hidden().empty());
  EXPECT_EQ(content().page(), PopoverPage::home);
}

TEST_F(DoorTileTest, ClickingAnOpenDoorGoesToItsPageWithoutHidingIt) {
  start("2025-12-03T10:00:00", {1, 6});
  clickDoor(3);
  EXPECT_EQ(content().page(), PopoverPage::countdown);
  EXPECT_EQ(store->editingDay(), 6);
  EXPECT_TRUE(store->hidden().empty());
  EXPECT_TRUE(defaults->boolean("clickedOpenDoor"));
}

TEST_F(DoorTileTest, AnOpenDoorWithoutAPageHidesOrShowsItsDecoration) {
  start("2025-12-03T10:00:00", {1, 6});
  ui::Stage tile;
  tile.setRoot([this] { return DoorTile(*store, 6, [](int) { return false; }, [](int) {}, false); });
  tile.layout({60, 90});
  tile.pointerPressed({30, 45});
  tile.pointerReleased({30, 45});
  EXPECT_TRUE(store->hidden().count(6));
}

TEST_F(DoorTileTest, LockedDoorsOnlyRattle) {
  for (bool reduceMotion : {false, true}) {
    env.reduceMotion = reduceMotion;
    restart("2025-12-01T10:00:00", {1});
    const auto opened = store->opened();
    clickDoor(3);  // id 6, locked on the first day once door 1 is open
    settle(1);
    EXPECT_EQ(store->opened(), opened);
    EXPECT_EQ(store->revealDay(), std::nullopt);
    EXPECT_EQ(content().page(), PopoverPage::home);
  }
}

TEST_F(DoorTileTest, DoorTwentyFiveAsksToWaitOnlyWhileAnotherDoorIsReady) {
  struct Case {
    const char* now;
    int opened;
    bool card;
    const char* note;
  };
  for (const Case& c : {Case{"2025-12-03T10:00:00", 23, true, "Open every other door first. 1 to go!"},
                        Case{"2025-12-22T10:00:00", 21, true, "Open every other door first. 3 to go."},
                        // Nothing else is ready on the first day: door 25 only rattles.
                        Case{"2025-12-01T10:00:00", 1, false, ""}}) {
    restart(c.now, idsUpTo(c.opened));
    if (c.opened == 23) store->startedOn.set("2025-11-01");  // one more door is owed
    settle();
    clickDoor(25);
    EXPECT_EQ(shows("last"), c.card) << c.opened;
    if (c.card) EXPECT_EQ(lastDoorNote(*store), c.note);
    EXPECT_FALSE(store->opened().count(25));
  }
}

}  // namespace

namespace {

class DoorSwingTest : public test::PopoverTest {};

TEST_F(DoorSwingTest, TheOpenedDoorSwingsItsLeafForThreeQuartersOfASecond) {
  for (bool reduceMotion : {false, true}) {
    env.reduceMotion = reduceMotion;
    restart("2025-12-02T10:00:00", {1});
    clickDoor(2);
    EXPECT_EQ(shows("leaf-2"), !reduceMotion);
    settle(0.8);
    EXPECT_FALSE(shows("leaf-2"));
    // Setting the same reveal day again starts no second swing.
    store->revealDay.set(2);
    settle();
    EXPECT_FALSE(shows("leaf-2"));
  }
}

}  // namespace
