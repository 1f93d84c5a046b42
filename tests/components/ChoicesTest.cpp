/*
 * Drives the choice controls and action buttons on the fixture's live stage. A test gives show() a
 * lambda that builds the view, finds elements by tag or node kind, and clicks at computed points.
 * State lives outside the view, in Held bindings, counters or the store, so a click's effect is
 * read there and in the labels and frames that click() rebuilds. The PreviewValuesTest cases call
 * plain value functions without a stage.
 */
#include <gtest/gtest.h>

#include "ComponentTest.h"
#include "components/Buttons.h"
#include "components/Choices.h"
#include "components/Palette.h"
#include "components/PictureRow.h"

using namespace bk;
using namespace bk::ui;

class ChoicesTest : public test::ComponentTest {};

TEST_F(ChoicesTest, SwatchesSelectByClickIncludingTheColourlessOneAndEqualValuesShareTheRing) {
  using Opt = std::tuple<int, QString, std::optional<Color>>;
  const std::vector<Opt> options{
      {1, "Red", Color(1, 0, 0)}, {2, "None", std::nullopt}, {1, "Also red", Color(0.9, 0, 0)}};
  test::Held<int> sel(1);
  show([&] { return Swatches<int>(options, sel.binding()).id(1); }, {300, 60});
  EXPECT_EQ(selectedLabels(), (std::vector<QString>{"Red", "Also red"}));
  // The three swatches stand in one row, so the middle of the whole frame falls on the second one,
  // None. After this click the two options valued 1 lose the ring together.
  const Rect r = frameOf(1);
  click({r.x + r.w / 2, r.y + r.h / 2});
  EXPECT_EQ(*sel.value, 2);
  EXPECT_EQ(selectedLabels(), std::vector<QString>{"None"});
  click({r.x + r.w / 2, r.y + r.h / 2});
  EXPECT_EQ(*sel.writes, 2);  // the chosen value is written again
  *sel.value = 9;
  // The value was set behind the binding, which neither counts a write nor rebuilds the view. No
  // option has the value 9, so nothing may stay selected.
  refresh();
  EXPECT_TRUE(selectedLabels().empty());
}

TEST_F(ChoicesTest, PictureRowItemsShareTheWidthAlignAtTheTopAndAnEmptyRowIsTwelveHigh) {
  const std::vector<std::pair<int, QString>> options{{0, "Small"}, {1, "Tall"}, {2, "Wide"}};
  test::Held<int> sel(1);
  show(
      [&] {
        return VStack(
            {PictureRow<int>(options, sel.binding(),
                             [](const int& v) { return Rectangle().frame(30.0, v == 1 ? 60.0 : 20.0).id(10 + v); })
                 .id(1),
             PictureRow<int>({}, sel.binding(), [](const int&) { return Empty(); }).id(2), Spacer()});
      },
      {300, 300});
  EXPECT_DOUBLE_EQ(frameOf(2).h, 12);
  EXPECT_DOUBLE_EQ(frameOf(10).y, frameOf(11).y);
  // Three cells split 300 into 100 each, and as both pictures are 30 wide their left edges are one
  // cell apart.
  EXPECT_NEAR(frameOf(11).x - frameOf(10).x, 100, 0.01);
  EXPECT_EQ(selectedLabels(), std::vector<QString>{"Tall"});
  // A click on the empty part of a cell, below a short picture, still chooses it.
  click({frameOf(12).x + 15, frameOf(12).y + 40});
  // The Wide picture is 20 high, so 40 below its top is outside it but within the row that Tall
  // makes 60 high.
  EXPECT_EQ(*sel.value, 2);
}

TEST(PreviewValuesTest, LightSwatchCyclesItsPaletteToThreeBulbs) {
  // Bulb i takes colour i modulo the palette's size: with two colours the third bulb wraps to red,
  // and a fourth colour is left out.
  EXPECT_EQ(lightSwatchBulbs({"red"}), (QStringList{"red", "red", "red"}));
  EXPECT_EQ(lightSwatchBulbs({"red", "gold"}), (QStringList{"red", "gold", "red"}));
  EXPECT_EQ(lightSwatchBulbs({"a", "b", "c", "d"}), (QStringList{"a", "b", "c"}));
  EXPECT_EQ(bulbPalette(LightColours::warmWhite), (QStringList{"white", "white", "white"}));
}

TEST(PreviewValuesTest, BulbScaleKeepsTwoDecimalsWithHalvesAwayFromZero) {
  struct Case {
    double in, out;
  } cases[] = {{0.8437, 0.84}, {0.8462, 0.85}, {0.845, 0.85}, {1.25, 1.25}, {0.7, 0.7}};
  // 0.845 tells the rounding rules apart, as half to even would give 0.84. The tolerance allows
  // for decimals that a double cannot hold exactly.
  for (const Case& c : cases) EXPECT_NEAR(bulbScaleStep(c.in), c.out, 1e-9) << c.in;
}

TEST_F(ChoicesTest, BulbSizeSliderStoresRoundedValuesAndPreviewGrowsWithTheScale) {
  test::Held<double> scale(1.0);
  show(
      [&] {
        return VStack({BulbSizeControl(scale.binding(), BulbShape::round, LightColours::colourful), Spacer()});
      },
      {300, 120});
  // The preview's bulbs are 9 by 15.75 points at 1.4 times the scale.
  const auto previewMatches = [&](double k) {
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(frameOf(i).w, 9 * 1.4 * k, 0.01) << i;
      EXPECT_NEAR(frameOf(i).h, 15.75 * 1.4 * k, 0.01) << i;
    }
  };
  previewMatches(1.0);
  const Rect slider = frameOfFirst<SliderNode>();
  click({slider.x + slider.w * 0.3, slider.y + slider.h / 2});
  EXPECT_NE(*scale.value, 1.0);
  EXPECT_NEAR(*scale.value * 100, std::round(*scale.value * 100), 1e-9);
  EXPECT_GE(*scale.value, 0.7);
  EXPECT_LT(*scale.value, 1.0);
  previewMatches(*scale.value);
}

TEST_F(ChoicesTest, ShowTheTreeBringsBackTheTreeAndThePagesOwnDecoration) {
  struct Case {
    DaySet hidden, after;
  } cases[] = {{{Day::tree}, {}}, {{Day::tree, Day::treeLights}, {}}, {{Day::tree, Day::stockings}, {Day::stockings}}};
  for (const Case& c : cases) {
    // The click in the previous case changed the hidden set, so both sets are written afresh.
    store->opened.set({Day::tree, Day::treeLights, Day::stockings});
    store->hidden.set(c.hidden);
    show(
        [&] {
          return VStack({TreeNeeded(Color::white(), Day::treeLights, "Turn on the tree to see these."), Spacer()});
        },
        {400, 200});
    const Rect button = frameOfFirst<ButtonNode>();
    click({button.x + button.w / 2, button.y + button.h / 2});
    // The tree and the page's own decoration come back, while stockings, hidden separately, stay
    // hidden.
    EXPECT_EQ(store->hidden(), c.after);
  }
}

TEST_F(ChoicesTest, DisabledActionButtonIgnoresClicksButKeepsItsLabel) {
  for (bool enabled : {true, false}) {
    int runs = 0;
    show(
        [&] {
          return VStack(
              {ActionButton("shuffle", "Shuffle now", Color::white(), enabled, std::nullopt, [&] { ++runs; }).id(1),
               Spacer()});
        },
        {300, 100});
    EXPECT_DOUBLE_EQ(frameOf(1).h, 36);
    clickCentre(1);
    EXPECT_EQ(runs, enabled ? 1 : 0);
    EXPECT_EQ(labels(), std::vector<QString>{"Shuffle now"});
  }
}

TEST_F(ChoicesTest, RedTintTurnsToRedOnDarkOnlyInTheDarkScheme) {
  auto inkOf = [&](std::optional<Color> tint, bool dark) {
    show([&] { return ActionButton("trash", "Take all down", Color::white(), true, tint, [] {}).frame(300.0, 36.0); },
         {300, 36}, dark);
    // The most saturated pixel is the symbol's or title's ink.
    const QImage img = picture(2);
    QColor best;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        const QColor c = img.pixelColor(x, y);
        // Translucent pixels are skipped, as their colour is not the full ink. The first opaque
        // one replaces the still invalid best, and a tie keeps the earlier pixel.
        if (c.alpha() == 255 && (!best.isValid() || c.hsvSaturation() > best.hsvSaturation())) best = c;
      }
    return best;
  };
  auto near = [](QColor a, Color b) {
    return std::abs(a.redF() - b.r) < 0.02 && std::abs(a.greenF() - b.g) < 0.02 && std::abs(a.blueF() - b.b) < 0.02;
  };
  EXPECT_TRUE(near(inkOf(Brand::red, false), Brand::red));
  EXPECT_TRUE(near(inkOf(Brand::red, true), Brand::redOnDark));
  // Pine stays pine on dark, so the swap belongs to the red tint and not to the scheme alone.
  EXPECT_TRUE(near(inkOf(Palette::pine, true), Palette::pine));
}

TEST_F(ChoicesTest, UndoStripKeepsOneLineAndItsButtonWholeAtTheEnd) {
  int undos = 0;
  const QString text = "A stocking with a very long name indeed was removed from the mantelpiece just now";
  show([&] { return VStack({UndoStrip(text, [&] { ++undos; }).id(1), Spacer()}); }, {260, 100});
  EXPECT_LT(frameOf(1).h, 30);
  const Rect button = frameOfFirst<ButtonNode>();
  // However long the text, the button ends at the strip's 260-point edge: the text gives way, not
  // the button.
  EXPECT_NEAR(button.x + button.w, 260, 0.5);
  EXPECT_GE(button.h, 26);
  click({button.x + button.w / 2, button.y + button.h / 2});
  EXPECT_EQ(undos, 1);
}
