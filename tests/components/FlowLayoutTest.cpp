/*
 * Checks how FlowLayout breaks children into lines, and how Flow and AppChip measure and place
 * themselves. The line cases call lines() directly with bare sizes; the others measure views on a
 * stage, mostly by comparing frames found by tag. Both spacings are 6 in the flows here, and gaps
 * count towards a line's width.
 */
#include <gtest/gtest.h>

#include "ComponentTest.h"
#include "components/FlowLayout.h"

using namespace bk;
using namespace bk::ui;

namespace {

std::vector<std::vector<int>> indices(const std::vector<FlowLayout::Line>& lines) {
  std::vector<std::vector<int>> out;
  for (const auto& line : lines) {
    // A line is opened before its children are read, so an empty line stays visible as an empty
    // list.
    out.emplace_back();
    for (const auto& e : line) out.back().push_back(e.index);
  }
  return out;
}

}  // namespace

TEST(FlowLinesTest, BreaksOnlyWhenTheNextChildWouldPassTheWidth) {
  const FlowLayout flow(6, 6);
  struct Case {
    std::vector<double> widths;
    double width;
    std::vector<std::vector<int>> lines;
  } cases[] = {
      {{40, 40, 14}, 100, {{0, 1}, {2}}},      // 106 is more than 100
      {{40, 40, 8}, 100, {{0, 1, 2}}},         // ends exactly at the width
      {{30, 150, 30}, 100, {{0}, {1}, {2}}},   // too wide: a line of its own
      {{20, 20}, 0, {{0}, {1}}},               // nothing fits: one per line
      {{20, 20, 900}, infinity, {{0, 1, 2}}},  // unbounded: one line
      {{}, 100, {{}}},                         // never empty
  };
  for (const Case& c : cases) {
    std::vector<Size> sizes;
    for (double w : c.widths) sizes.push_back({w, 20});
    EXPECT_EQ(indices(flow.lines(sizes, c.width)), c.lines) << c.width;
  }
}

class FlowTest : public test::ComponentTest {};

TEST_F(FlowTest, MeasuresOfferedWidthAndLineHeightsAndCentresChildrenOnTheirLine) {
  // Lines 28, 20 and 28 high with line spacing 6: 88.
  Children kids{Rectangle().frame(60.0, 28.0).id(1), Rectangle().frame(60.0, 20.0).id(2),
                Rectangle().frame(90.0, 20.0).id(3), Rectangle().frame(90.0, 28.0).id(4)};
  // 60 + 6 + 60 = 126 fits in 130; a 90 fits neither after that nor beside the other 90, giving
  // three lines.
  show([kids] { return VStack({Flow(6, 6, kids).id(9), Spacer()}); }, {130, 300});
  EXPECT_DOUBLE_EQ(frameOf(9).w, 130);
  EXPECT_DOUBLE_EQ(frameOf(9).h, 88);
  EXPECT_DOUBLE_EQ(frameOf(2).x, 66);
  EXPECT_DOUBLE_EQ(frameOf(2).y - frameOf(9).y, 4);  // 20 high on a 28-high line
  EXPECT_DOUBLE_EQ(frameOf(3).x, frameOf(9).x);
  // The second line starts at 28 + 6 = 34, the third at 34 + 20 + 6 = 60.
  EXPECT_DOUBLE_EQ(frameOf(3).y - frameOf(9).y, 34);
  EXPECT_DOUBLE_EQ(frameOf(4).y - frameOf(9).y, 60);
}

TEST_F(FlowTest, IdealWidthIsFourHundredAndNoChildrenMeasureZeroHigh) {
  auto layout = std::make_shared<FlowLayout>(6, 6);
  // fixedSize asks for the ideal size, so neither the 200-wide stage nor the 30-wide child decides
  // the width.
  show([] { return Flow(6, 6, {Rectangle().frame(30.0, 10.0)}).fixedSize().id(1); }, {200, 100});
  EXPECT_DOUBLE_EQ(frameOf(1).w, 400);
  EXPECT_DOUBLE_EQ(layout->sizeThatFits(Proposal{100.0, std::nullopt}, {}).h, 0);
  EXPECT_DOUBLE_EQ(layout->sizeThatFits(Proposal{100.0, std::nullopt}, {}).w, 100);
}

TEST_F(FlowTest, AnUnboundedWidthMeasuresTheOneLineItMakes) {
  Stage stage;
  stage.setRoot([] { return Flow(6, 6, {Rectangle().frame(30.0, 10.0), Rectangle().frame(50.0, 20.0)}); });
  const Size s = stage.measure({infinity, std::nullopt});
  // 30 + 6 + 50 = 86, and the taller child gives the height.
  EXPECT_DOUBLE_EQ(s.w, 86);
  EXPECT_DOUBLE_EQ(s.h, 20);
}

TEST_F(FlowTest, ChoosingAChipAddsTheCheckmarkAndTogglesThroughItsAction) {
  test::Held<bool> chosen(false);
  // The chip reads chosen while being built, so the new state shows after click() rebuilds the
  // view.
  auto root = [&] {
    return HStack(
        {AppChip("Terminal", std::nullopt, *chosen.value, [&] { *chosen.value = !*chosen.value; }).id(1), Spacer()});
  };
  show(root, {300, 40});
  const double before = frameOf(1).w;
  EXPECT_DOUBLE_EQ(frameOf(1).h, 28);
  clickCentre(1);
  EXPECT_TRUE(*chosen.value);
  EXPECT_GT(frameOf(1).w, before + 5);  // the checkmark and its spacing
  EXPECT_EQ(selectedLabels(), std::vector<QString>{"Terminal"});
}
