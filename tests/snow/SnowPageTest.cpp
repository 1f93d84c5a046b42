/*
 * Checks the snow's settings page and the sentence that announces the next blizzard. The sentence
 * is tested as a plain function of the setting and a time. Rows and button are tested by opening
 * the page on a prepared store, clicking labels and reading the store back.
 */
#include <gtest/gtest.h>

#include "SnowFixture.h"
#include "snow/SnowPage.h"
#include "store/Day.h"
#include "tree/PageFixture.h"

namespace bk::test {
namespace {

using SnowPageTest = SnowTest;

TEST_F(SnowPageTest, TheLineNamesTheNextBlizzard) {
  startAt("2025-12-05T08:59:00", "Europe/London");
  EXPECT_EQ(nextBlizzardLine(BlizzardTime::off, Clock::now()),
            "Its snow piles up deep and stays until you brush it off.");
  const QString before = nextBlizzardLine(BlizzardTime::morning, Clock::now());
  EXPECT_TRUE(before.startsWith("Next blizzard at ")) << before.toStdString();
  EXPECT_TRUE(before.endsWith(" today. Its snow stays until you brush it off.")) << before.toStdString();
  // A minute on it is exactly 9:00, which already counts as past the morning blizzard, so the line
  // moves to tomorrow; the evening one is still ahead.
  EXPECT_TRUE(nextBlizzardLine(BlizzardTime::morning, Clock::now() + 60).contains(" tomorrow."));
  EXPECT_TRUE(nextBlizzardLine(BlizzardTime::evening, Clock::now() + 60).contains(" today."));
}

class SnowPageViewTest : public PageTest {
 protected:
  void snowPage() {
    open([this] { return ui::VStack(SnowPage(*store, ui::Color::white())); });
  }
};

TEST_F(SnowPageViewTest, RowsForWhereItSettlesAndTheOtherDecorationsOpened) {
  struct Case {
    DaySet opened;
    bool tree, wreath, countdown;
  } cases[] = {
      {{Day::snow}, false, false, false},
      {{Day::tree, Day::snow}, true, false, false},
      {{Day::snow, Day::wreath, Day::countdown}, false, true, true},
  };
  for (const Case& c : cases) {
    store->opened.set(c.opened);
    snowPage();
    EXPECT_TRUE(hasLabel("Windows"));
    EXPECT_TRUE(hasLabel("Dock"));
    EXPECT_EQ(hasLabel("Tree"), c.tree);
    EXPECT_EQ(hasLabel("Wreath"), c.wreath);
    EXPECT_EQ(hasLabel("Countdown"), c.countdown);
  }
  // Clicks on the page left open by the last case.
  clickLabel("Windows");
  EXPECT_FALSE(store->snowOnWindows());
}

TEST_F(SnowPageViewTest, TheBlizzardButtonStartsAndStops) {
  store->opened.set({Day::snow});
  store->hidden.set({Day::snow});
  snowPage();
  ASSERT_TRUE(hasLabel("Start a blizzard"));
  clickLabel("Start a blizzard");
  EXPECT_EQ(store->blizzardStarts(), 1);
  EXPECT_FALSE(store->hidden().count(Day::snow));  // a hidden snow comes back for it
  // The flag is set by hand, as a running blizzard would set it, and the page refreshed so that
  // the button offers the stop. The second click must raise only the stops.
  store->blizzardOn.set(true);
  refresh();
  ASSERT_TRUE(hasLabel("Stop the blizzard"));
  clickLabel("Stop the blizzard");
  EXPECT_EQ(store->blizzardStops(), 1);
  EXPECT_EQ(store->blizzardStarts(), 1);
}

}  // namespace
}  // namespace bk::test
