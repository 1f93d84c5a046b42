#include "desk/CountdownPage.h"

#include "CountdownFixture.h"
#include "components/StoreEnvironment.h"
#include "platform/ui/Host.h"
#include "runtime/DecorationPanel.h"
#include "platform/ui/View.h"

namespace bk {
namespace {

class CountdownPageTest : public test::CountdownTest {};

TEST_F(CountdownPageTest, ThePreviewShowsTodaysFigureAndPhraseAsTheDesktopDoes) {
  struct Case {
    const char* at;
    CountdownTarget target;
    const char* number;
    const char* phrase;
  };
  for (const Case& c : {Case{"2025-12-24T10:00:00", CountdownTarget::day, "1", "sleep till Santa!"},
                        Case{"2025-12-24T10:00:00", CountdownTarget::eve, "24", "Christmas Eve!"},
                        Case{"2025-12-26T10:00:00", CountdownTarget::day, "25", "Merry Christmas!"},
                        Case{"2025-01-05T10:00:00", CountdownTarget::day, "99", "sleeps till Santa"}}) {
    startAt(c.at, "Europe/London");
    store->countdownTarget.set(c.target);
    const auto today = store->countdownPageToday(Clock::now());
    EXPECT_EQ(today.number, c.number) << c.at;
    EXPECT_EQ(today.words, c.phrase) << c.at;
  }
}

TEST_F(CountdownPageTest, EachPickerWritesItsSettingAndTheDesktopFollows) {
  padHoldsToday();
  auto& calendar = make();
  calendar.refresh();
  ui::HostWidget host;
  host.resize(460, 900);
  host.rebuildOn(store->objectWillChange);
  host.setRoot([this] { return withStore(ui::VStack(CountdownPage(*store)), *store); });
  RunLoop::drain();
  QImage shown = host.grab().toImage();
  EXPECT_FALSE(shown.isNull());

  store->countdownSize.set(CountdownSize::large);
  calendar.refresh();
  EXPECT_EQ(calendar.panel->frame().size(), QSizeF(400, 400));
  store->countdownWords.set(CountdownWords::days);
  calendar.refresh();
  EXPECT_EQ(calendar.shownPage()->words, "days till Christmas");
  store->countdownTarget.set(CountdownTarget::eve);
  calendar.refresh();
  EXPECT_EQ(calendar.shownPage()->number, "23");
  // Switched off from the page's header: the calendar goes at once.
  store->hidden.set({6});
  calendar.refresh();
  EXPECT_FALSE(calendar.panel->isVisible());
}

}  // namespace
}  // namespace bk
