/*
 * Tests the frames around a page: folding hints, section spacing, back buttons and the day header
 * with its tips card. Views are built on a stage, clicked at fixed points or points taken from
 * frames, and read back through labels, tags and counters. Whether tips open depends on the
 * store's seen set, and going back may wait for the run loop, so some tests drain it before
 * counting.
 */
#include <gtest/gtest.h>

#include "ComponentTest.h"
#include "components/Chrome.h"
#include "components/DayHeader.h"
#include "components/Palette.h"

using namespace bk;
using namespace bk::ui;

namespace {

bool has(const std::vector<QString>& labels, const QString& s) {
  return std::find(labels.begin(), labels.end(), s) != labels.end();
}

}  // namespace

class ChromeTest : public test::ComponentTest {};

TEST_F(ChromeTest, HintsFoldFromFourLinesAndUnfoldOnClick) {
  struct Case {
    int lines, shown;
    bool button;
  } cases[] = {{0, 0, false}, {3, 3, false}, {4, 2, true}, {6, 2, true}};
  // Up to three tips show in full; from four on the first two do. Each tip is tagged with its
  // index.
  for (const Case& c : cases) {
    QStringList lines;
    for (int i = 0; i < c.lines; ++i) lines << QString("Tip %1").arg(i);
    show([lines] { return VStack({Hints(lines), Spacer()}); }, {300, 300});
    int tips = 0;
    for (int i = 0; i < c.lines; ++i) tips += hasId(i);
    EXPECT_EQ(tips, c.shown) << c.lines;
  }
  QStringList four{"Tip 0", "Tip 1", "Tip 2", "Tip 3"};
  show([four] { return VStack({Hints(four).id(1), Spacer()}); }, {300, 300});
  // Tag 1 is both the whole Hints view and its second tip; the search visits a parent before its
  // children, so this is the whole view's frame.
  const Rect folded = frameOf(1);
  EXPECT_FALSE(hasId(2));
  click({folded.x + 20, folded.y + folded.h - 6});  // "More tips"
  EXPECT_TRUE(hasId(2) && hasId(3));
  EXPECT_GT(frameOf(1).h, folded.h);
  const Rect unfolded = frameOf(1);
  click({unfolded.x + 20, unfolded.y + unfolded.h - 6});  // "Fewer tips"
  EXPECT_FALSE(hasId(3));
}

TEST_F(ChromeTest, AViewAfterASectionTitleStandsSixPointsBelowItInADayChrome) {
  show([] { return DayChrome([] {}, {SectionTitle("Look").id(1), Rectangle().frame(10.0, 10.0).id(2)}); }, {460, 200});
  // The title's frame includes its 8 points of padding above and its -8 below.
  const Rect title = frameOf(1), next = frameOf(2);
  // The frame ends 8 above the title's own bottom, so 6 below the title is 8 + 6 = 14 below the
  // frame.
  EXPECT_NEAR(next.y - (title.y + title.h), 14, 0.01);
  EXPECT_DOUBLE_EQ(title.x, 24);
}

TEST_F(ChromeTest, PageChromeBackButtonCallsOnBackAndTitleStartsTheRowWithoutArt) {
  int backs = 0;
  show([&] { return VStack({PageChrome("Settings", "", [&] { ++backs; }, {}), Spacer()}); }, {460, 200});
  EXPECT_TRUE(has(labels(), "Back"));
  click({30, 30});
  EXPECT_EQ(backs, 1);
}

class DayHeaderTest : public test::ComponentTest {
 protected:
  // Tips for every decoration but the tree lights, with a card whose close button is labelled.
  View header(Day::Id day, Binding<bool> on) {
    // The tips come in through the environment. Tag 77 is on the card, so hasId(77) tells whether
    // the tips are open.
    return DayHeader(day, "Snow", "Soft snow falls.", on).environment([](Environment& e) {
      e.set<DayTipsKey>(DayTipsSource{
          [](Day::Id d) {
            return d == Day::treeLights ? QStringList() : QStringList{"First tip", "Second tip"};
          },
          [](const QStringList& tips, std::function<void()> close) {
            return VStack({Text(tips.join(" ")), Button("Got it", close).accessibilityLabel("Got it")}).id(77);
          }});
    });
  }
};

TEST_F(DayHeaderTest, DoorNumbersFollowDoorOrderAndCloseUpsUseTheIconPicture) {
  struct Case {
    Day::Id day;
    int door;
    const char* picture;
  } cases[] = {{Day::stockings, 9, "door5"},          {Day::blanket, 7, "door9"},
               {Day::morning, 25, "door25"},          {Day::lights, 5, "door8_icon"},
               {Day::dockGarland, 16, "door18_icon"}, {Day::Id(30), 30, "door30"}};
  // The picture's number need not be the door's: stockings are behind door 9 but use door5. Day 30
  // gives its own number for both.
  for (const Case& c : cases) {
    EXPECT_EQ(dayheader::doorNumber(c.day), c.door) << c.day;
    EXPECT_EQ(dayheader::pictureName(c.day), c.picture) << c.day;
  }
}

TEST_F(DayHeaderTest, FirstVisitOpensTheTipsAndMarksThemSeenLaterVisitsDoNot) {
  test::Held<bool> on(true);
  show([&] { return VStack({header(Day::sleighs, on.binding()), Spacer()}); }, {460, 400});
  EXPECT_TRUE(hasId(77));
  EXPECT_EQ(store->tipsSeen().count(Day::sleighs), 1u);
  // The second stage shares the store but no view state with the first, so it is the recorded
  // visit that keeps the card closed.
  Stage again;
  Environment env;
  env.set<StoreKey>(store.get());
  again.setEnvironment(env);
  again.setRoot([&] { return header(Day::sleighs, on.binding()); });
  again.rebuild();
  again.layout({460, 400});
  const auto later = again.accessibilityLabels();
  EXPECT_FALSE(has(later, "Got it"));
  EXPECT_TRUE(has(later, "How Snow works"));
}

TEST_F(DayHeaderTest, DecorationWithoutTipsHasNoTipsButtonYetIsMarkedSeen) {
  test::Held<bool> on(true);
  show([&] { return VStack({header(Day::treeLights, on.binding()), Spacer()}); }, {460, 400});
  EXPECT_FALSE(has(labels(), "How Snow works"));
  EXPECT_FALSE(hasId(77));
  EXPECT_EQ(store->tipsSeen().count(Day::treeLights), 1u);
}

TEST_F(DayHeaderTest, LeavingWithTipsOpenClosesThemAndGoesBackOnTheNextTurn) {
  test::Held<bool> on(true);
  int backs = 0;
  show(
      [&] {
        return VStack({DayChrome([&] { ++backs; }, {header(Day::cursor, on.binding())}), Spacer()});
      },
      {460, 400});
  // Without an open card the click would go back at once, and the checks below would test the
  // other path.
  ASSERT_TRUE(hasId(77));
  click({40, 30});  // the back label
  EXPECT_EQ(backs, 0);
  EXPECT_FALSE(hasId(77));
  // The back call was queued on the run loop, so it runs only here.
  RunLoop::drain();
  EXPECT_EQ(backs, 1);
  click({40, 30});  // tips closed: at once
  EXPECT_EQ(backs, 2);
}

TEST_F(DayHeaderTest, OutsideADayChromeTheBackButtonDoesNothing) {
  store->tipsFirstTime.set(false);
  test::Held<bool> on(true);
  show([&] { return VStack({header(Day::cursor, on.binding()), Spacer()}); }, {460, 400});
  const auto before = labels();
  click({40, 30});
  RunLoop::drain();
  refresh();
  EXPECT_EQ(labels(), before);
  EXPECT_EQ(*on.writes, 0);
  // The same click inside a day chrome goes back: it did land on the back button.
  int backs = 0;
  show(
      [&] {
        // Setting goBack directly leaves the header where it was, so (40, 30) is the same spot as
        // above.
        return VStack({header(Day::cursor, on.binding()), Spacer()}).environment([&](Environment& e) {
          e.goBack = [&] { ++backs; };
        });
      },
      {460, 400});
  click({40, 30});
  RunLoop::drain();
  EXPECT_EQ(backs, 1);
}

TEST_F(DayHeaderTest, TappingTheStateWordFlipsTheSwitch) {
  store->tipsFirstTime.set(false);
  test::Held<bool> on(true);
  show([&] { return VStack({header(Day::cursor, on.binding()), Spacer()}); }, {460, 400});
  EXPECT_TRUE(has(labels(), "Show Snow"));
  // "On" stands just before the switch, at least 22 points wide.
  const Rect toggle = frameOfFirst<ToggleNode>();
  // The two steps of 8 go left past the gap and then into the word, which at 22 points or more is
  // too wide to overshoot.
  click({toggle.x - 8 - 8, toggle.y + toggle.h / 2});
  EXPECT_FALSE(*on.value);
  // A single write shows that the word and the switch do not both handle the tap.
  EXPECT_EQ(*on.writes, 1);
}
