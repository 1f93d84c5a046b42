/*
 * Checks the text on the calendar's pad: figure, phrase and header, the note shown on hovering,
 * and the fit of a long line. What page() returns depends on the day it is asked for, on the clock
 * and on two store settings, so the tests set the clock first and then pass a day. Pages are read
 * directly from page(), while the hover and font tests need refresh() first and then look at the
 * layers.
 */
#include "CountdownFixture.h"
#include "platform/layers/TextLayer.h"

namespace bk {
namespace {

class CountdownTextTest : public test::CountdownTest {};

TEST_F(CountdownTextTest, PagesOnTheVirtualClock) {
  struct Case {
    const char* at;
    CountdownWords words;
    CountdownTarget target;
    const char* number;
    const char* phrase;
  };
  // Whole days are a plain difference: 13 to 25 December is 12, to the eve 11. The hours run to
  // the midnight that starts the target day, so 16:40 on the 24th leaves 7 h 20 min, shown as 8,
  // and 23:59:30 on the 23rd leaves 30 seconds to the eve, shown as 1. Once Christmas has come,
  // the eve as target also gives 25.
  const Case cases[] = {
      {"2025-12-13T10:00:00", CountdownWords::sleeps, CountdownTarget::day, "12", "sleeps till Santa"},
      {"2025-12-13T10:00:00", CountdownWords::days, CountdownTarget::eve, "11", "days till Christmas Eve"},
      {"2025-12-23T10:00:00", CountdownWords::days, CountdownTarget::day, "2", "days till Christmas"},
      {"2025-12-22T10:00:00", CountdownWords::days, CountdownTarget::eve, "2", "days till Christmas Eve"},
      // The last day counts hours, rounded up, never below one.
      {"2025-12-24T16:40:00", CountdownWords::sleeps, CountdownTarget::day, "8", "hours till Santa"},
      {"2025-12-24T23:20:00", CountdownWords::days, CountdownTarget::day, "1", "hour till Christmas"},
      {"2025-12-23T23:59:30", CountdownWords::days, CountdownTarget::eve, "1", "hour till Christmas Eve"},
      {"2025-12-24T00:00:00", CountdownWords::sleeps, CountdownTarget::day, "24", "hours till Santa"},
      // The eve and the day themselves, and after.
      {"2025-12-24T09:00:00", CountdownWords::sleeps, CountdownTarget::eve, "24", "Christmas Eve!"},
      {"2025-12-25T09:00:00", CountdownWords::sleeps, CountdownTarget::day, "25", "Merry Christmas!"},
      {"2025-12-31T09:00:00", CountdownWords::days, CountdownTarget::eve, "25", "Merry Christmas!"},
      // Far away: capped.
      {"2025-01-10T09:00:00", CountdownWords::sleeps, CountdownTarget::day, "99", "sleeps till Santa"},
      {"2025-07-10T09:00:00", CountdownWords::days, CountdownTarget::day, "99", "days till Christmas"},
  };
  for (const Case& c : cases) {
    startAt(c.at, "Europe/London");
    store->countdownWords.set(c.words);
    store->countdownTarget.set(c.target);
    // A new controller for each case, so no page or note carries over from the case before.
    make();
    const auto page = calendar->page(todayStart());
    EXPECT_EQ(page.number, c.number) << c.at;
    EXPECT_EQ(page.words, c.phrase) << c.at;
  }
}

TEST_F(CountdownTextTest, AStalePageCountsInSleepsAndTheHeaderNamesItsDay) {
  startAt("2025-12-24T10:00:00", "Europe/London");
  make();
  // The pad can still hold a day that is over. Such a page counts from its own date, not from the
  // clock: the 23rd gives 25 - 23 = 2. The page of the 24th speaks of hours while it is the 24th,
  // and of one sleep once it is the 25th.
  const auto yesterday = calendar->page(dayStart(2025, 12, 23));
  EXPECT_EQ(yesterday.number, "2");
  EXPECT_EQ(calendar->page(dayStart(2025, 12, 24)).words, "hours till Santa");
  startAt("2025-12-25T10:00:00", "Europe/London");
  EXPECT_EQ(calendar->page(dayStart(2025, 12, 24)).number, "1");
  EXPECT_EQ(calendar->page(dayStart(2025, 12, 24)).words, "sleep till Santa!");
  EXPECT_TRUE(calendar->page(dayStart(2025, 12, 24)).header.contains("24"));
  // Compared with its own upper-case form, so the check holds whatever language the month is
  // written in.
  EXPECT_EQ(calendar->page(dayStart(2025, 12, 24)).header, calendar->page(dayStart(2025, 12, 24)).header.toUpper());
}

TEST_F(CountdownTextTest, ANoteNeverRepeatsAtOnceAndNearTheEndComesFromTheNearList) {
  struct Case {
    const char* at;
    const std::vector<QString>* list;
  };
  for (const Case& c : {Case{"2025-12-01T10:00:00", &CountdownController::seasonMessages()},
                        Case{"2025-12-22T10:00:00", &CountdownController::soonMessages()},
                        Case{"2025-12-24T10:00:00", &CountdownController::nearMessages()}}) {
    startAt(c.at, "Europe/London");
    make();
    // Empty at first, so the first pick has nothing to repeat; from then on each pick is compared
    // with the one just before. Forty picks give a repeat, or a note from a wrong list, many
    // chances to show up.
    std::optional<QString> last;
    for (int i = 0; i < 40; ++i) {
      calendar->pickPeekMessage();
      ASSERT_TRUE(calendar->peekMessage());
      EXPECT_NE(calendar->peekMessage(), last) << c.at;
      EXPECT_NE(std::find(c.list->begin(), c.list->end(), *calendar->peekMessage()), c.list->end()) << c.at;
      last = calendar->peekMessage();
    }
  }
  // No new controller here: the one from 24 December still holds its last note, so this shows that
  // a pick after Christmas clears it rather than leaving it standing.
  startAt("2025-12-26T10:00:00", "Europe/London");
  calendar->pickPeekMessage();
  EXPECT_FALSE(calendar->peekMessage());
}

TEST_F(CountdownTextTest, HoveringMakesRoomForTheNote) {
  padHoldsToday();
  auto& c = make();
  c.refresh();
  const double numberY = c.numberLayer()->frame().center().y(), wordsY = c.wordsLayer()->frame().center().y();
  // Distances are given for a side of 400 points, and k scales them to the medium calendar.
  const double k = CountdownController::side(CountdownSize::medium) / 400;
  EXPECT_EQ(c.peekLayer()->opacity(), 0);
  c.hover(true);
  ASSERT_TRUE(c.peekMessage());
  EXPECT_EQ(c.peekLayer()->string(), *c.peekMessage());
  EXPECT_EQ(c.peekLayer()->opacity(), 1);
  // The two lines shift by different amounts, 8 and 14 points at a side of 400. The tolerance of
  // 0.51 lets a position rounded to half a point pass.
  EXPECT_NEAR(c.numberLayer()->frame().center().y() - numberY, 8 * k, 0.51);
  EXPECT_NEAR(c.wordsLayer()->frame().center().y() - wordsY, 14 * k, 0.51);
  const QString note = *c.peekMessage();
  RunLoop::advance(90);  // the 30-second rewrites keep the note
  EXPECT_EQ(c.peekMessage(), note);
  c.hover(false);
  EXPECT_EQ(c.peekLayer()->opacity(), 0);
  EXPECT_NEAR(c.numberLayer()->frame().center().y(), numberY, 0.51);
  // The last note is remembered while the pointer is away, so coming back cannot show the same one
  // twice running.
  c.hover(true);
  EXPECT_NE(c.peekMessage(), note);
}

TEST_F(CountdownTextTest, ALongLineShrinksInHalfPointsToFit) {
  padHoldsToday();
  auto& c = make();
  c.refresh();
  const double k = CountdownController::side(CountdownSize::medium) / 400;
  // The text is handed straight to write(), so the test does not wait for a language whose month
  // name is long enough.
  c.write({"A VERY LONG LOCALIZED MONTH NAME 12", "12", "sleeps till Santa"}, false);
  const double size = c.headerLayer()->fontSize();
  EXPECT_LT(size, 11 * k);
  EXPECT_GE(size, 6);
  // Twice the size must be a whole number, which makes the size a multiple of 0.5. The line's
  // width stays 150 k; it is the letters that give way, and not below 6 points.
  EXPECT_DOUBLE_EQ(size * 2, std::round(size * 2));
  EXPECT_NEAR(c.headerLayer()->bounds().width(), 150 * k, 1e-9);
  // A short line after a long one gets the full size back, so the shrinking starts from the full
  // size at each write. That size is rounded to half points too: 8.8 would become 9.
  c.write({"X", "12", "sleeps till Santa"}, false);
  EXPECT_DOUBLE_EQ(c.headerLayer()->fontSize(), std::round(11 * k * 2) / 2);
}

}  // namespace
}  // namespace bk
