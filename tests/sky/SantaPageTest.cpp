/*
 * Lays out Santa's settings page over a test store and checks it from outside, through what it
 * paints, the labels of its controls and clicks at real positions. The store is the shared state:
 * the tests set it, show the page, then read back what a click changed. Showing comes after each
 * change made by hand, so the page under test is built from the new values.
 */
#include <algorithm>

#include "components/Chrome.h"
#include "components/ComponentTest.h"
#include "components/TextRecorder.h"
#include "platform/ui/Interaction.h"
#include "sky/SantaPage.h"
#include "store/Day.h"

namespace bk {
namespace {

class SantaPageTest : public test::ComponentTest {
 protected:
  void SetUp() override {
    ComponentTest::SetUp();
    store->opened.set({Day::santa});
    showPage();
  }
  void showPage() {
    show([this] { return DayChrome([] {}, SantaPage(*store)); }, {460, 1000});
  }
  // Whether the page draws the text (section titles in capitals), or names a control by it.
  bool shows(const QString& text) {
    // Painted text has to begin with the wanted words in either case, so "Next flight at " matches
    // whatever time follows it. Control labels may hold the words anywhere, but in the same case.
    test::TextRecorder recorder(1200);
    {
      QPainter p(&recorder);
      stage.draw(p, 1, false);
    }
    const auto all = labels();
    return std::any_of(recorder.texts.begin(), recorder.texts.end(),
                       [&](const QString& t) { return t.startsWith(text, Qt::CaseInsensitive); }) ||
           std::any_of(all.begin(), all.end(), [&](const QString& l) { return l.contains(text); });
  }
  // The last button on the page: the fly-past button.
  ui::ButtonNode* flyButton() const {
    // Stays null on a page without buttons, so check the result before asking for its frame.
    ui::ButtonNode* last = nullptr;
    // Of buttons side by side, the last in reading order.
    for (ui::ButtonNode* b : test::nodesOf<ui::ButtonNode>(stage))
      if (!last || stage.absoluteFrame(b).y >= stage.absoluteFrame(last).y) last = b;
    return last;
  }
};

TEST_F(SantaPageTest, LabelsAndChoices) {
  for (const char* text : {"Santa flyby",
                           "Santa flies across your screen",
                           "Size",
                           "Small",
                           "Medium",
                           "Large",
                           "Speed",
                           "Gentle",
                           "Steady",
                           "Quick",
                           "Sparkle trail",
                           "Gold sparkles behind the sleigh",
                           "In front of windows",
                           "When off, your windows cover him",
                           "When he flies",
                           "How often",
                           "15 min",
                           "30 min",
                           "Hourly",
                           "2 hours",
                           "Next flight at ",
                           "Fly past now"})
    EXPECT_TRUE(shows(text)) << text;
  EXPECT_EQ(selectedLabels(), (std::vector<QString>{"Medium", "Steady", "Hourly"}));
}

TEST_F(SantaPageTest, FlyPastNowSwitchesSantaOnAndAsksForAFlightThenWaitsForTheLanding) {
  // Hidden first, or the check below that the click took Santa out of the hidden set would pass
  // without the click doing anything.
  store->hidden.set({Day::santa});
  showPage();
  auto* button = flyButton();
  ASSERT_NE(button, nullptr);
  const auto f = stage.absoluteFrame(button);
  click({f.x + f.w / 2, f.y + f.h / 2});
  EXPECT_EQ(store->santaFlights(), 1);
  EXPECT_FALSE(store->hidden().count(Day::santa));

  // The flight is set by hand here; the click above is only checked for raising the request count
  // from 0 to 1.
  store->santaFlying.set(true);
  showPage();
  RunLoop::advance(0.3);
  refresh();
  EXPECT_TRUE(shows("On his way\u2026"));
  EXPECT_FALSE(shows("Fly past now"));
  // Looked up and measured again, since the page has been shown anew since the first click. A
  // button still taking clicks would bring the count to 2.
  const auto g = stage.absoluteFrame(flyButton());
  click({g.x + g.w / 2, g.y + g.h / 2});
  EXPECT_EQ(store->santaFlights(), 1);  // disabled while he flies
}

}  // namespace
}  // namespace bk
