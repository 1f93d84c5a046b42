/*
 * Drives the stockings page through its labels, text fields and drawn words, and checks that page
 * and store follow each other. The fixture opens the stockings day and collects the values posted
 * under kStockingsPageShown. Most page tests fill the store with hang(), mount the page with
 * openPage(), act by label and row index, then compare the store or the words drawn. The removal
 * strip depends on elapsed time, so the arguments to settle() are part of what those tests check.
 * The first two tests need no page and call nextStocking and removedMessage directly.
 */
#include <gtest/gtest.h>

#include "components/TextRecorder.h"
#include "menubar/StockingRow.h"
#include "menubar/StockingsController.h"
#include "menubar/StockingsPage.h"
#include "platform/Notifications.h"
#include "store/Day.h"
#include "tree/PageFixture.h"

namespace bk {
namespace {

using stockingspage::nextStocking;
using stockingspage::removedMessage;

class StockingsPageTest : public test::PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    // With this day missing from the opened set, the page shows the hint "Door 9 brings the
    // stockings.", as the last test checks.
    store->opened.set({Day::stockings});
    shown = Notifications::observe(kStockingsPageShown, [this](const QVariant& v) { posts.push_back(v); });
  }
  void openPage(bool dark = false) {
    open([this] { return StockingsPage(*store, ui::Color::white()); }, dark);
    settle();
  }
  // Draws the stage into a recording paint device and returns the strings in drawing order, so
  // tests see what is painted rather than what the nodes hold.
  QStringList texts() {
    test::TextRecorder recorder(2400);
    QPainter p(&recorder);
    stage.draw(p, 1, false);
    return recorder.texts;
  }
  // The strings are joined with line breaks, so a phrase drawn as two separate strings is not
  // found.
  bool says(const QString& text) { return texts().join('\n').contains(text); }
  // Replaces the whole list with n stockings named Kid0, Kid1 and so on. All share one design and
  // the small size, so only id, name and spot tell them apart; Kid2 hangs at 0.2.
  void hang(int n) {
    Stockings list;
    for (int i = 0; i < n; ++i)
      list.push_back(
          Stocking{QUuid::createUuid(), "Kid" + QString::number(i), "st_nordic", 0.1 * i, StockingSize::small});
    store->stockings.set(list);
  }
  std::vector<ui::TextFieldNode*> fields() {
    std::vector<ui::TextFieldNode*> out;
    // The unchecked cast holds only while every node the stage lists as a field is a
    // TextFieldNode.
    for (ui::Node* n : stage.fields()) out.push_back(static_cast<ui::TextFieldNode*>(n));
    return out;
  }
  // The "Undo" of the strip.
  void undo() {
    clickButtonIn("undo");
    settle();
  }
  std::vector<QVariant> posts;
  // Declared after posts, so it is destroyed first, while the vector its callback writes to still
  // exists.
  Subscription shown;
};

TEST_F(StockingsPageTest, NewStockingsTakeTheNextDesignAndOnlyTheFirstTheUsersName) {
  // Indexed by the number of stockings already hung; the sixth entry repeats the first because the
  // five designs start over.
  const char* designs[] = {"st_classic", "st_evergreen", "st_nordic", "st_midnight", "st_candy", "st_classic"};
  store->yourName.set("  Christopher Robin ");
  for (int n = 0; n <= 5; ++n) {
    hang(n);
    const Stocking s = nextStocking(*store);
    EXPECT_EQ(s.design, designs[n]) << n;
    // The outer spaces go before the cut to nine characters, which leaves "Christoph"; a cut made
    // first would spend two of the nine on spaces.
    EXPECT_EQ(s.name, n == 0 ? "Christoph" : "") << n;
    EXPECT_FALSE(s.spot);
    EXPECT_FALSE(s.size);
  }
  store->yourName.set("");
  hang(0);
  EXPECT_EQ(nextStocking(*store).name, "");
  // The design follows the count, not the designs in use.
  hang(4);
  // All four hung stockings are st_nordic, yet a count of four gives the fifth design.
  EXPECT_EQ(nextStocking(*store).design, "st_candy");
}

TEST_F(StockingsPageTest, RemovedMessagesNameTheStockingWhenItHasAName) {
  const struct {
    const char* name;
    // The name is trimmed before the possessive is added, and one of blanks alone counts as no
    // name.
    const char* message;
  } cases[] = {{"Anna ", "Anna\u2019s stocking removed"}, {"", "Stocking removed"}, {"  \t", "Stocking removed"}};
  for (const auto& c : cases)
    EXPECT_EQ(removedMessage(Stocking{QUuid::createUuid(), c.name, "st_classic", {}, {}}),
              QString::fromUtf8(c.message));
}

TEST_F(StockingsPageTest, AddingCountsUpToTenWhereTheLimitLineTakesTheButtonsPlace) {
  store->yourName.set("Ann");
  openPage();
  EXPECT_TRUE(says("0 of 10"));
  clickLabel("Add stocking");
  ASSERT_EQ(store->stockings().size(), 1u);
  EXPECT_EQ(store->stockings()[0].name, "Ann");
  EXPECT_TRUE(says("1 of 10"));
  settle();
  // The new stocking's name field has the keyboard.
  ASSERT_EQ(fields().size(), 1u);
  ASSERT_TRUE(fields()[0]->focus);
  EXPECT_TRUE(fields()[0]->focus->get());
  // One stocking already hangs, so nine more clicks reach the limit of ten.
  for (int i = 1; i < 10; ++i) clickLabel("Add stocking");
  EXPECT_EQ(store->stockings().size(), 10u);
  EXPECT_TRUE(says("10 of 10"));
  EXPECT_TRUE(says("10 of 10. Remove one to add another."));
  EXPECT_FALSE(hasLabel("Add stocking"));
  clickLabel("Remove this stocking", 3);
  EXPECT_TRUE(hasLabel("Add stocking"));
  EXPECT_FALSE(says("Remove one to add another."));
}

TEST_F(StockingsPageTest, UndoPutsTheSameStockingBackWhereItStoodWithinSixSeconds) {
  hang(3);
  const Stockings before = store->stockings();
  openPage();
  clickLabel("Remove this stocking", 1);
  EXPECT_EQ(store->stockings().size(), 2u);
  EXPECT_TRUE(says("Kid1\u2019s stocking removed"));
  settle(5);
  undo();
  // Compares whole stockings in order, so the id, the spot and the middle position must all come
  // back, not just the name.
  EXPECT_EQ(store->stockings(), before);
  EXPECT_FALSE(says("stocking removed"));
  // A second removal replaces the first; its strip lasts six seconds from then.
  clickLabel("Remove this stocking", 0);
  settle(3);
  clickLabel("Remove this stocking", 1);  // Kid2, now the second row
  EXPECT_FALSE(says("Kid0\u2019s stocking removed"));
  EXPECT_TRUE(says("Kid2\u2019s stocking removed"));
  // Seven seconds after the first removal but four after the second: the strip would be gone if
  // the first one's time still counted.
  settle(4);
  EXPECT_TRUE(says("Kid2\u2019s stocking removed"));
  // Brings the second strip to 6.5 seconds, past its six; the short wait after it covers the fade.
  settle(2.5);
  settle(0.3);  // faded
  EXPECT_FALSE(says("stocking removed"));
  EXPECT_EQ(store->stockings().size(), 1u);
}

TEST_F(StockingsPageTest, TheStripStandsWhereTheStockingStoodAndUndoAtTenOnlyDropsIt) {
  hang(1);
  openPage();
  clickLabel("Remove this stocking");
  // The panel holds the strip alone, then goes once it fades.
  EXPECT_TRUE(says("Kid0\u2019s stocking removed"));
  settle(6.5);
  settle(0.3);
  EXPECT_FALSE(says("stocking removed"));
  hang(10);
  settle();
  clickLabel("Remove this stocking", 9);
  // Nine are left after the removal, and the one added here makes ten again, so an undo that put
  // the old one back would make eleven.
  Stockings full = store->stockings();
  full.push_back(Stocking{QUuid::createUuid(), "New", "st_candy", {}, {}});
  store->stockings.set(full);
  settle();
  undo();
  EXPECT_EQ(store->stockings(), full);
  EXPECT_FALSE(says("stocking removed"));
}

TEST_F(StockingsPageTest, RowsEditTheirOwnStockingThroughTheStore) {
  hang(2);
  store->stockingSize.set(StockingSize::medium);
  Stockings list = store->stockings();
  // hang() gives each stocking its own size; clearing this one makes its row fall back to the
  // shared medium.
  list[1].size.reset();
  store->stockings.set(list);
  openPage(true);
  // The shared size shows for a stocking without its own; clicking it makes it its own.
  EXPECT_EQ(selectedLabels(), (std::vector<QString>{"Small", "Medium"}));
  // The index counts the controls with this label, one in each row, so 1 is the second stocking.
  clickLabel("Medium", 1);
  EXPECT_EQ(store->stockings()[1].size, StockingSize::medium);
  clickLabel("Large", 0);
  EXPECT_EQ(store->stockings()[0].size, StockingSize::large);
  // The design button opens the choices; a pick sets the design and closes them.
  EXPECT_EQ(countLabelled("Candy stripe"), 0);
  clickLabel("Design: Nordic", 1);
  settle(0.3);
  EXPECT_EQ(countLabelled("Candy stripe"), 1);
  clickLabel("Candy stripe");
  settle(0.3);
  EXPECT_EQ(store->stockings()[1].design, "st_candy");
  EXPECT_EQ(countLabelled("Candy stripe"), 0);
  EXPECT_TRUE(hasLabel("Design: Candy stripe"));
  // Names are cut to nine characters on the next turn.
  fields()[0]->text.set("Bartholomew the Great");
  // The full text reaches the store first and is shortened afterwards, so the store briefly holds
  // a longer name.
  EXPECT_EQ(store->stockings()[0].name, "Bartholomew the Great");
  settle();
  settle();
  EXPECT_EQ(store->stockings()[0].name, "Bartholom");
  // An unknown design is named by nothing.
  list = store->stockings();
  list[0].design = "st_gone";
  store->stockings.set(list);
  settle();
  EXPECT_TRUE(hasLabel("Design: "));
}

TEST_F(StockingsPageTest, ThePageTellsTheOverlaysWhenItShowsAndLeavesAndTheSwitchHidesThem) {
  openPage();
  ASSERT_FALSE(posts.empty());
  EXPECT_EQ(posts.back(), QVariant(true));
  EXPECT_FALSE(says("Door 9 brings the stockings."));
  // Measured once and used for both clicks, so the switch must not move when it is turned off.
  ui::Rect sw = frameOfFirst<ui::ToggleNode>();
  click({sw.x + sw.w / 2, sw.y + sw.h / 2});
  EXPECT_TRUE(store->hidden().count(Day::stockings));
  click({sw.x + sw.w / 2, sw.y + sw.h / 2});
  EXPECT_FALSE(store->hidden().count(Day::stockings));
  // Replacing the root takes the page off the stage, which is what makes it post false.
  stage.setRoot([] { return ui::Empty(); });
  stage.rebuild();
  EXPECT_EQ(posts.back(), QVariant(false));
  store->opened.set({});
  openPage();
  EXPECT_TRUE(says("Door 9 brings the stockings."));
}

}  // namespace
}  // namespace bk
