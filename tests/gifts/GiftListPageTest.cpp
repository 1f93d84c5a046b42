/*
 * Drives the gift list page through a real store and checks what it draws, which fields it offers
 * and what it writes back. Most cases build the page with showPage(), change the store or a field
 * node, call refresh(), then search the drawn texts or walk the node tree by placeholder. One case
 * puts the page in a live host widget instead and sends key events, because keyboard focus belongs
 * to the Qt editors and not to the nodes. The last case renders the legend sample to images and
 * compares pixels.
 */
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <algorithm>

#include "components/Chrome.h"
#include "components/ComponentTest.h"
#include "components/TextRecorder.h"
#include "gifts/GiftList.h"
#include "gifts/GiftListPage.h"
#include "platform/ui/Host.h"
#include "platform/ui/Interaction.h"
#include "runtime/Art.h"
#include "store/Day.h"

namespace bk {
namespace {

class GiftListPageTest : public test::ComponentTest {
 protected:
  void SetUp() override {
    ComponentTest::SetUp();
    // The tree is opened along with the gifts because the page also describes the pile that stands
    // under it; hiding the tree brings up a different card, as a later case checks.
    store->opened.set({Day::gifts, Day::tree});
  }
  // The stage is made very tall so that long lists still have room, and texts() uses a recorder of
  // the same height, 3000. The builder reads the store each time it runs, so a test can change the
  // store and call refresh() without showing the page again.
  void showPage(bool dark = false) {
    show([this] { return DayChrome([] {}, GiftListPage(*store, ui::Color::white())); }, {460, 3000}, dark);
  }
  QStringList texts() {
    // Drawing goes to a recording paint device that collects the strings. The inner block ends the
    // painter before the texts are read and before the device is destroyed, as Qt requires.
    test::TextRecorder recorder(3000);
    {
      QPainter p(&recorder);
      stage.draw(p, 1, false);
    }
    return recorder.texts;
  }
  // Matches any part of a drawn string, so a short text can also be found inside a longer one.
  // Each call draws the whole stage again and so sees the state after the latest refresh().
  bool shows(const QString& text) {
    const auto all = texts();
    return std::any_of(all.begin(), all.end(), [&](const QString& t) { return t.contains(text); });
  }
  std::vector<ui::TextFieldNode*> fields() const {
    std::vector<ui::TextFieldNode*> out;
    // A std::function is used because the lambda has to call itself. A node is taken before its
    // children, so the result follows the tree's order, which the card order check relies on.
    std::function<void(ui::Node*)> walk = [&](ui::Node* n) {
      if (auto* f = dynamic_cast<ui::TextFieldNode*>(n)) out.push_back(f);
      for (auto& c : n->children) walk(c.get());
    };
    walk(stage.root());
    return out;
  }
  // Returns the first field with exactly this placeholder, or null. Placeholders change with the
  // list, so tests look a field up again after refresh() and do not keep the old pointer.
  ui::TextFieldNode* field(const QString& placeholder) const {
    for (auto* f : fields())
      if (f->placeholder == placeholder) return f;
    return nullptr;
  }
  GiftItem item(const QString& person, const QString& idea, GiftStatus s, const QUuid& pid) {
    return {QUuid::createUuid(), person, idea, s, pid};
  }
};

TEST_F(GiftListPageTest, CardsInOrderWithProgressAndNoExtrasWhenEmpty) {
  showPage();
  EXPECT_NE(field("Who are you shopping for? Type a name, then Return"), nullptr);
  EXPECT_FALSE(shows("Show more presents"));
  EXPECT_FALSE(shows("Your list is full"));
  for (const char* t : {"Gift list and pile", "YOUR GIFT LIST", "THE PILE UNDER THE TREE", "A plain box",
                        "A bow goes on", "In its paper", "Name tags", "Hover over a present to see who it\u2019s for"})
    EXPECT_TRUE(shows(t)) << t;

  const QUuid ann = QUuid::createUuid(), ben = QUuid::createUuid();
  // Ben's item sits between Ann's to show that her four items still make one card, placed by her
  // first item. Tea and Kite are wrapped, giving 2 of 5 for the list and 2 of 4 for Ann. Her idea
  // of two spaces counts in both totals.
  store->gifts.set({item("Ann", "Scarf", GiftStatus::bought, ann), item("Ben", "Book", GiftStatus::idea, ben),
                    item("Ann", "Tea", GiftStatus::wrapped, ann), item("Ann", "  ", GiftStatus::idea, ann),
                    item("Ann", "Kite", GiftStatus::wrapped, ann)});
  refresh();
  EXPECT_TRUE(shows("2 of 5 wrapped"));
  EXPECT_TRUE(shows("2 of 4 wrapped"));  // Ann's card
  EXPECT_TRUE(shows("0 of 1 wrapped"));  // Ben's
  EXPECT_NE(field("Add someone to your list"), nullptr);
  const auto all = fields();
  std::vector<QString> order;
  for (auto* f : all)
    if (f->placeholder.startsWith("Add a gift for ")) order.push_back(f->placeholder);
  EXPECT_EQ(order, (std::vector<QString>{"Add a gift for Ann", "Add a gift for Ben"}));
}

TEST_F(GiftListPageTest, TypingAddsPeopleAndGiftsAndLeavingTidies) {
  showPage();
  field("Who are you shopping for? Type a name, then Return")->text.set("  grandma  ");
  field("Who are you shopping for? Type a name, then Return")->submit();
  refresh();
  ASSERT_EQ(store->gifts().size(), 1u);
  // Adding a person has already written the list to the defaults; no separate save is called.
  EXPECT_EQ(store->defaults().data("gifts").has_value(), true);
  EXPECT_TRUE(shows("No gifts yet"));
  auto* add = field("Add a gift for Grandma");
  ASSERT_NE(add, nullptr);
  add->text.set("Slippers");
  add->submit();
  refresh();
  // Still one item: the first gift fills the item that held only Grandma's name.
  ASSERT_EQ(store->gifts().size(), 1u);
  EXPECT_EQ(store->gifts()[0].idea, "Slippers");
  EXPECT_NE(field("Gift idea"), nullptr);

  // A person whose name is erased and who has no gift goes when the page is left.
  field("Add someone to your list")->text.set("ben");
  field("Add someone to your list")->submit();
  refresh();
  ASSERT_EQ(store->gifts().size(), 2u);
  // The name field is picked by its text as well, since each person's card has a field with the
  // placeholder "Name".
  for (auto* f : fields())
    if (f->placeholder == "Name" && f->text.get() == "Ben") f->text.set("");
  refresh();
  EXPECT_NE(field("Add a gift for them"), nullptr);
  // Showing something else takes the page off the stage, and that is what tidies the list. Until
  // then the nameless person stays, with a field that says "them".
  show([] { return ui::Empty(); }, {460, 100});
  ASSERT_EQ(store->gifts().size(), 1u);
  EXPECT_EQ(store->gifts()[0].person, "Grandma");
}

// On a live page: Return adds the person or the first gift (which brings the progress bar
// above the fields) and the field keeps the keyboard; closing the window tidies the list.
TEST_F(GiftListPageTest, FieldsKeepTheKeyboardAfterReturnAndClosingTheWindowTidies) {
  ui::HostWidget host;
  host.resize(460, 1600);
  ui::Environment env;
  // The environment and the rebuild trigger are in place before the root is set. Without
  // rebuildOn() a change in the store would not lead to a new build of this host.
  env.set<StoreKey>(store.get());
  host.setEnvironment(env);
  host.rebuildOn(store->objectWillChange);
  host.setRoot([this] { return DayChrome([] {}, GiftListPage(*store, ui::Color::white())); });
  host.show();
  // A widget only reports keyboard focus while its window is the active one, so the hasFocus()
  // checks below depend on this.
  QApplication::setActiveWindow(&host);
  RunLoop::drain();
  // Goes from placeholder to node to the Qt editor that the host keeps under the node's key. The
  // static_cast relies on the stage's fields() holding text field nodes only.
  const auto editor = [&](const QString& placeholder) -> QLineEdit* {
    for (ui::Node* n : host.stage().fields())
      if (static_cast<ui::TextFieldNode*>(n)->placeholder == placeholder)
        return qobject_cast<QLineEdit*>(host.fieldEditor(n->key));
    return nullptr;
  };
  // QLineEdit inserts the text carried by the event, so the key code can be 0 for letters; Return
  // needs its real code. Draining the run loop afterwards lets the rebuild finish before anything
  // is checked.
  const auto type = [](QLineEdit* e, const QString& text, bool enter) {
    for (QChar ch : text) {
      QKeyEvent k(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
      QApplication::sendEvent(e, &k);
    }
    if (enter) {
      QKeyEvent k(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
      QApplication::sendEvent(e, &k);
    }
    RunLoop::drain();
  };

  QLineEdit* who = editor("Who are you shopping for? Type a name, then Return");
  ASSERT_NE(who, nullptr);
  who->setFocus();
  type(who, "Ann", true);
  ASSERT_EQ(store->gifts().size(), 1u);
  // The placeholder has changed, yet the editor must be the same object. A new editor would lose
  // the focus and the next name would go nowhere.
  EXPECT_EQ(editor("Add someone to your list"), who);
  EXPECT_TRUE(who->hasFocus());
  type(who, "Ben", true);
  ASSERT_EQ(store->gifts().size(), 2u);

  QLineEdit* gift = editor("Add a gift for Ann");
  ASSERT_NE(gift, nullptr);
  gift->setFocus();
  type(gift, "Scarf", true);  // the list's first gift: the bar comes in above
  EXPECT_EQ(editor("Add a gift for Ann"), gift);
  EXPECT_TRUE(gift->hasFocus());
  type(gift, "Tea", true);
  // Scarf filled Ann's name-only item and Tea was added as a second one. With Ben's item that
  // makes the 3 counted below, and 2 once he is tidied away.
  EXPECT_EQ(gifts::giftsOf(store->gifts(), store->gifts()[0].personID).size(), 2u);

  // Ben's name erased: he goes when the window closes, not before.
  for (ui::Node* n : host.stage().fields())
    if (auto* f = static_cast<ui::TextFieldNode*>(n); f->placeholder == "Name" && f->text.get() == "Ben")
      f->text.set("");
  RunLoop::drain();
  EXPECT_EQ(store->gifts().size(), 3u);
  host.hide();
  EXPECT_EQ(store->gifts().size(), 2u);
}

TEST_F(GiftListPageTest, AtOneHundredItemsBothAddFieldsAreDisabled) {
  const QUuid p = QUuid::createUuid();
  gifts::List list;
  // The limit is tested from both sides: at 99 items the gift field still works, and the 100th
  // item disables both fields.
  for (int i = 0; i < 99; ++i) list.push_back(item("Ann", "Gift", GiftStatus::idea, p));
  store->gifts.set(list);
  showPage();
  EXPECT_TRUE(field("Add a gift for Ann")->enabled);
  EXPECT_TRUE(shows("99 gifts: up to 60 show, further back"));
  list.push_back(item("Ann", "Gift", GiftStatus::idea, p));
  store->gifts.set(list);
  refresh();
  EXPECT_FALSE(field("Add a gift for Ann")->enabled);
  EXPECT_FALSE(field("Add someone to your list")->enabled);
  EXPECT_TRUE(shows("Your list is full at 100 gifts."));
}

TEST_F(GiftListPageTest, ShowMorePresentsFromTwentyOneRealGifts) {
  const QUuid p = QUuid::createUuid();
  gifts::List list;
  for (int i = 0; i < 20; ++i) list.push_back(item("Ann", "Gift", GiftStatus::idea, p));
  // The blank idea makes 21 items but only 20 real gifts, so the switch stays away. One more
  // written idea makes 22 items and 21 real gifts, and the switch appears with the number 21.
  list.push_back(item("Ann", " ", GiftStatus::idea, p));
  store->gifts.set(list);
  showPage();
  EXPECT_FALSE(shows("Show more presents"));
  list.push_back(item("Ann", "One more", GiftStatus::idea, p));
  store->gifts.set(list);
  refresh();
  EXPECT_TRUE(shows("21 gifts: up to 60 show, further back"));
}

TEST_F(GiftListPageTest, TheTreeNeededCardWhileTheTreeIsHidden) {
  store->hidden.set({Day::tree});
  showPage();
  EXPECT_TRUE(shows("Turn on the tree to see the presents."));
}

// The "Bought" legend's bow rests on the box's lid: part of it covers the box, part stands
// above it.
TEST_F(GiftListPageTest, TheLegendsBowSitsOnItsBox) {
  // The picture source is shared by all rendering, so it is set back before the checks at the end.
  ui::setPictureSource([](const QString& name) {
    const Art::Image image = Art::image(name);
    return image ? *image : QImage();
  });
  const auto picture = [](bool bow) {
    return ui::renderImage(GiftStageSample("Bought", "A bow goes on", false, bow), {80, 100}, 2);
  };
  // The two renderings differ only in the bow flag, so every pixel that differs belongs to the
  // bow. Where the plain picture is nearly opaque (alpha over 200) the bow covers the box;
  // elsewhere it stands clear of it.
  const QImage plain = picture(false), bowed = picture(true);
  int onBox = 0, above = 0;
  for (int y = 0; y < plain.height(); ++y)
    for (int x = 0; x < plain.width(); ++x) {
      if (plain.pixel(x, y) == bowed.pixel(x, y)) continue;
      (qAlpha(plain.pixel(x, y)) > 200 ? onBox : above)++;
    }
  ui::setPictureSource({});
  EXPECT_GT(onBox, 40);
  EXPECT_GT(above, 40);
}

}  // namespace
}  // namespace bk
