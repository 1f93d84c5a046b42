/*
 * Drives the tree page, the lights page and the star page through their labels and ids, and checks
 * both what the page shows and what the store then holds. A test usually puts the store in a
 * state, opens a page built on it, lets it settle, clicks, and reads the store back. Changes made
 * straight in the store reach the page only after it is rebuilt, so tests settle before looking at
 * it again. Undo offers run on a six-second clock, which makes the amounts of time passed part of
 * what is tested.
 */
#include <gtest/gtest.h>

#include "PageFixture.h"
#include "components/Palette.h"
#include "tree/TreeLightsPage.h"
#include "tree/TreePage.h"
#include "tree/TreeTopPage.h"

namespace bk {
namespace {

using treepage::Offers;
using treepage::Place;
using treepage::Undo;

// Leaves opening the page to the tests, because many need doors, ornaments or hidden days in the
// store first. The fixtures for the lights and star pages build on it and open their own page in
// SetUp.
class TreePagesTest : public test::PageTest {
 protected:
  // The flag is captured by value, so the builder stays valid after this call has returned.
  void treePage(bool opensOrnaments = false) {
    open([opensOrnaments] { return TreePage(ui::Color::white(), opensOrnaments); });
  }
  // Returns a copy of everything on the tree, not just the ornaments named here, so a test can
  // compare it with the store after later changes.
  Ornaments hangSome(std::initializer_list<const char*> arts) {
    for (const char* a : arts) store->hang(QString::fromLatin1(a));
    return store->ornaments();
  }
  // Searches the node with this id and everything below it, with its own stack instead of
  // recursion. The last child is visited first, so the id should enclose a single field. The
  // result is null when there is none. The node belongs to the page, so look it up again after a
  // rebuild instead of keeping the pointer.
  ui::TextFieldNode* field(const QString& id) {
    std::vector<ui::Node*> stack{node(id)};
    while (!stack.empty()) {
      ui::Node* n = stack.back();
      stack.pop_back();
      // Also covers an id that is not on the page, where the stack starts with a null.
      if (!n) continue;
      if (auto* f = dynamic_cast<ui::TextFieldNode*>(n)) return f;
      for (auto& c : n->children) stack.push_back(c.get());
    }
    return nullptr;
  }
};

TEST_F(TreePagesTest, WithDoorOneClosedThePageIsTheHeaderAndItsLine) {
  store->opened.set({});
  // Asking for the Ornaments tab makes this the harder case: the request must not bring up the box
  // while the door is closed.
  treePage(true);
  EXPECT_TRUE(shows("closed"));
  EXPECT_FALSE(shows("tabs"));
  EXPECT_FALSE(shows("look"));
  EXPECT_FALSE(shows("box"));
}

TEST_F(TreePagesTest, TheOrnamentStackOpensTheOrnamentsTabAndTheDoorTheTreeTab) {
  store->opened.set({Day::tree});
  treePage(false);
  EXPECT_TRUE(shows("look"));
  EXPECT_FALSE(shows("box"));
  clickLabel("Ornaments");
  EXPECT_TRUE(shows("box"));

  open([] { return ui::Empty(); });  // leaving the page: the next one is new
  // The click above had already chosen Ornaments, so without the empty page in between this could
  // pass whatever the flag did.
  treePage(true);
  settle();
  EXPECT_TRUE(shows("box"));
  EXPECT_FALSE(shows("look"));
}

// The list goes by opened doors alone: the last case hides both decorations and still expects
// their rows. Opening the lights brings two rows, one for the lights and one for the ribbon.
TEST_F(TreePagesTest, AlsoOnYourTreeListsWhatIsOpenedShownOrNot) {
  struct Case {
    DaySet opened, hidden;
    bool lights, star;
  } cases[] = {
      {{Day::tree}, {}, false, false},
      {{Day::tree, Day::treeTop}, {}, false, true},
      {{Day::tree, Day::treeLights}, {}, true, false},
      {{Day::tree, Day::treeLights, Day::treeTop}, {Day::treeLights, Day::treeTop}, true, true},
  };
  for (const Case& c : cases) {
    store->opened.set(c.opened);
    store->hidden.set(c.hidden);
    treePage();
    // With neither door opened the whole section goes, not just its rows.
    EXPECT_EQ(shows("also"), c.lights || c.star);
    EXPECT_EQ(hasLabel("Lights"), c.lights);
    EXPECT_EQ(hasLabel("Ribbon around the tree"), c.lights);
    EXPECT_EQ(hasLabel("Star and name ornaments"), c.star);
  }
  clickLabel("Star and name ornaments");
  clickLabel("Lights");
  // This is the fixture's record of the doors the page asked to open, in click order, and not the
  // store's set of opened days.
  EXPECT_EQ(opened, (std::vector<int>{Day::treeTop, Day::treeLights}));
}

// Labels and stored cases differ in places: Slate is stored as charcoal, and None as plain. There
// is no settling before the store is read, because a click has to write straight away.
TEST_F(TreePagesTest, SizePotAndBowWriteTheStoreAtOnce) {
  store->opened.set({Day::tree});
  treePage();
  clickLabel("Large");
  clickLabel("Slate");
  clickLabel("None");
  EXPECT_EQ(store->treeSize(), TreeSize::large);
  EXPECT_EQ(store->potColour(), PotColour::charcoal);
  EXPECT_EQ(store->potRibbon(), PotRibbon::plain);
}

TEST_F(TreePagesTest, TakingAllDownLeavesAnUndoThatPutsEveryOrnamentBackInPlace) {
  store->opened.set({Day::tree, Day::cursor});
  const Ornaments before = hangSome({"o_red", "o_blue", "o_red"});
  treePage(true);
  settle();
  clickLabel("Take all down");
  EXPECT_TRUE(store->ornaments().empty());
  EXPECT_TRUE(shows("took-down"));
  EXPECT_FALSE(shows("actions"));
  clickButtonIn("took-down");
  // Comparing the whole list also checks that the order is the old one, with both red ornaments
  // back.
  EXPECT_EQ(store->ornaments(), before);
  EXPECT_TRUE(shows("actions"));

  // Unanswered, the strip goes after six seconds and the buttons come back.
  clickLabel("Take all down");
  // 5.9 seconds is just inside the six, and 0.2 more goes past them. The further second gives the
  // strip time to leave.
  settle(5.9);
  EXPECT_TRUE(shows("took-down"));
  settle(0.2);
  settle(1);
  EXPECT_FALSE(shows("took-down"));
  EXPECT_TRUE(shows("actions"));
  // Running out of time only withdraws the offer; it must not restore anything.
  EXPECT_TRUE(store->ornaments().empty());
}

// Works on the offers without a page: the state holds a plain shared value and its rebuild does
// nothing. The first offer is made at 0 s and would end at 6, the second at 3 s and ends at 9. At
// 6.5 s the second must still be pending, and at 9.1 s it must be gone.
TEST_F(TreePagesTest, OnlyTheNewestOfferIsPendingAndAnOlderTimerLeavesItAlone) {
  auto value = std::make_shared<std::optional<Undo>>();
  auto rebuild = std::make_shared<std::function<void()>>([] {});
  const Offers offers(ui::State<std::optional<Undo>>(value, rebuild));
  int first = 0, second = 0;
  offers.offer(Place::tookDown(), "All ornaments taken down", [&] { ++first; });
  RunLoop::advance(3);
  const QUuid tree = QUuid::createUuid();
  offers.offer(Place::putOn(tree), "Tree 1 is on the tree", [&] { ++second; });
  RunLoop::advance(3.5);  // the first offer's timer has fired
  ASSERT_TRUE(offers.pending());
  EXPECT_TRUE(offers.pendingAt(Place::putOn(tree)));
  // A place includes the tree's id, so the strip cannot appear in another tree's row.
  EXPECT_FALSE(offers.pendingAt(Place::putOn(QUuid::createUuid())));
  RunLoop::advance(2.6);  // six seconds after the second offer
  EXPECT_FALSE(offers.pending());
  offers.takeBack();  // too late: nothing is restored
  // Neither undo ran: not the replaced one, nor the one that ran out.
  EXPECT_EQ(first + second, 0);

  offers.offer(Place::deleted(std::nullopt), "Tree 1 deleted", [&] { ++second; });
  EXPECT_TRUE(offers.pendingAt(Place::deleted(std::nullopt)));
  // A missing id is a place of its own and does not match any given tree.
  EXPECT_FALSE(offers.pendingAt(Place::deleted(tree)));
  offers.takeBack();
  // The first call used the offer up, so the second must find nothing; running an undo twice would
  // restore twice.
  offers.takeBack();
  EXPECT_EQ(second, 1);
}

TEST_F(TreePagesTest, TheBoxIsOneToFourRowsHighAndNamesTheNewestOrnamentFirst) {
  // Five cells make a row. A row is 72 high and each further one adds 76, so 6 ornaments need two
  // rows and 148. An empty box keeps one row, and 25 ornaments stop at four rows, 300.
  struct Case {
    int n;
    double height;
  } cases[] = {{0, 72}, {5, 72}, {6, 148}, {15, 224}, {16, 300}, {25, 300}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(treepage::boxHeight(c.n), c.height) << c.n;

  store->opened.set({Day::tree, Day::snow, Day::countdown});
  store->freshOrnament.set("o_mint");
  // In door order the mint ornament comes last; being the fresh one moves it to the front.
  EXPECT_EQ(treepage::boxOrnaments(*store), (QStringList{"o_mint", "o_red", "o_gingerman"}));
  store->freshOrnament.set("o_pearl");  // brought by no opened door: door order, no badge
  EXPECT_EQ(treepage::boxOrnaments(*store), (QStringList{"o_red", "o_gingerman", "o_mint"}));
  treePage(true);
  settle();
  EXPECT_FALSE(hasLabel("New ornament"));
  // The page stays open here, so the badge has to follow the store, and on one cell only.
  store->freshOrnament.set("o_gingerman");
  settle();
  EXPECT_EQ(countLabelled("New ornament"), 1);
}

TEST_F(TreePagesTest, BoxCellsHangAndTakeDownOneAtATimeUpToTheTreesLimit) {
  store->opened.set({Day::tree, Day::snow});
  treePage(true);
  settle();
  // The cells stand in box order: o_red first, then o_gingerman.
  clickLabel("Hang another on the tree", 1);
  clickLabel("Hang another on the tree", 1);
  EXPECT_EQ(store->count("o_gingerman"), 2);
  clickLabel("Take one off the tree", 1);
  EXPECT_EQ(store->count("o_gingerman"), 1);

  // Starts from what already hangs and fills up to exactly fifty, the tree's limit.
  Ornaments full = store->ornaments();
  while (full.size() < 50) full.push_back({QUuid::createUuid(), "o_red", 0.5, 0.5, true, std::nullopt});
  store->ornaments.set(full);
  settle();
  EXPECT_EQ(helpOf("Hang another on the tree"), "The tree is full. Take one off to hang another.");
  clickLabel("Hang another on the tree");
  EXPECT_EQ(store->ornaments().size(), 50u);
  // The store refuses by itself as well, so the limit does not depend on the page's disabled
  // button.
  store->hang("o_red");
  EXPECT_EQ(store->ornaments().size(), 50u);
}

TEST_F(TreePagesTest, ACellOpensAndClosesTheCloseUp) {
  store->opened.set({Day::tree, Day::snow});
  treePage(true);
  settle();
  clickLabel("Gingerbread man, a closer look");
  settle(1);
  EXPECT_TRUE(shows("close-up"));
  clickLabel("Red zigzag ornament, a closer look");  // another cell switches it
  settle(1);
  EXPECT_TRUE(shows("close-up"));
  clickLabel("Close the closer look");
  settle(1);
  EXPECT_FALSE(shows("close-up"));
}

TEST_F(TreePagesTest, SavedTreesExplainWhyNoneCanBeSaved) {
  store->opened.set({Day::tree});
  store->ornaments.set({});
  // The reason is text for the page; an empty string means that a tree can be saved.
  EXPECT_EQ(treepage::cantSave(*store), "Hang an ornament to save a tree.");
  store->hang("o_red");
  EXPECT_EQ(treepage::cantSave(*store), "");
  treePage(true);
  settle();
  EXPECT_FALSE(shows("saved-count"));
  clickLabel("Save the tree as it is now");
  ASSERT_EQ(store->savedTrees().size(), 1u);
  EXPECT_EQ(store->savedTrees()[0].name, "Tree 1");
  EXPECT_TRUE(shows("saved-count"));
  // Four more make five, the most that can be kept. The reason then stands where the save button
  // was.
  for (int i = 0; i < 4; ++i) store->saveTree();
  settle();
  EXPECT_EQ(treepage::cantSave(*store), "5 of 5 saved. Delete one to save another.");
  EXPECT_TRUE(shows("cant-save"));
  EXPECT_FALSE(hasLabel("Save the tree as it is now"));
}

// The strip has one id when the first tree was deleted and another when a later one was. Its
// position is compared with the middle tree, which stays in the list throughout; y grows downwards
// on the stage.
TEST_F(TreePagesTest, DeletingATreeLeavesItsStripWhereItStoodAndUndoPutsItBack) {
  store->opened.set({Day::tree});
  store->hang("o_red");
  for (int i = 0; i < 3; ++i) store->saveTree();
  const SavedTrees before = store->savedTrees();
  treePage(true);
  settle();

  clickLabel("Delete this saved tree", 0);
  EXPECT_EQ(store->savedTrees().size(), 2u);
  EXPECT_TRUE(shows("deleted-first"));
  EXPECT_LT(stage.absoluteFrame(node("deleted-first")).y, stage.absoluteFrame(node(before[1].id.toString())).y);
  clickButtonIn("deleted-first");
  // The tree has to return to its old position, as the lists are compared in order.
  EXPECT_EQ(store->savedTrees(), before);

  clickLabel("Delete this saved tree", 2);
  EXPECT_TRUE(shows("deleted"));
  EXPECT_GT(stage.absoluteFrame(node("deleted")).y, stage.absoluteFrame(node(before[1].id.toString())).y);
  // Five trees saved meanwhile: the deleted one cannot come back.
  store->saveTree();
  store->saveTree();
  store->saveTree();
  // Two trees were left and three were added, so the list is full at five. Undo is still on offer
  // but must not make a sixth or push one out.
  settle();
  clickButtonIn("deleted");
  EXPECT_EQ(store->savedTrees().size(), 5u);
  EXPECT_FALSE(std::any_of(store->savedTrees().begin(), store->savedTrees().end(),
                           [&](const SavedTree& t) { return t.id == before[2].id; }));
}

TEST_F(TreePagesTest, PuttingATreeOnShowsTheTreeAndUndoKeepsItShown) {
  store->opened.set({Day::tree, Day::snow});
  Ornaments many;
  // Sixty is more than a tree may hold, and hanging stops at fifty, so the saved tree is written
  // directly. Putting it on must keep only fifty.
  for (int i = 0; i < 60; ++i) many.push_back({QUuid::createUuid(), "o_gingerman", 0.5, 0.5, true, std::nullopt});
  store->savedTrees.set({SavedTree{QUuid::createUuid(), "Big", many}});
  const Ornaments before = hangSome({"o_red"});
  store->hidden.set({Day::tree});
  treePage(true);
  settle();
  clickLabel("Put it on");
  EXPECT_EQ(store->ornaments().size(), 50u);
  EXPECT_FALSE(store->hidden().count(Day::tree));
  EXPECT_TRUE(shows("put-on"));
  EXPECT_FALSE(hasLabel("Put it on"));  // the strip stands in the row's place
  clickButtonIn("put-on");
  EXPECT_EQ(store->ornaments(), before);
  // Undo gives back the ornaments but does not hide the tree again.
  EXPECT_FALSE(store->hidden().count(Day::tree));
}

TEST_F(TreePagesTest, RenamingWritesThroughAndAcceptsAnyName) {
  store->opened.set({Day::tree});
  store->hang("o_red");
  store->saveTree();
  store->saveTree();
  treePage(true);
  settle();
  // Rows are found by id, because names may repeat or be empty.
  const QUuid second = store->savedTrees()[1].id;
  auto* name = field(second.toString());
  ASSERT_TRUE(name);
  EXPECT_EQ(name->placeholder, "Name");
  // Each change of the text reaches the store without a submit. Both changes are made before the
  // page settles, while the field found above is still the one on the page.
  name->text.set("Tree 1");  // another tree's name is fine
  EXPECT_EQ(store->savedTrees()[1].name, "Tree 1");
  name->text.set("");
  settle();
  EXPECT_EQ(store->savedTrees()[1].name, "");
  // An empty name must not make the row vanish, or the tree could no longer be renamed or deleted.
  EXPECT_TRUE(shows(second.toString()));
  EXPECT_EQ(store->savedTrees()[0].name, "Tree 1");
}

// Opens the page before the test body runs, so its tests change settings under a page that is
// already showing.
class LightsPageTest : public TreePagesTest {
 protected:
  void SetUp() override {
    TreePagesTest::SetUp();
    store->opened.set({Day::tree, Day::treeLights});
    open([] { return TreeLightsPage(ui::Color::white()); });
  }
};

// A row that goes away must not take its setting with it: the speed survives Steady and the candy
// ribbon survives switching the ribbon off, so both are there when their rows return.
TEST_F(LightsPageTest, RowsComeAndGoWithTheSettingsTheyDependOn) {
  EXPECT_TRUE(shows("speed"));
  store->treeLightSpeed.set(TreeLightSpeed::fast);
  clickLabel("Steady");
  EXPECT_EQ(store->treeLightShine(), TreeLightShine::steady);
  EXPECT_FALSE(shows("speed"));
  clickLabel("Chase");
  EXPECT_TRUE(shows("speed"));
  EXPECT_EQ(store->treeLightSpeed(), TreeLightSpeed::fast);

  EXPECT_TRUE(shows("ribbon-colour"));
  store->treeRibbonColour.set(TreeRibbonColour::candy);
  store->treeRibbon.set(false);
  settle();
  EXPECT_FALSE(shows("ribbon-colour"));
  EXPECT_EQ(store->treeRibbonColour(), TreeRibbonColour::candy);

  EXPECT_FALSE(shows("tree-needed"));
  store->hidden.set({Day::tree});
  settle();
  EXPECT_TRUE(shows("tree-needed"));
}

TEST_F(LightsPageTest, EveryChoiceWritesItsSetting) {
  clickLabel("Red & green");
  clickLabel("Lots");
  clickLabel("Silver tinsel");
  clickLabel("Fade");
  clickLabel("Slow");
  EXPECT_EQ(store->treeLightColours(), TreeLightColours::festive);
  EXPECT_EQ(store->treeLightAmount(), TreeLightAmount::lots);
  EXPECT_EQ(store->treeRibbonColour(), TreeRibbonColour::tinsel);
  EXPECT_EQ(store->treeLightShine(), TreeLightShine::fade);
  EXPECT_EQ(store->treeLightSpeed(), TreeLightSpeed::slow);
  // Both patterns have four steps between full and a quarter, so a bulb dims but does not go out.
  // Chase jumps between the two levels, while fade steps down through 0.7 and 0.45.
  EXPECT_EQ(shinePattern(TreeLightShine::chase), (std::vector<double>{1, 1, 0.25, 0.25}));
  EXPECT_EQ(shinePattern(TreeLightShine::fade), (std::vector<double>{1, 0.7, 0.45, 0.25}));
}

class StarPageTest : public TreePagesTest {
 protected:
  void SetUp() override {
    TreePagesTest::SetUp();
    store->opened.set({Day::tree, Day::snow, Day::treeTop});  // snow stays up, so hiding these is not hiding everything
    open([] { return TreeTopPage(ui::Color::white()); });
  }
  // The assertion ends only this helper, not the calling test. Settling afterwards lets the page
  // react to the text, for instance by enabling its button.
  void type(const QString& text) {
    auto* f = field("name-field");
    ASSERT_TRUE(f);
    f->text.set(text);
    settle();
  }
};

// Tabs, no-break spaces and em spaces go from both ends, while line breaks and the spaces inside a
// name stay. QString's own trimmed() would remove the line breaks too.
TEST_F(StarPageTest, NamesAreTrimmedOfHorizontalSpaceOnly) {
  struct Case {
    QString in, out;
  } cases[] = {{"  Mia  ", "Mia"},
               {"\tJo\t", "Jo"},
               {QString::fromUtf8("\u00a0Ana Lu\u2003"), "Ana Lu"},
               {"\nMax\n", "\nMax\n"},
               {"   ", ""}};
  for (const Case& c : cases) EXPECT_EQ(trimmedName(c.in), c.out) << c.in.toStdString();
}

TEST_F(StarPageTest, HangingANameTrimsItEmptiesTheFieldAndBringsTheTreeBack) {
  store->hidden.set({Day::tree, Day::treeTop});
  settle();
  type("   ");
  // The button stays on the page for a blank name, so the click below meets a disabled button and
  // not a missing one.
  EXPECT_FALSE(node("hang") == nullptr);
  clickId("hang");  // disabled: nothing happens
  EXPECT_TRUE(store->nameOrnaments().empty());
  type("  Theodora  ");
  clickId("hang");
  ASSERT_EQ(store->nameOrnaments().size(), 1u);
  EXPECT_EQ(store->nameOrnaments()[0].name, "Theodora");
  // Hanging a name shows both the tree and its top again, since the ornament would be invisible
  // with either one hidden.
  EXPECT_TRUE(store->hidden().empty());
  EXPECT_EQ(field("name-field")->text.get(), "");
  // Hidden again, so that the next step shows Return bringing the tree back even without a name.
  store->hidden.set({Day::tree});
  type("   ");
  field("name-field")->submit();  // Return in an empty field: nothing hung, the tree back, the field empty
  settle();
  EXPECT_EQ(store->nameOrnaments().size(), 1u);
  EXPECT_TRUE(store->hidden().empty());

  type("Konstantinopel");  // 14 letters: the field keeps ten
  settle();
  EXPECT_EQ(field("name-field")->text.get(), "Konstantin");
}

TEST_F(StarPageTest, TheInputRowLeavesAtSixNamesOrFiftyOrnaments) {
  for (const char* n : {"A", "B", "C", "D", "E"}) store->hangName(n);
  settle();
  EXPECT_TRUE(shows("name-input"));
  store->hangName("F");
  settle();
  EXPECT_FALSE(shows("name-input"));
  // Takes down one of the six, and the row returns with five names left.
  clickLabel("Take this ornament down");
  EXPECT_TRUE(shows("name-input"));
  Ornaments full = store->ornaments();
  while (full.size() < 50) full.push_back({QUuid::createUuid(), "o_red", 0.5, 0.5, true, std::nullopt});
  // There are only five names now, so it is the total of fifty that removes the row.
  store->ornaments.set(full);
  settle();
  EXPECT_FALSE(shows("name-input"));
}

TEST_F(StarPageTest, PlacingTheStarBringsBackItsDoorsAndRemovingOnlyClearsIt) {
  store->hidden.set({Day::tree, Day::treeTop});
  store->treeStar.set(false);
  settle();
  EXPECT_TRUE(shows("tree-needed"));
  clickId("place-star");
  EXPECT_TRUE(store->treeStar());
  EXPECT_TRUE(store->hidden().empty());
  // One day is hidden on purpose: if removing the star also brought days back, the set would come
  // out empty.
  store->hidden.set({Day::treeTop});
  settle();
  clickId("remove-star");
  EXPECT_FALSE(store->treeStar());
  EXPECT_EQ(store->hidden(), DaySet{Day::treeTop});
}

}  // namespace
}  // namespace bk
