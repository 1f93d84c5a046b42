/*
 * Drives the mistletoe's settings page as its user would: the page is laid out on a stage, its
 * drawn text is recorded and its rows are clicked by label. Page and controller meet in the
 * fixture's store, so a click is checked by the setting it leaves there, and its effect on the
 * panels after the controller's next refresh.
 */
#include "menubar/MistletoePage.h"

#include <QPainter>

#include "MistletoeFixture.h"
#include "StageSearch.h"
#include "components/StoreEnvironment.h"
#include "components/TextRecorder.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Stage.h"

namespace bk {
namespace {

class MistletoePageTest : public test::MistletoeTest {
 protected:
  // Builds the page afresh from the store. It has to run again after a change to the screens or a
  // setting, or has() could read the old text.
  void show() {
    ui::Environment env;
    env.set<StoreKey>(store.get());
    stage.setEnvironment(env);
    stage.setRoot([this] { return ui::VStack(MistletoePage(*store, ui::Color::white())); });
    stage.rebuild();
    stage.layout({460, 900});
  }
  // Whether the page says it (lines of a wrapped text joined by spaces).
  bool has(const QString& text) {
    test::TextRecorder recorder(900);
    QPainter p(&recorder);
    stage.draw(p, 1, false);
    return recorder.texts.join(' ').contains(text);
  }
  void clickLabel(const QString& label) {
    ASSERT_TRUE(test::clickLabelled(stage, label)) << label.toStdString();
    // Work the click queued is done before the page is built again and the test reads the store. A
    // failed ASSERT above leaves this helper alone; the test itself runs on.
    RunLoop::drain();
    show();
  }
  ui::Stage stage;
};

TEST_F(MistletoePageTest, EveryRowAsTheUserReadsItWithTheBlurbOfTheirScreens) {
  show();
  for (const char* label : {"Notch mistletoe", "Size", "Small", "Medium", "Large", "Hearts",
                            "When your pointer rests below", "Love note reminders", "A heart every couple of hours",
                            "In front of windows", "When off, your windows cover it", "Show a love note reminder now"})
    EXPECT_TRUE(has(label)) << label;
  EXPECT_TRUE(has("Mistletoe hanging from your menu bar, with gentle reminders to show your loved ones some love."));
  // One notched screen among the two is enough to change the blurb.
  screens.set({screen("main", {0, 0, 1600, 1000}, 60), notched()});
  show();
  EXPECT_TRUE(has("Notch mistletoe"));
  EXPECT_TRUE(has("Mistletoe hanging from your notch, with gentle reminders to show your loved ones some love."));
}

TEST_F(MistletoePageTest, EachControlWritesItsSettingAndTheButtonBringsANote) {
  make().refresh();
  show();
  clickLabel("Large");
  EXPECT_EQ(store->mistletoeSize(), MistletoeSize::large);
  clickLabel("In front of windows");
  EXPECT_FALSE(store->mistletoeAboveWindows());
  clickLabel("Hearts");
  EXPECT_FALSE(store->mistletoeHearts());
  clickLabel("Love note reminders");
  EXPECT_FALSE(store->mistletoeNotes());
  // The button's row is there only while reminders are on, so it goes with this click and returns
  // with the next.
  EXPECT_FALSE(has("Show a love note reminder now"));
  clickLabel("Love note reminders");
  EXPECT_TRUE(has("Show a love note reminder now"));
  // Pressed while the mistletoe is down: it comes back and offers a note in the same refresh.
  store->hidden.set({Day::mistletoe});
  mistletoe->refresh();
  clickLabel("Show a love note reminder now");
  EXPECT_FALSE(store->hidden().count(Day::mistletoe));
  mistletoe->refresh();
  EXPECT_TRUE(mistletoe->panel()->isVisible());
  EXPECT_TRUE(mistletoe->schedule().isShowing());
  EXPECT_TRUE(mistletoe->notePanel()->isVisible());
}

}  // namespace
}  // namespace bk
