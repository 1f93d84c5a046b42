/*
 * Checks the rules of the gift list as plain functions on a vector of items, with no store or
 * page. A person has no record of their own: people are groups of items sharing a personID, so
 * someone without gifts is held by one item with an empty idea. Most cases follow from that, such
 * as the first gift filling that item, the last removal taking the person too, and tidying.
 * Trimming, length cuts and the limit of 100 items are checked along the way.
 */
#include <gtest/gtest.h>

#include "gifts/GiftList.h"

namespace bk::gifts {
namespace {

GiftItem item(const QString& person, const QString& idea, GiftStatus status, const QUuid& personID) {
  return {QUuid::createUuid(), person, idea, status, personID};
}

TEST(GiftList, PeopleGroupInOrderOfFirstItem) {
  const QUuid ann = QUuid::createUuid(), ben = QUuid::createUuid();
  const List list{item("Ann", "Scarf", GiftStatus::bought, ann), item("Ben", "Book", GiftStatus::idea, ben),
                  item("Ann", "Tea", GiftStatus::wrapped, ann)};
  // Groups are made by personID and ordered by each person's first item, so Ann comes first with
  // both gifts although Ben's item lies between them.
  const auto all = people(list);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].id, ann);
  ASSERT_EQ(all[0].gifts.size(), 2u);
  EXPECT_EQ(all[0].gifts[1].idea, "Tea");
  EXPECT_EQ(all[1].id, ben);
}

TEST(GiftList, ProgressCountsWrittenIdeasAndSpacesAreWrittenButNotReal) {
  const QUuid p = QUuid::createUuid();
  List list{item("A", "a", GiftStatus::wrapped, p), item("A", "b", GiftStatus::wrapped, p),
            item("A", "c", GiftStatus::bought, p),  item("A", "d", GiftStatus::idea, p),
            item("A", "   ", GiftStatus::idea, p),  item("B", "", GiftStatus::idea, QUuid::createUuid())};
  // Three counts differ here. Five ideas are not empty, the one of three spaces included, and two
  // of them are wrapped, giving "2 of 5". Only four are real, because blanks alone do not count
  // there. B's empty idea is in neither.
  EXPECT_EQ(progress(list), "2 of 5 wrapped");
  EXPECT_EQ(count(list, GiftStatus::bought), 1);
  EXPECT_EQ(real(list).size(), 4u);
  EXPECT_EQ(progress({}), "");
  // A line break is not trimmed: it makes a real idea.
  list.push_back(item("A", "\n", GiftStatus::idea, p));
  EXPECT_EQ(real(list).size(), 5u);
}

TEST(GiftList, AddingPeopleTrimsCapitalisesCutsAndRefusesDuplicates) {
  EXPECT_EQ(giftName("  grandma  "), "Grandma");
  EXPECT_EQ(giftName("\tmy sister"), "My sister");
  // Names are cut to 24 characters: one capital and 23 more.
  EXPECT_EQ(giftName(QString(30, 'x')), "X" + QString(23, 'x'));
  EXPECT_EQ(giftName("   "), "");

  List list;
  EXPECT_TRUE(addPerson(list, "  grandma  "));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_TRUE(nameOnly(list[0]));
  EXPECT_EQ(summary(list, list[0].personID), "No gifts yet");
  // The comparison ignores case. True means that the text has been dealt with, not that an item
  // was added.
  EXPECT_TRUE(addPerson(list, "GRANDMA"));  // done, nothing added: the field clears
  EXPECT_EQ(list.size(), 1u);
  EXPECT_FALSE(addPerson(list, "  "));  // kept in the field
}

TEST(GiftList, FirstGiftFillsTheNameOnlyItemAndItsRemovalTakesThePerson) {
  List list;
  addPerson(list, "grandma");
  const QUuid g = list[0].personID;
  EXPECT_FALSE(addGift(list, g, " \t "));
  // The spaces are trimmed before the cut, so all 60 characters kept are from the idea itself.
  EXPECT_TRUE(addGift(list, g, "  " + QString(70, 'k')));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].idea.size(), 60);
  addGift(list, g, "Socks");
  ASSERT_EQ(list.size(), 2u);
  // A further gift is a new item and takes over the person's name from those already there.
  EXPECT_EQ(list[1].person, "Grandma");
  EXPECT_EQ(giftsOf(list, g).size(), 2u);
  setStatus(list, list[1].id, GiftStatus::wrapped);
  EXPECT_EQ(summary(list, g), "1 of 2 wrapped");

  // Erasing an idea still an idea makes the item name-only again; the next gift fills it.
  setIdea(list, list[0].id, "");
  EXPECT_EQ(giftsOf(list, g).size(), 1u);
  addGift(list, g, "Tea");
  EXPECT_EQ(list[0].idea, "Tea");

  removeGift(list, list[1].id);
  // Removing the last gift does not leave a name-only item behind, so the person goes with it.
  removeGift(list, list[0].id);
  EXPECT_TRUE(people(list).empty());
}

TEST(GiftList, RenamingCutsOnlyAndTidyingDropsNamelessPeopleWithoutGifts) {
  List list;
  addPerson(list, "ann");
  addPerson(list, "ben");
  const QUuid ann = list[0].personID, ben = list[1].personID;
  addGift(list, ben, "Kite");
  setStatus(list, list[1].id, GiftStatus::bought);
  rename(list, ann, " " + QString(30, 'a'));
  // Unlike giftName(), renaming neither trims nor capitalises: the leading space stays and counts
  // towards the 24 characters.
  EXPECT_EQ(nameOf(list, ann), " " + QString(23, 'a'));
  rename(list, ann, "");
  rename(list, ben, "");
  setIdea(list, list[1].id, "");  // a bought gift with its idea erased stays a gift line
  // The two totals treat an erased idea differently. The person's summary still counts the bought
  // line, while the list's progress counts only ideas with text and so is empty.
  EXPECT_EQ(summary(list, ben), "0 of 1 wrapped");
  EXPECT_EQ(progress(list), "");
  // Both people are nameless now. Ann has only an empty idea and goes; Ben's bought line counts as
  // a gift and keeps him.
  tidy(list);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].personID, ben);
  removePerson(list, ben);
  EXPECT_TRUE(list.empty());
}

TEST(GiftList, TheListStopsAtOneHundredItems) {
  List list;
  addPerson(list, "ann");
  const QUuid ann = list[0].personID;
  // This fills Ann's own item, so the list still has one entry when the loop starts. The loop ends
  // only because each further call adds an item.
  addGift(list, ann, "first");
  while (list.size() < 99) addGift(list, ann, "more");
  EXPECT_TRUE(addGift(list, ann, "the hundredth"));
  EXPECT_EQ(list.size(), 100u);
  addGift(list, ann, "one more");
  EXPECT_EQ(list.size(), 100u);
  EXPECT_FALSE(addPerson(list, "ben"));
  EXPECT_EQ(list.size(), 100u);
}

}  // namespace
}  // namespace bk::gifts
