/*
 * Checks the rows of the settings page and the segmented control: the spoken form of key caps, the
 * lines between rows, the placing of the switch, and what a click writes. Each control works on a
 * test::Held value through its binding, and the tests read that value, or the number of writes,
 * after the click.
 */
#include <gtest/gtest.h>

#include "ComponentTest.h"
#include "components/Palette.h"
#include "components/Rows.h"
#include "components/Segmented.h"

using namespace bk;
using namespace bk::ui;

// Control and Command glyphs both read as Ctrl, words pass through as they are, and an empty list
// gives an empty string.
TEST(KeyCapsTest, ReadsGlyphsByTheirSpokenNames) {
  struct Case {
    QStringList keys;
    QString spoken;
  } cases[] = {
      {{"⌃", "⌥", "H"}, "Ctrl Alt H"},
      {{"⌘", "⇧", "K"}, "Ctrl Shift K"},
      {{"Ctrl", "Alt", "H"}, "Ctrl Alt H"},
      {{}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(keyCapsLabel(c.keys), c.spoken);
}

class RowsTest : public test::ComponentTest {};

TEST_F(RowsTest, HairlinesStandOnlyBetweenRows) {
  test::Held<bool> a(true), b(false);
  show(
      [&] {
        return VStack({Rows({SwitchRow("Snow", "", "", {}, "", a.binding()).id(1),
                             SwitchRow("Drifts", "", "", {}, "", b.binding()).id(2)}),
                       Spacer()});
      },
      {300, 200});
  const QImage img = picture();
  const Rect first = frameOf(1), second = frameOf(2);
  // Plain row: at least 30 high plus 7 of top padding.
  EXPECT_GE(first.h, 37);
  // The line is drawn at a row's top edge. The first row's top pixel must match the panel 10
  // points further down, while the second row's is clearly darker.
  const QColor panel = img.pixelColor(150, int(first.y) + 10);
  const QColor hidden = img.pixelColor(150, int(first.y));
  const QColor line = img.pixelColor(150, int(second.y));
  EXPECT_EQ(hidden, panel);
  EXPECT_LT(line.lightness(), panel.lightness() - 20);
}

TEST_F(RowsTest, ALongNoteWrapsAndTheSwitchStaysCentredAtTheTrailingEdge) {
  test::Held<bool> on(true);
  const QString note = "Only between sunset and midnight, so that the day stays calm and the evening glows.";
  show(
      [&] {
        return VStack({SwitchRow("Twinkle", note, "Day 7", {"Ctrl", "H"}, "moon.stars", on.binding()).id(1), Spacer()});
      },
      {300, 200});
  const Rect row = frameOf(1), toggle = frameOfFirst<ToggleNode>();
  EXPECT_GT(row.h, 50);  // title line and at least two note lines
  EXPECT_NEAR(toggle.x + toggle.w, 300, 0.5);
  // The switch is centred in what lies under the 7 points of top padding: in a row 57 high, at 7 +
  // 25 = 32.
  EXPECT_NEAR(toggle.y + toggle.h / 2, row.y + 7 + (row.h - 7) / 2, 0.5);
  click({toggle.x + toggle.w / 2, toggle.y + toggle.h / 2});
  EXPECT_FALSE(*on.value);
  const auto read = labels();
  EXPECT_EQ(std::count(read.begin(), read.end(), "Ctrl H"), 1);
}

// From 13 the sizes fall by one each time; from 11 the middle two stay at 11. Either way there are
// four and the last is 10.
TEST(SegmentedSizesTest, TriesFourSizesLargestFirst) {
  EXPECT_EQ(segmentedSizes(13), (std::vector<double>{13, 12, 11, 10}));
  EXPECT_EQ(segmentedSizes(11), (std::vector<double>{11, 11, 11, 10}));
}

class SegmentedTest : public test::ComponentTest {};

TEST_F(SegmentedTest, FillsTheWidthItFitsAndOverflowsAtTenPointsWhenNothingFits) {
  const std::vector<std::pair<int, QString>> options{{0, "Gentle drift"}, {1, "Steady flurry"}, {2, "Heavy blizzard"}};
  test::Held<int> sel(1);
  show([&] { return Segmented<int>(options, sel.binding()).id(1); }, {460, 60});
  EXPECT_DOUBLE_EQ(frameOf(1).w, 460);
  show([&] { return Segmented<int>(options, sel.binding()).id(1); }, {100, 60});
  EXPECT_GT(frameOf(1).w, 100);
}

TEST_F(SegmentedTest, ClickWritesEvenTheChosenValueAndOnlyTheChosenIsSelected) {
  const std::vector<std::pair<QString, QString>> options{{"a", "Soft"}, {"b", "Medium"}, {"c", "Bright"}};
  test::Held<QString> sel("b");
  show([&] { return Segmented<QString>(options, sel.binding()).id(1); }, {300, 60});
  EXPECT_EQ(selectedLabels(), std::vector<QString>{"Medium"});
  const Rect r = frameOf(1);
  // The middle of three segments is the one already chosen, so the write count shows a click that
  // the value cannot.
  click({r.x + r.w / 2, r.y + r.h / 2});
  EXPECT_EQ(*sel.writes, 1);
  EXPECT_EQ(*sel.value, "b");
  click({r.x + r.w - 8, r.y + 6});  // a clear corner of the last segment
  EXPECT_EQ(*sel.value, "c");
  *sel.value = "z";
  // No option has the value "z", so nothing is selected. It was set directly rather than by a
  // click, hence the refresh before reading.
  refresh();
  EXPECT_TRUE(selectedLabels().empty());
}
