/*
 * Draws the wreath page over a store and checks the texts, labelled controls and selected marks
 * that result. Each test sets store values or clicks a control by its label, then compares the
 * page, the store or both with what should follow. After a direct change to the store a test calls
 * showPage before looking at the page again, while the click helper here does that itself.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "components/Chrome.h"
#include "components/ComponentTest.h"
#include "components/TextRecorder.h"
#include "platform/Notifications.h"
#include "windows/WreathPage.h"

namespace bk {
namespace {

class WreathPageTest : public test::ComponentTest {
 protected:
  void SetUp() override {
    ComponentTest::SetUp();
    store->opened.set({Day::wreath});
  }
  void showPage(bool dark = false) {
    show([this] { return DayChrome([] {}, WreathPage(*store)); }, {460, 1800}, dark);
  }
  // Whether the page draws the text, or names a control by it.
  bool shows(const QString& text) {
    test::TextRecorder recorder(1800);
    {
      // The inner block ends the painter before the recorded texts are read.
      QPainter p(&recorder);
      stage.draw(p, 1, false);
    }
    return recorder.texts.contains(text, Qt::CaseInsensitive) || labelled(text);  // section titles are capitals
  }
  void clickLabelled(const QString& text) {
    // Qualified because this method hides the base one; a plain call would recurse. Showing the
    // page again lets the checks that follow see what the click changed.
    ComponentTest::clickLabelled(text);
    showPage();
  }
};

TEST_F(WreathPageTest, TitlesHintsAndTilesFollowTheCount) {
  struct Case {
    int count;
    // Texts must match whole, apart from case: with two wreaths "Your wreaths" is present while
    // "Your wreath" has to be absent, which a substring match could not tell apart.
    std::vector<const char*> present, absent;
  } cases[] = {
      {1,
       {"Your wreath", "Size and look", "Where it hangs", "Drops in now and then", "Add a wreath", "On the desktop",
        "Drag it onto a window to hang it."},
       {"Your wreaths", "Pick one to change its look and size.", "Remove wreath 1", "Where they hang"}},
      {2,
       {"Your wreaths", "Where they hang", "Pick one to change its look and size.",
        "Drops in on one wreath now and then", "Remove wreath 1", "Remove wreath 2", "Add a wreath",
        "On the desktop. Drag it onto a window to hang it."},
       {"Your wreath", "Size and look", "Where it hangs"}},
      {4, {"Your wreaths", "Wreath 4", "Remove wreath 4"}, {"Add a wreath"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    store->wreathCount.set(c.count);
    showPage();
    for (const char* t : c.present) EXPECT_TRUE(shows(t)) << t;
    for (const char* t : c.absent) EXPECT_FALSE(shows(t)) << t;
    // Only with several wreaths is a tile marked: the one being edited.
    const auto selected = selectedLabels();
    // The index counts from 0 and the labels from 1, so index 0 looks for "Wreath 1": found once
    // with two or four wreaths, not at all with one.
    EXPECT_EQ(std::count(selected.begin(), selected.end(), "Wreath " + QString::number(store->editingWreath() + 1)),
              c.count >= 2 ? 1 : 0);
  }
}

TEST_F(WreathPageTest, AddingEditsTheNewWreathAndRemovingKeepsTheEditInRange) {
  showPage();
  clickLabelled("Add a wreath");
  EXPECT_EQ(store->wreathCount(), 2);
  EXPECT_EQ(store->editingWreath(), 1);
  EXPECT_TRUE(shows("Wreath 2"));
  // The trim goes to the wreath being edited, index 1 since the add, and the first wreath must
  // stay without it.
  clickLabelled("Gold leaf");
  EXPECT_TRUE(store->wreathTrimsOf(1).count(WreathTrim::goldLeaf));
  EXPECT_FALSE(store->wreathTrimsOf(0).count(WreathTrim::goldLeaf));
  // With one wreath left, index 1 would point past the end, so the edit has to fall back to 0.
  clickLabelled("Remove wreath 2");
  EXPECT_EQ(store->wreathCount(), 1);
  EXPECT_EQ(store->editingWreath(), 0);
  EXPECT_TRUE(shows("Size and look"));
}

TEST_F(WreathPageTest, OneBowIsRingedAndLooksMarkOnlyOnAnExactMatch) {
  showPage();
  auto selected = selectedLabels();
  EXPECT_TRUE(std::count(selected.begin(), selected.end(), "Red bow"));
  EXPECT_TRUE(std::count(selected.begin(), selected.end(), "Classic look"));  // berries and red: the default
  clickLabelled("Pinecones");
  selected = selectedLabels();
  EXPECT_FALSE(std::count(selected.begin(), selected.end(), "Classic look"));
  clickLabelled("No bow");
  EXPECT_TRUE(store->wreathBowOff());
  selected = selectedLabels();
  EXPECT_TRUE(std::count(selected.begin(), selected.end(), "No bow"));
  // With the bow off, no colour may stay ringed beside "No bow", and no look may be marked.
  for (const auto& label : selected) EXPECT_FALSE(label.endsWith(" bow") && label != "No bow") << label.toStdString();
  for (const auto& label : selected) EXPECT_FALSE(label.endsWith(" look")) << label.toStdString();
  // Picking a look also brings the bow back: the off flag clears and the colour becomes blue.
  clickLabelled("Midnight look");
  EXPECT_FALSE(store->wreathBowOff());
  EXPECT_EQ(store->wreathBow(), BowColor::blue);
  selected = selectedLabels();
  EXPECT_TRUE(std::count(selected.begin(), selected.end(), "Midnight look"));
  EXPECT_TRUE(std::count(selected.begin(), selected.end(), "Blue bow"));
  EXPECT_FALSE(std::count(selected.begin(), selected.end(), "No bow"));
  // A slot whose bow names no colour shows red.
  store->wreathCount.set(2);
  auto extra = store->extraWreaths();
  // Extra wreaths start at the second, so entry 0 here is wreath index 1. The fresh wreath only
  // fills the entry if the list was empty.
  extra.resize(1, AdventStore::freshWreaths[0]);
  extra[0].bow = "purple";
  store->extraWreaths.set(extra);
  store->editingWreath.set(1);
  showPage();
  selected = selectedLabels();
  EXPECT_TRUE(std::count(selected.begin(), selected.end(), "Red bow"));
}

TEST_F(WreathPageTest, TakeDownShowsOnlyOnHungWreathsAndPostsIt) {
  int posts = 0;
  auto watch = Notifications::observe("BrambleknotTakeDownWreath", [&] { ++posts; });
  store->wreathOwner.set("XTerm");
  showPage();
  EXPECT_TRUE(shows("Hanging on XTerm"));
  EXPECT_TRUE(shows("Drag it off to put it on the desktop"));
  clickLabelled("Take down");
  EXPECT_EQ(posts, 1);
  // The click is checked only by its notification; the owner is cleared by hand, so nothing has to
  // answer the post.
  store->wreathOwner.set("");
  showPage();
  EXPECT_FALSE(labelled("Take down"));
  // Several wreaths: the row names the wreath and tells where it hangs.
  store->wreathCount.set(2);
  // The owner's name contains markup, which the row must show literally, tags included.
  store->setWreathWindow("<b>Gimp</b>", 50, 1);
  showPage();
  EXPECT_TRUE(shows("Hanging on <b>Gimp</b>"));
  EXPECT_TRUE(labelled("Take down"));
}

}  // namespace
}  // namespace bk
