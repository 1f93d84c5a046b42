// The home header's status line and countdown, and the ornament stack's caption.
#include <gtest/gtest.h>

#include "PopoverTest.h"
#include "popover/DoorGrid.h"

using namespace bk;
using namespace bk::popover;

namespace {

// Sets a virtual clock and a store with chosen doors open, then compares the resulting texts word
// for word. Some tests call the text functions directly, since these need only the store and the
// time; others go through the staged popover to check tooltips, labels, layout and rebuilds. A
// change to the store marks the stage dirty, and settle turns that into a new layout, so a test
// that reads the stage settles after its last change. The order differs only where the dirty flag
// itself is under test.
class HeaderTest : public test::PopoverTest {};

TEST_F(HeaderTest, UntilMidnightRoundsUpToWholeMinutes) {
  struct Case {
    const char* now;
    const char* text;
  };
  // Part minutes count as whole ones: at 21:47:10 there are 2h 12m 50s left, shown as 2h 13m, and
  // at 23:58:30 the last 90 seconds show as 2m. Under a minute the text changes to words, and a
  // part that is zero is left out, as in 2h and 45m.
  for (const Case& c :
       {Case{"2025-12-05T23:59:30", "less than a minute"}, Case{"2025-12-05T22:00:00", "2h"},
        Case{"2025-12-05T21:47:10", "2h 13m"}, Case{"2025-12-05T23:15:00", "45m"}, Case{"2025-12-05T23:58:30", "2m"}}) {
    startAt(c.now, "Europe/London");
    EXPECT_EQ(untilMidnight(Clock::now(), QTimeZone("Europe/London")), c.text) << c.now;
  }
}

TEST_F(HeaderTest, TheCountdownRunsToMidnightWhereTheCalendarStarted) {
  start("2025-12-01T20:00:00");
  // The clock itself stays on London time, where midnight is only 4 hours off, so the answer shows
  // which zone was used.
  store->startZone.set("America/New_York");
  // 20:00 in London is 15:00 in New York: nine hours to its midnight.
  EXPECT_EQ(untilMidnight(Clock::now(), doorZone(*store)), "9h");
}

// Ready doors are the calendar days so far, counting 1 December, less the doors opened: on the 4th
// with one open that is 4 - 1 = 3. The last row differs from the Christmas row above it only in
// the hide switch, so it proves that the hidden text wins over the greeting.
TEST_F(HeaderTest, StatusLineFollowsTheCalendar) {
  struct Case {
    const char* now;
    std::vector<Day::Id> opened;
    bool hideAll;
    const char* line;
  };
  const std::vector<Day::Id> all = test::idsUpTo(25), first24 = test::idsUpTo(24);
  for (const Case& c : {
           Case{"2025-12-03T10:00:00", {}, false, "Open door 1 to begin."},
           Case{"2025-12-01T22:00:00", {Day::tree}, false, "Next door in 2h."},
           Case{"2025-12-02T10:00:00", {Day::tree}, false, "A new door is ready."},
           Case{"2025-12-04T10:00:00", {Day::tree}, false, "3 doors are ready. Pick any one."},
           Case{"2025-12-24T10:00:00", first24, false, "The final door is ready."},
           Case{"2025-12-24T10:00:00", all, false, "All 25 doors are open. Keep them up all season."},
           Case{"2025-12-25T10:00:00", all, false, "Merry Christmas! Every door is open."},
           Case{"2025-12-31T10:00:00", all, false, "Merry Christmas! Every door is open."},
           Case{"2025-12-25T10:00:00", all, true, "Everything is hidden for now."},
       }) {
    restart(c.now, c.opened);
    // Set after restart, which builds a new store and would drop an earlier value.
    store->hideEverything.set(c.hideAll);
    EXPECT_EQ(homeLine(*store, Clock::now()), c.line) << c.now << " " << c.opened.size();
  }
}

TEST_F(HeaderTest, OrnamentStackCountsEveryOrnamentAndShowsTheLastFive) {
  EXPECT_EQ(ornamentStackLabel(0), "Your ornaments arrive with each door");
  EXPECT_EQ(ornamentStackLabel(1), "1 ornament on your tree");
  EXPECT_EQ(ornamentStackLabel(12), "12 ornaments on your tree");
  start("2025-12-12T10:00:00", test::idsUpTo(12));
  const QStringList all = store->collectedOrnaments();
  ASSERT_EQ(all.size(), 12);
  // With twelve collected, mid(7) is entries 7 to 11, the last five in the order they were
  // collected.
  EXPECT_EQ(latestOrnaments(*store), all.mid(7));
}

TEST_F(HeaderTest, QuitArmsOnTheFirstClickAndDisarmsThreeSecondsLater) {
  start("2025-12-03T10:00:00", {Day::tree});
  const ui::Rect r = stage.absoluteFrame(find("quit"));
  const ui::Point centre{r.x + r.w / 2, r.y + r.h / 2};
  EXPECT_EQ(stage.tooltipAt(centre), "Quit Brambleknot");
  clickAt(centre);
  EXPECT_EQ(stage.tooltipAt(centre), "Click again to quit");
  // 2.9 and then 0.2 seconds fall on either side of the three-second limit, so both an early and a
  // late disarm would fail.
  settle(2.9);
  EXPECT_EQ(stage.tooltipAt(centre), "Click again to quit");
  settle(0.2);
  EXPECT_EQ(stage.tooltipAt(centre), "Quit Brambleknot");
  // The next click only arms again.
  clickAt(centre);
  EXPECT_EQ(stage.tooltipAt(centre), "Click again to quit");
}

TEST_F(HeaderTest, TheKeyCapsShowOnlyWhileTheShortcutIsOn) {
  for (bool on : {true, false}) {
    restart("2025-12-03T10:00:00", {Day::tree});
    store->hideShortcut.set(on);
    settle();
    const auto labels = stage.accessibilityLabels();
    // The key caps are recognised by a label that ends in a space and H; the label of the switch,
    // Hide all, does not match.
    const bool caps = std::any_of(labels.begin(), labels.end(), [](const QString& l) { return l.endsWith(" H"); });
    EXPECT_EQ(caps, on);
    EXPECT_TRUE(std::find(labels.begin(), labels.end(), QString("Hide all")) != labels.end());  // the switch stays
  }
}

TEST_F(HeaderTest, ShortLinesStayOnOneLineAtFullSizeInThePopover) {
  // Three doors ready, a new version, twelve ornaments: the longest of these lines.
  start("2025-12-04T10:00:00", {Day::tree, Day::snow, Day::countdown, Day::gifts, Day::lights, Day::snowman,
                                Day::blanket, Day::fireplace, Day::stockings, Day::cursor, Day::sleighs, Day::frost});
  // From 20 November to 4 December is 15 days, counting both ends; less the twelve opened doors,
  // that leaves the three ready ones the status line needs.
  store->startedOn.set("2025-11-20");
  store->newVersion.set(QStringLiteral("12.10.3"));
  settle();
  EXPECT_EQ(homeLine(*store, Clock::now()), "3 doors are ready. Pick any one.");
  for (const char* id : {"status", "banner", "stack-caption"}) {
    // The id may sit on a wrapper, so the walk goes down to a node without children, the text
    // itself, before measuring.
    const ui::Node* n = find(id);
    ASSERT_TRUE(n) << id;
    while (!n->children.empty()) n = n->child();
    // Laid out exactly at the text's own one-line size: not wrapped, not shrunk.
    const ui::Size ideal = const_cast<ui::Node*>(n)->sizeThatFits({}, 1u << 30);
    EXPECT_NEAR(n->frame.w, ideal.w, 0.5) << id;
    EXPECT_NEAR(n->frame.h, ideal.h, 0.5) << id;
  }
}

TEST_F(HeaderTest, TheCountdownMovesOnWhileOpenAndWaitsForTheOpeningWhileClosed) {
  start("2025-12-01T23:58:00", {Day::tree});
  // Closed: its half-minute ticks ask for no rebuild.
  RunLoop::advance(61);
  // Time is advanced without settle, which would rebuild the stage and so hide a request made by a
  // tick.
  EXPECT_FALSE(stage.dirty());
  // Opening rebuilds it, so the line is current.
  store->popoverOpen.set(true);
  EXPECT_TRUE(stage.dirty());
  settle();
  // Open: each tick rebuilds it.
  RunLoop::advance(30);
  EXPECT_TRUE(stage.dirty());
  settle();
  store->popoverOpen.set(false);
  // Uses up any rebuild that closing asked for, so that the last check sees only what the next
  // tick does.
  settle();
  RunLoop::advance(30);
  EXPECT_FALSE(stage.dirty());
}

}  // namespace
