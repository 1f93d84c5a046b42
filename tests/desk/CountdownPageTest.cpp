/*
 * Drives the countdown's settings page on a stage by clicking the labels it reads aloud, and
 * checks what the clicks store and what the desktop calendar then shows. Page and calendar meet in
 * the store alone, so a changed setting reaches the calendar when its refresh() is called. The
 * figure also depends on the virtual clock, which has to be set before the page is built.
 */
#include "desk/CountdownPage.h"

#include "CountdownFixture.h"
#include "StageSearch.h"
#include "components/StoreEnvironment.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Stage.h"
#include "runtime/DecorationPanel.h"

namespace bk {
namespace {

class CountdownPageTest : public test::CountdownTest {
 protected:
  void show() {
    ui::Environment env;
    env.set<StoreKey>(store.get());
    stage.setEnvironment(env);
    stage.setRoot([this] { return ui::VStack(CountdownPage(*store)); });
    stage.rebuild();
    stage.layout({460, 900});
  }
  // Clicks the middle of the element read aloud as `label`.
  void clickLabel(const QString& label) {
    // A failed ASSERT leaves this helper but not the test that called it, which goes on to its own
    // checks. The queued work is drained before the rebuild, so labels read afterwards belong to
    // the new layout.
    ASSERT_TRUE(test::clickLabelled(stage, label)) << label.toStdString();
    RunLoop::drain();
    stage.rebuild();
    stage.layout({460, 900});
  }
  ui::Stage stage;
};

TEST_F(CountdownPageTest, ThePreviewShowsTodaysFigureAndPhraseAsTheDesktopDoes) {
  struct Case {
    const char* at;
    CountdownTarget target;
    const char* number;
    const char* phrase;
  };
  // On 24 December the target decides: Christmas Day is one sleep off, but for Christmas Eve the
  // day has come and the pad shows 24. From 5 January it is 354 days to Christmas, shown as 99.
  for (const Case& c : {Case{"2025-12-24T10:00:00", CountdownTarget::day, "1", "sleep till Santa!"},
                        Case{"2025-12-24T10:00:00", CountdownTarget::eve, "24", "Christmas Eve!"},
                        Case{"2025-12-26T10:00:00", CountdownTarget::day, "25", "Merry Christmas!"},
                        Case{"2025-01-05T10:00:00", CountdownTarget::day, "99", "sleeps till Santa"}}) {
    startAt(c.at, "Europe/London");
    store->countdownTarget.set(c.target);
    show();
    const auto labels = stage.accessibilityLabels();
    const QString sentence = QString("Today it says ") + c.number + " " + c.phrase;
    EXPECT_EQ(std::count(labels.begin(), labels.end(), sentence), 1) << c.at;
    // The card is one element: its lines are not read on their own.
    EXPECT_EQ(std::count(labels.begin(), labels.end(), QString(c.phrase)), 0) << c.at;
  }
}

TEST_F(CountdownPageTest, EachPickerWritesItsSettingAndTheDesktopFollows) {
  padHoldsToday();
  auto& calendar = make();
  calendar.refresh();
  show();
  clickLabel("Large");
  EXPECT_EQ(store->countdownSize(), CountdownSize::large);
  calendar.refresh();
  EXPECT_EQ(calendar.panel->frame().size(), QSizeF(400, 400));
  clickLabel("Days");
  EXPECT_EQ(store->countdownWords(), CountdownWords::days);
  calendar.refresh();
  EXPECT_EQ(calendar.shownPage()->words, "days till Christmas");
  clickLabel("Christmas Eve");
  EXPECT_EQ(store->countdownTarget(), CountdownTarget::eve);
  calendar.refresh();
  // From 1 to 24 December is 23 days; the words chosen before stay as they were, so the card's
  // sentence joins both settings.
  EXPECT_EQ(calendar.shownPage()->number, "23");
  const auto labels = stage.accessibilityLabels();
  EXPECT_EQ(std::count(labels.begin(), labels.end(), QString("Today it says 23 days till Christmas Eve")), 1);
  // Switched off in the header: the calendar goes at once.
  store->hidden.set({Day::countdown});
  calendar.refresh();
  EXPECT_FALSE(calendar.panel->isVisible());
}

}  // namespace
}  // namespace bk
