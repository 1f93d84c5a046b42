/*
 * Checks how ornaments get onto the tree, move, come off and are saved as whole trees. Hanging
 * picks the place itself: first the fixed slots in a set order, then a computed grid once those
 * are full. Names are ornaments too, kept in the same list, so they count towards the limit for
 * the whole tree as well as their own. Shuffling replaces the list, and the daily version relies
 * on a stored day and the virtual clock to run once a day.
 */
#include "StoreTest.h"

namespace bk {
namespace {

using TreeTest = test::StoreTest;

// Gives the slot's number counted from 1, and 0 for an ornament that sits on none of the 27 slots.
int slotOf(const PlacedOrnament& o) {
  for (int i = 0; i < 27; ++i)
    if (AdventStore::hangSlots[i] == QPointF(o.x, o.y)) return i + 1;
  return 0;
}

TEST_F(TreeTest, HangingFillsTheSlotsInOrderThenTheGrid) {
  auto& s = load();
  std::vector<int> order;
  for (int i = 0; i < 27; ++i) {
    s.hang("o_bell");
    order.push_back(slotOf(s.ornaments().back()));
  }
  // The order jumps about instead of following the numbers: the first bell takes slot 1, the
  // second slot 17. Changing it changes where new ornaments appear.
  EXPECT_EQ(order, (std::vector<int>{1, 17, 2,  22, 13, 16, 23, 24, 12, 19, 25, 6, 10, 9,
                                     8, 20, 15, 4,  11, 7,  18, 27, 26, 5,  21, 3, 14}));
  s.hang("o_bell");
  // The 28th finds no free slot and gets a place from the grid.
  EXPECT_EQ(slotOf(s.ornaments().back()), 0);
  EXPECT_NEAR(s.ornaments().back().x, 0.518, 0.001);
  EXPECT_NEAR(s.ornaments().back().y, 0.26, 0.001);
}

TEST_F(TreeTest, NameOrnamentsAreCutAndLimited) {
  auto& s = load();
  s.hangName("  Grandmothers  ");
  s.hangName("Christmas tree");
  s.hangName("   ");
  ASSERT_EQ(s.nameOrnaments().size(), 2u);
  // Spaces are trimmed before the cut to ten characters, so "Grandmothers" loses two letters and
  // "Christmas tree" keeps the space at its end.
  EXPECT_EQ(*s.nameOrnaments()[0].name, "Grandmothe");
  EXPECT_EQ(*s.nameOrnaments()[1].name, "Christmas ");
  EXPECT_EQ(s.nameOrnaments()[0].art, "o_keepsake");
  for (const char* n : {"Nan", "Pop", "Ann", "Bo", "Cy"}) s.hangName(n);
  // Two names and five more would be seven; the last, Cy, is refused.
  EXPECT_EQ(s.nameOrnaments().size(), 6u);
  for (int i = 0; i < 60; ++i) s.hang("o_red");
  // The limit of 50 includes the six names, so only 44 of the 60 fit.
  EXPECT_EQ(s.ornaments().size(), 50u);
}

TEST_F(TreeTest, SixNamesHangClearOfOneAnother) {
  auto& s = load();
  // The bells take the first twelve slots, so the names must find room among what is left.
  for (int i = 0; i < 12; ++i) s.hang("o_bell");
  for (const char* n : {"Mia", "Oskar", "Grandma", "Konstantin", "Jo", "Benjamin"}) s.hangName(n);
  const Ornaments names = s.nameOrnaments();
  ASSERT_EQ(names.size(), 6u);
  // Looks at each pair once, 15 in all. Distance in one direction is enough: 0.22 across or 0.15
  // down.
  for (size_t i = 0; i < names.size(); ++i)
    for (size_t j = i + 1; j < names.size(); ++j)
      EXPECT_TRUE(std::abs(names[i].x - names[j].x) >= 0.22 || std::abs(names[i].y - names[j].y) >= 0.15)
          << names[i].name->toStdString() << " over " << names[j].name->toStdString();
}

TEST_F(TreeTest, TakingDownMovingAndRemoving) {
  auto& s = load();
  s.hang("o_bell");
  s.hang("o_bell");
  const QUuid later = s.ornaments()[1].id;
  s.takeDown("o_bell");
  EXPECT_EQ(s.count("o_bell"), 1);
  // Of two equal ornaments, the one hung last comes off.
  EXPECT_NE(s.ornaments()[0].id, later);
  const QUuid id = s.ornaments()[0].id;
  const int& changes = countChanges();
  s.moveOrnament(id, 1.2, -0.3);
  EXPECT_EQ(changes, 1);  // a drop is one change, saved once
  // Both coordinates are held between 0.05 and 0.95, so 1.2 and -0.3 end at the two limits.
  EXPECT_EQ(QPointF(s.ornaments()[0].x, s.ornaments()[0].y), QPointF(0.95, 0.05));
  s.moveOrnament(id, std::nan(""), 0.5);  // refused: it could not be saved
  EXPECT_EQ(s.ornaments()[0].x, 0.95);
  s.removeOrnament(id);
  EXPECT_TRUE(s.ornaments().empty());
}

TEST_F(TreeTest, SavedTreesAreNamedAndLimited) {
  auto& s = load();
  // A tree without ornaments cannot be saved.
  EXPECT_FALSE(s.canSaveTree());
  s.hang("o_red");
  s.saveTree();
  s.saveTree();
  // Leaves one tree, so the next save is named Tree 2. That one is then renamed to Tree 3, and
  // with two trees the next number is 3, which is taken, so Tree 4 follows.
  s.savedTrees.edit([](SavedTrees& t) { t.erase(t.begin() + 1); });
  s.saveTree();
  s.savedTrees.edit([](SavedTrees& t) { t[1].name = "Tree 3"; });
  s.saveTree();
  EXPECT_EQ(s.savedTrees().back().name, "Tree 4");
  s.saveTree();
  s.saveTree();
  EXPECT_EQ(s.savedTrees().size(), 5u);

  Ornaments sixty;
  for (int i = 0; i < 60; ++i) sixty.push_back(PlacedOrnament{QUuid::createUuid(), "o_red", 0.5, 0.5, true, {}});
  // Written straight into the saved tree, past the limit that hanging applies; using the tree has
  // to cut it to 50.
  s.savedTrees.edit([&](SavedTrees& t) { t[0].ornaments = sixty; });
  s.useTree(s.savedTrees()[0].id);
  EXPECT_EQ(s.ornaments().size(), 50u);
}

TEST_F(TreeTest, ShuffleFillsEverySlotAndRunsOnceADay) {
  // Must come before load(), as the opened days are read when the store is built.
  defaults->set("opened", DefaultsArray{1, 2, 6});
  auto& s = load();
  // Not one of the kinds the shuffle hangs, so it shows that the old tree is cleared.
  s.hang("o_keepsake_not_from_box");
  s.shuffleTree();
  ASSERT_EQ(s.ornaments().size(), 27u);
  std::map<QString, int> counts;
  for (const auto& o : s.ornaments()) ++counts[o.art];
  // 27 slots shared evenly among three kinds give nine of each.
  EXPECT_EQ(counts, (std::map<QString, int>{{"o_red", 9}, {"o_gingerman", 9}, {"o_mint", 9}}));

  s.dailyShuffle.set(true);
  const auto before = s.ornaments();
  s.shuffleIfNewDay();
  EXPECT_EQ(s.ornaments(), before);  // turned on today: the first rehang is tomorrow
  // One day in seconds, enough to make the stored day differ from today.
  RunLoop::advance(86400);
  s.shuffleIfNewDay();
  const auto tomorrow = s.ornaments();
  EXPECT_NE(tomorrow, before);
  // The first call stamped the new day, so this one leaves the tree alone.
  s.shuffleIfNewDay();
  EXPECT_EQ(s.ornaments(), tomorrow);
}

}  // namespace
}  // namespace bk
