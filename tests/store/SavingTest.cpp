/*
 * Checks what happens when a store property is assigned: listeners are told, the value changes in
 * memory and its key is written to the defaults. Tests load a store, assign through set or edit,
 * and then read the key straight from the defaults to see its stored form. Some assignments have a
 * follow-on effect, such as moving the edited wreath or stamping the shuffle day. Writing to disk
 * is a later step, gathered up by the run loop.
 */
#include "StoreTest.h"

namespace bk {
namespace {

using SavingTest = test::StoreTest;

TEST_F(SavingTest, AssigningTheSameValueAnnouncesOnceAndRewritesTheKey) {
  load();
  // With the key gone, the test can tell a real rewrite from an assignment skipped because the
  // value is equal.
  defaults->remove("treeStar");
  int& changes = countChanges();
  bool seenOld = true;
  // Reads the property from inside the announcement: during the change to true it must still be
  // false.
  auto peek = store->objectWillChange.connect([&] { seenOld = !store->treeStar(); });
  store->treeStar.set(false);
  EXPECT_EQ(changes, 1);
  ASSERT_TRUE(defaults->has("treeStar"));
  EXPECT_EQ(*defaults->object("treeStar"), DefaultsValue(false));
  store->treeStar.set(true);
  EXPECT_TRUE(seenOld);  // listeners run before the value is stored
  EXPECT_EQ(changes, 2);
}

TEST_F(SavingTest, EachKindIsWrittenInItsForm) {
  load();
  store->opened.set({});
  // An empty set is stored as an empty array; the key is not removed as it is for an empty
  // optional.
  EXPECT_EQ(*defaults->object("opened"), DefaultsValue(DefaultsArray{}));
  store->opened.edit([](DaySet& s) { s.insert(Day::cursor); });
  // Days are stored by number, and cursor is 3.
  EXPECT_EQ(*defaults->object("opened"), DefaultsValue(DefaultsArray{3}));
  store->focusEnd.set(Date{100});
  EXPECT_EQ(defaults->date("focusEnd"), Date{100});
  store->focusEnd.set(std::nullopt);
  EXPECT_FALSE(defaults->has("focusEnd"));
  const QUuid id = QUuid::createUuid();
  store->setupInUse.set(id);
  EXPECT_EQ(QString::fromStdString(*defaults->string("setupInUse")), id.toString(QUuid::WithoutBraces).toUpper());
  store->setupInUse.set(std::nullopt);
  EXPECT_FALSE(defaults->has("setupInUse"));
  store->blanketPattern.set(BlanketPattern::officeParty);
  // The stored text need not match the enumerator's name, so renaming officeParty must not change
  // this text.
  EXPECT_EQ(defaults->string("blanketPattern"), "uglyparty");
  store->wreathCount.set(9);  // saved as assigned; only loading clamps
  EXPECT_EQ(*defaults->object("wreathCount"), DefaultsValue(9));
  store->lightsBulbScale.set(2.0);
  EXPECT_EQ(*defaults->object("lightsBulbScale"), DefaultsValue(2.0));
  store->wrapChosen.set({"Mail", "Notes"});
  EXPECT_EQ(defaults->stringArray("wrapChosen"), (std::vector<std::string>{"Mail", "Notes"}));
  store->wreathTrims.set({WreathTrim::goldLeaf, WreathTrim::pinecones});
  EXPECT_EQ(defaults->stringArray("wreathTrims"), (std::vector<std::string>{"goldLeaf", "pinecones"}));
  store->editingDay.set(Day::wreath);  // passing state is never saved
  EXPECT_FALSE(defaults->has("editingDay"));
}

TEST_F(SavingTest, LoweringTheWreathCountPullsTheEditedWreathBack) {
  load();
  store->wreathCount.set(3);
  // Wreaths count from 0, so 2 is the last of three.
  store->editingWreath.set(2);
  int& changes = countChanges();
  store->wreathCount.set(2);
  // Two wreaths leave indexes 0 and 1, so 2 becomes 1. The count and the index announce
  // separately, hence two changes.
  EXPECT_EQ(store->editingWreath(), 1);
  EXPECT_EQ(changes, 2);
  store->editingWreath.set(0);
  // The name refers to the fixture's counter, so this restarts the count without a new
  // subscription.
  changes = 0;
  store->wreathCount.set(1);
  EXPECT_EQ(store->editingWreath(), 0);
  EXPECT_EQ(changes, 1);
}

TEST_F(SavingTest, DailyShuffleOnStampsToday) {
  load();
  store->dailyShuffle.set(true);
  EXPECT_TRUE(defaults->boolean("dailyShuffle"));
  // The day is not padded with a zero. The stamp marks today as done, so turning the option on
  // does not rehang the tree at once.
  EXPECT_EQ(defaults->string("lastShuffleDay"), "2025-12-1");
  EXPECT_EQ(store->lastShuffleDay(), "2025-12-1");
  // Removed so that a stamp made by turning the option off would show.
  defaults->remove("lastShuffleDay");
  store->dailyShuffle.set(false);
  EXPECT_FALSE(defaults->has("lastShuffleDay"));
}

TEST_F(SavingTest, ANumberThatIsNotFiniteIsNotSavedAndSaysSo) {
  load();
  store->ornaments.set({PlacedOrnament{QUuid::createUuid(), "o_red", 0.5, 0.2, true, std::nullopt}});
  const auto saved = defaults->data("ornaments");
  // One bad coordinate stops the whole list from being written, and the last good bytes stay in
  // place.
  store->ornaments.edit([](Ornaments& o) { o[0].x = std::nan(""); });
  EXPECT_EQ(defaults->data("ornaments"), saved);
  EXPECT_TRUE(std::isnan(store->ornaments()[0].x));  // the new value stays in memory
  store->snowmanScale.set(INFINITY);
  // This key had never been written, so there is no earlier value to keep.
  EXPECT_FALSE(defaults->has("snowmanScale"));
  // One log line for each of the two refused writes.
  EXPECT_EQ(logLines.size(), 2u);
}

TEST_F(SavingTest, CardPhotosArePickedOrTheFirstFour) {
  load();
  Photos six;
  for (int i = 0; i < 6; ++i) six.push_back(PhotoItem{QUuid::createUuid(), QString::number(i), PhotoShape::square});
  store->photos.set(six);
  EXPECT_EQ(store->cardPhotos(), Photos(six.begin(), six.begin() + 4));
  store->cardPhotosPicked.set(true);
  // The picks are one known id, one without a photo, and the known one again. The unknown id is
  // dropped, while the repeat is kept.
  store->cardPhotoIDs.set({json::uuidText(six[5].id), json::uuidText(QUuid::createUuid()), json::uuidText(six[5].id)});
  EXPECT_EQ(store->cardPhotos(), (Photos{six[5], six[5]}));
}

TEST_F(SavingTest, OneDiskWritePerRunLoopTurn) {
  load();
  // Writes left over from loading are finished first, so that they do not count against the loop
  // below.
  RunLoop::drain();
  const int before = defaults->writeCount();
  for (int i = 0; i < 100; ++i) store->focusMinutes.set(i);
  RunLoop::drain();
  // A hundred assignments in one turn share a single write.
  EXPECT_EQ(defaults->writeCount(), before + 1);
}

}  // namespace
}  // namespace bk
