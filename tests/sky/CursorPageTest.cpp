/*
 * Drives the cursor charm's settings page through simulated clicks and compares what it shows with
 * what the store and the saved defaults then hold. SetUp opens that one door and builds the page
 * over the shared store. A test then changes the store or clicks a label, settles where the page
 * must catch up, and reads the result back from the store or from the drawn text.
 */
#include <gtest/gtest.h>

#include <QPainter>

#include "components/TextRecorder.h"
#include "sky/CursorPage.h"
#include "store/Day.h"
#include "tree/PageFixture.h"

namespace bk {
namespace {

class CursorPageTest : public test::PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    store->opened.set({Day::cursor});
    open([this] { return ui::VStack(CursorPage(*store)); });
  }
  // Drawn as text (section titles in capitals) or read aloud.
  bool says(const QString& text) {
    test::TextRecorder recorder(2400);
    {
      // The painter's own scope ends the painting before the recorder is read.
      QPainter p(&recorder);
      stage.draw(p, 1, false);
    }
    const auto all = labels();
    return recorder.texts.contains(text, Qt::CaseInsensitive) ||
           std::any_of(all.begin(), all.end(), [&](const QString& l) { return l.contains(text); });
  }
};

TEST_F(CursorPageTest, ShowsTheCharmsSizesAndTrailWhateverTheTrailSwitchSays) {
  for (bool trail : {true, false}) {
    store->cursorTrail.set(trail);
    settle();
    SCOPED_TRACE(trail);
    for (const char* text : {"Pointer charm", "Look", "Charm", "Gingerbread", "Candy cane", "Snowman", "Stocking",
                             "Bell", "Wreath", "Size", "Small", "Medium", "Large", "As you move", "Crumbs"})
      EXPECT_TRUE(says(text)) << text;
  }
}

TEST_F(CursorPageTest, EveryChoiceIsStoredAtOnceAndTheTrailRowFollowsTheCharm) {
  struct Case {
    const char* caption;
    CursorStyle style;
    const char* title;
    const char* note;
  };
  for (const Case& c : {Case{"Candy cane", CursorStyle::cane, "Peppermint", "Peppermint bits and sugar sparkles"},
                        Case{"Snowman", CursorStyle::snowman, "Snowflakes", "Little snowflakes drifting behind him"},
                        Case{"Stocking", CursorStyle::stocking, "Stars", "Tiny gold stars behind it"},
                        Case{"Bell", CursorStyle::bell, "Glints", "Golden glints behind it"},
                        Case{"Wreath", CursorStyle::wreath, "Pine needles", "Pine needles and the odd berry"},
                        Case{"Gingerbread", CursorStyle::man, "Crumbs", "A little trail of crumbs behind him"}}) {
    SCOPED_TRACE(c.caption);
    clickLabel(c.caption);
    settle();
    EXPECT_EQ(store->cursorStyle(), c.style);
    // The choice must reach the saved defaults as its raw value, not just the store in memory.
    EXPECT_EQ(defaults->string("cursorStyle"), std::optional<std::string>(rawValue(c.style)));
    EXPECT_EQ(selectedLabels().front(), QString(c.caption));
    EXPECT_TRUE(says(c.title));
    EXPECT_TRUE(says(c.note));
  }
  for (const auto& [label, size] : {std::pair{"Large", CursorSize::large}, std::pair{"Small", CursorSize::small}}) {
    clickLabel(label);
    EXPECT_EQ(store->cursorSize(), size);
  }
  // Gingerbread comes last in the list above, so the trail row is titled "Crumbs" again and this
  // label exists to be clicked. One click must turn the trail off, so the trail has to start
  // switched on.
  clickLabel("Crumbs");
  EXPECT_FALSE(store->cursorTrail());
  // Checking that the key exists tells a stored false apart from a setting that was not written.
  EXPECT_TRUE(defaults->has("cursorTrail"));
  EXPECT_FALSE(defaults->boolean("cursorTrail"));
}

TEST_F(CursorPageTest, TheHeaderSwitchTakesTheCharmDownAndPutsItUp) {
  const ui::Rect sw = frameOfFirst<ui::ToggleNode>();
  // The frame is measured once, so the second click relies on the switch staying where it was.
  click({sw.x + sw.w / 2, sw.y + sw.h / 2});
  EXPECT_TRUE(store->hidden().count(Day::cursor));
  click({sw.x + sw.w / 2, sw.y + sw.h / 2});
  EXPECT_FALSE(store->hidden().count(Day::cursor));
}

}  // namespace
}  // namespace bk
