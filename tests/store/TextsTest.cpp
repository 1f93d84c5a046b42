/*
 * Checks the wording the store builds from names and dates, and then how it keeps several wreaths.
 * The text functions take the moment as an argument, so most tests pass a local time and leave the
 * virtual clock alone. The first wreath lives in properties of its own and the others in a list of
 * extra slots, so wreath n is entry n - 1 of that list. Functions that take a wreath's index hide
 * this split, and removing a wreath moves values across it.
 */
#include "StoreTest.h"
#include "platform/Notifications.h"

namespace bk {
namespace {

using TextsTest = test::StoreTest;

// Takes only the date and time parts from the parsed text and reads them in the clock's zone, so
// results do not depend on the zone of the machine running the tests. Date counts seconds, hence
// the division.
Date at(const char* local) {
  const QDateTime t = QDateTime::fromString(local, Qt::ISODate);
  return Date{QDateTime(t.date(), t.time(), Clock::zone()).toMSecsSinceEpoch() / 1000.0};
}

TEST_F(TextsTest, Households) {
  EXPECT_EQ(AdventStore::household("Fox"), "The Foxes");
  EXPECT_EQ(AdventStore::household("Smith"), "The Smiths");
  // Names ending in s, x or ch take "es", the others "s".
  EXPECT_EQ(AdventStore::household("Jones"), "The Joneses");
  EXPECT_EQ(AdventStore::household("Lynch"), "The Lynches");
  // A name of spaces gives no text at all, not a bare "The".
  EXPECT_EQ(AdventStore::household("  "), "");
}

TEST_F(TextsTest, CountdownAroundChristmasAndInJune) {
  auto& s = load();
  using Page = AdventStore::CountdownPage;
  EXPECT_EQ(s.countdownSleeps(at("2025-12-24T10:00:00")), 1);
  // On the day itself there is no number, which is not the same as 0.
  EXPECT_FALSE(s.countdownSleeps(at("2025-12-25T10:00:00")));
  EXPECT_EQ(s.countdownSleeps(at("2025-12-01T10:00:00")), 24);
  EXPECT_EQ(s.countdownPageToday(at("2025-12-24T10:00:00")), (Page{"1", "sleep till Santa!"}));
  // There are 198 nights from 10 June to 25 December; the page stops at 99.
  EXPECT_EQ(s.countdownPageToday(at("2025-06-10T10:00:00")), (Page{"99", "sleeps till Santa"}));
  // After Christmas the page stays on 25 and does not start on the next year.
  EXPECT_EQ(s.countdownPageToday(at("2025-12-27T10:00:00")), (Page{"25", "Merry Christmas!"}));
  s.countdownTarget.set(CountdownTarget::eve);
  EXPECT_EQ(s.countdownPageToday(at("2025-12-24T10:00:00")), (Page{"24", "Christmas Eve!"}));
  // Christmas Day keeps its own page even when the target is the Eve.
  EXPECT_EQ(s.countdownPageToday(at("2025-12-25T10:00:00")), (Page{"25", "Merry Christmas!"}));
  s.countdownWords.set(CountdownWords::days);
  EXPECT_EQ(s.countdownPhrase(1), "day till Christmas Eve!");
  // Only 1 takes the singular and the exclamation mark; 0 reads as a plural.
  EXPECT_EQ(s.countdownPhrase(0), "days till Christmas Eve");
}

TEST_F(TextsTest, GreetingByHour) {
  auto& s = load();
  // The morning starts at 05:00 exactly, so a minute earlier still belongs to the evening.
  EXPECT_EQ(s.greeting(at("2025-12-01T04:59:00")), "Good evening");
  EXPECT_EQ(s.greeting(at("2025-12-01T05:00:00")), "Good morning");
  EXPECT_EQ(s.greeting(at("2025-12-01T12:00:00")), "Good afternoon");
  s.yourName.set("  Robin ");
  EXPECT_EQ(s.greeting(at("2025-12-01T17:00:00")), "Good evening, Robin");
  // A name of spaces counts as none, so no comma is left hanging.
  s.yourName.set("   ");
  EXPECT_EQ(s.greeting(at("2025-12-01T17:00:00")), "Good evening");
  RunLoop::advance(27 * 86400);  // 28 December
  // At nine this would be "Good morning", but the Christmas greeting comes before the hour.
  EXPECT_EQ(s.greeting(at("2025-12-28T09:00:00")), "Merry Christmas");
}

TEST_F(TextsTest, SetNamesCutsInCharactersAndNamesTheHouse) {
  auto& s = load();
  s.setNames(" Lee ", " Lee ", true);
  EXPECT_EQ(s.yourName(), "Lee");
  EXPECT_EQ(s.houseName(), "The Lees");
  s.houseName.set("Home");
  s.setNames("Al", "Johnson", true);
  // Here the house gets the bare last name and not "The Johnsons", so callers cannot count on the
  // household form.
  EXPECT_EQ(s.houseName(), "Johnson");
  s.setNames("Al", "Smith", true);
  // The house was no longer "Home", so it is not named again.
  EXPECT_EQ(s.houseName(), "Johnson");  // chosen names stay
  // 26 flags of two code points each: cut to 24 whole characters.
  QString flags;
  for (int i = 0; i < 26; ++i) flags += QString::fromUtf8("\U0001F1EC\U0001F1E7");
  s.setNames(flags, " x ", false);
  // Each flag takes four UTF-16 units, and QString counts units: 24 flags are 96. Cutting by units
  // would keep far fewer flags and could split one.
  EXPECT_EQ(s.yourName().size(), 24 * 4);
  // The last name is kept as typed, spaces included.
  EXPECT_EQ(s.lastName(), " x ");
}

// The sources are filled from weakest to strongest, each taking over from the one before: own
// name, household, names hung on the tree, and finally the chosen morning name.
TEST_F(TextsTest, MorningNames) {
  auto& s = load();
  EXPECT_TRUE(s.morningNames().isEmpty());
  s.yourName.set("Robin");
  EXPECT_EQ(s.morningNames(), QStringList{"Robin"});
  s.lastName.set("Fox");
  EXPECT_EQ(s.morningNames(), QStringList{"The Foxes"});
  s.hangName("Nan");
  // The same name hung twice is listed once.
  s.hangName("Nan");
  EXPECT_EQ(s.morningNames(), QStringList{"Nan"});
  s.morningName.set("Everyone");
  EXPECT_EQ(s.morningNames(), QStringList{"Everyone"});
}

using WreathTest = test::StoreTest;

TEST_F(WreathTest, SlotsReadTemplatesAndGrowWhenChanged) {
  auto& s = load();
  // Nothing has been stored for this wreath yet, so the answer comes from its template.
  EXPECT_EQ(s.wreathTrimsOf(1), (TrimSet{WreathTrim::berries, WreathTrim::pinecones}));
  EXPECT_EQ(s.wreathTrimsOf(2), TrimSet{WreathTrim::goldLeaf});
  EXPECT_FALSE(s.wreathLookOf(2));
  // Changing wreath 3 creates the slots for 1 and 2 as well, filled from their templates, because
  // the list can have no gaps.
  s.setWreathBow(BowColor::blue, 3);
  ASSERT_EQ(s.extraWreaths().size(), 3u);
  EXPECT_EQ(s.extraWreaths()[0], AdventStore::freshWreaths[0]);
  EXPECT_EQ(s.extraWreaths()[2].bow, "blue");
  s.wear(WreathLook::festive, 1);
  EXPECT_EQ(s.wreathLookOf(1), WreathLook::festive);
  s.setWreathTrim(WreathTrim::goldLeaf, true, 1);
  // One changed trim is enough for the wreath to match no look.
  EXPECT_FALSE(s.wreathLookOf(1));
  s.setWreathBow(std::nullopt, 0);
  // Taking the bow off keeps its colour, yet the wreath no longer counts as wearing a look.
  EXPECT_EQ(s.wreathBow(), BowColor::red);
  EXPECT_FALSE(s.wreathLookOf(0));
}

TEST_F(WreathTest, RemovingAWreathShiftsTheOthersDown) {
  auto& s = load();
  s.wreathCount.set(4);
  // Wreath 1 goes to a window and wreath 2 to the desktop, so each can be recognised after the
  // shift.
  s.setWreathWindow("Mail", 40, 1);
  s.setWreathDesktop({300, 200}, 2);
  s.editingWreath.set(3);
  int moved = 0;
  auto watch = Notifications::observe("BrambleknotWreathsMoved", [&] { ++moved; });
  s.removeWreath(0);
  EXPECT_EQ(s.wreathCount(), 3);
  // Old wreath 1 is now first, so its slot has been copied into the first wreath's own properties.
  // Old 2 and 3 become entries 0 and 1 of the list.
  EXPECT_EQ(s.wreathOwner(), "Mail");
  EXPECT_EQ(s.wreathOffset(), 40);
  EXPECT_EQ(s.wreathTrims(), (TrimSet{WreathTrim::berries, WreathTrim::pinecones}));
  ASSERT_EQ(s.extraWreaths().size(), 2u);
  EXPECT_EQ(s.extraWreaths()[0].hookX, 300);
  EXPECT_EQ(s.extraWreaths()[1].size, "medium");
  // In numbers: 3 becomes 2 under the new count of three, then 1.
  EXPECT_EQ(s.editingWreath(), 1);  // pulled below the count, then shifted with the others
  EXPECT_EQ(moved, 1);
  EXPECT_EQ(defaults->number("wreathOffset"), 40);
  // Valid indexes are now 0 to 2. The last remaining wreath cannot be removed either, and neither
  // refusal sends the notification.
  s.removeWreath(3);  // not below the count
  s.wreathCount.set(1);
  s.removeWreath(0);
  EXPECT_EQ(moved, 1);
}

TEST_F(WreathTest, ResizingTheFirstWreathKeepsTheOthersSize) {
  auto& s = load();
  s.wreathCount.set(3);
  s.setWreathSize(WreathSize::large, 0);
  EXPECT_EQ(s.wreathSizeOf(0), WreathSize::large);
  // The first wreath's size is its own; the others must not follow it.
  EXPECT_EQ(s.wreathSizeOf(1), WreathSize::medium);
  EXPECT_EQ(s.wreathSizeOf(2), WreathSize::medium);
}

}  // namespace
}  // namespace bk
