#include <gtest/gtest.h>

#include "UiTest.h"
#include "platform/ui/Text.h"

using namespace bk::ui;
using bk::test::frameOf;

namespace {

class LayoutTest : public bk::test::UiTest {
 protected:
  // Lays `v` out in a window of `size` and keeps the stage for frame queries.
  Stage& lay(const View& v, Size size) {
    stage.setRoot([v] { return v; });
    stage.layout(size);
    return stage;
  }
  static View box(double w, double h, int tag) { return Fill(Color::black()).frame(w, h).id(tag); }
  static View wide(int tag) {
    return Fill(Color::black()).frame(Frame().maxWidth(infinity)).frame(std::nullopt, 10.0).id(tag);
  }
  Stage stage;
};

// The wrapping layout of the app chips: children side by side, a new line when the
// next one would pass the width, each line's children centred on its height.
struct FlowLayout : CustomLayout {
  double spacing, lineSpacing;
  FlowLayout(double s, double l) : spacing(s), lineSpacing(l) {}
  using Line = std::vector<std::pair<int, Size>>;
  std::vector<Line> lines(const Subviews& c, double width) const {
    std::vector<Line> out(1);
    double run = 0;
    for (int i = 0; i < int(c.size()); ++i) {
      const Size s = c[i].sizeThatFits({});
      const double gap = out.back().empty() ? 0 : spacing;
      if (!out.back().empty() && run + gap + s.w > width) {
        out.push_back({{i, s}});
        run = s.w;
      } else {
        out.back().push_back({i, s});
        run += gap + s.w;
      }
    }
    return out;
  }
  static double height(const Line& l) {
    double h = 0;
    for (auto& e : l) h = std::max(h, e.second.h);
    return h;
  }
  Size sizeThatFits(Proposal p, const Subviews& c) override {
    const double w = p.w && std::isfinite(*p.w) ? *p.w : 400;
    const auto ls = lines(c, w);
    double h = lineSpacing * (ls.size() - 1);
    for (auto& l : ls) h += height(l);
    return {w, h};
  }
  void placeSubviews(Rect b, Proposal, const Subviews& c) override {
    double top = b.y;
    for (auto& l : lines(c, b.w)) {
      const double lh = height(l);
      double pen = b.x;
      for (auto& [i, s] : l) {
        c[i].place({pen, top + (lh - s.h) / 2}, Proposal::exactly(s));
        pen += s.w + spacing;
      }
      top += lh + lineSpacing;
    }
  }
};

TEST_F(LayoutTest, StacksPlaceChildrenWithSpacingAndAlignment) {
  // A horizontal stack is as wide as its children plus the gaps, and is centred in the window.
  lay(HStack(VAlign::top, 10, {box(20, 30, 1), box(40, 10, 2)}), {200, 100});
  EXPECT_EQ(frameOf(stage, 1), (Rect{65, 35, 20, 30}));
  EXPECT_EQ(frameOf(stage, 2), (Rect{95, 35, 40, 10}));

  lay(HStack(VAlign::bottom, 4, {box(20, 30, 1), box(40, 10, 2)}), {64, 30});
  EXPECT_EQ(frameOf(stage, 2).y, 20);

  lay(VStack(HAlign::leading, 6, {box(50, 10, 1), box(20, 10, 2)}), {50, 26});
  EXPECT_EQ(frameOf(stage, 2), (Rect{0, 16, 20, 10}));
  lay(VStack(HAlign::trailing, 6, {box(50, 10, 1), box(20, 10, 2)}), {50, 26});
  EXPECT_EQ(frameOf(stage, 2).x, 30);

  // Empty views take no place and no spacing; a spacer pushes to the far end.
  lay(HStack(10, {box(20, 10, 1), Empty(), box(20, 10, 2)}), {50, 10});
  EXPECT_EQ(frameOf(stage, 2).x, 30);
  lay(HStack(0, {box(20, 10, 1), Spacer(), box(20, 10, 2)}), {300, 10});
  EXPECT_EQ(frameOf(stage, 2).x, 280);

  // ZStack and overlay alignment.
  lay(ZStack({box(100, 50, 1), box(10, 10, 2)}, Alignment::bottomTrailing()), {100, 50});
  EXPECT_EQ(frameOf(stage, 2), (Rect{90, 40, 10, 10}));
  lay(box(100, 50, 1).overlay(box(10, 10, 2), Alignment::topLeading()), {100, 50});
  EXPECT_EQ(frameOf(stage, 2), (Rect{0, 0, 10, 10}));
}

TEST_F(LayoutTest, InfiniteWidthSiblingsShareWhatIsLeftEqually) {
  lay(HStack(0, {wide(1), box(50, 10, 2), wide(3)}), {350, 10});
  EXPECT_EQ(frameOf(stage, 1), (Rect{0, 0, 150, 10}));
  EXPECT_EQ(frameOf(stage, 2).x, 150);
  EXPECT_EQ(frameOf(stage, 3), (Rect{200, 0, 150, 10}));

  // With spacing, the gaps come off first.
  lay(HStack(10, {wide(1), wide(2), wide(3)}), {320, 10});
  EXPECT_DOUBLE_EQ(frameOf(stage, 2).w, 100);
  EXPECT_DOUBLE_EQ(frameOf(stage, 3).x, 220);
}

TEST_F(LayoutTest, FramesClampToTheirMinimumAndMaximum) {
  // At least 30 high, content centred; as wide as offered with maxWidth infinity.
  lay(box(20, 16, 1).frame(Frame().minHeight(30).maxWidth(infinity), Alignment::leading()).id(2), {200, 100});
  EXPECT_EQ(frameOf(stage, 2), (Rect{0, 35, 200, 30}));
  EXPECT_EQ(frameOf(stage, 1), (Rect{0, 42, 20, 16}));
  // A maximum smaller than the child's ideal size caps it.
  lay(Fill(Color::black()).frame(Frame().maxWidth(80)).frame(std::nullopt, 10.0).id(1), {200, 10});
  EXPECT_EQ(frameOf(stage, 1).w, 80);
  // An ideal size answers an open proposal.
  const Size ideal = lay(Fill(Color::black()).frame(Frame().idealWidth(70).maxWidth(infinity)), {200, 10}).measure({});
  EXPECT_EQ(ideal.w, 70);
}

TEST_F(LayoutTest, FixedSizeKeepsTheIdealSize) {
  const QString words = "A sentence long enough to wrap in a narrow column";
  lay(Text(words).id(1).frame(60.0, std::nullopt), {200, 400});
  const Rect wrapped = frameOf(stage, 1);
  EXPECT_LE(wrapped.w, 60);
  lay(Text(words).id(1).fixedSize().frame(60.0, std::nullopt), {200, 400});
  const Rect fixed = frameOf(stage, 1);
  EXPECT_GT(fixed.w, 60);
  EXPECT_LT(fixed.h, wrapped.h);
  // Fixed only vertically: wraps to the width but keeps all its lines.
  lay(Text(words).id(1).fixedSize(false, true).frame(60.0, 20.0), {200, 400});
  EXPECT_EQ(frameOf(stage, 1).h, wrapped.h);
}

TEST_F(LayoutTest, NegativePaddingPullsTheNextViewCloser) {
  // A title with -8 below in a stack of spacing 14 leaves the next view 6 points away.
  lay(VStack(HAlign::leading, 14, {box(40, 12, 1).padding(kTop, 8).padding(kBottom, -8), box(40, 10, 2)}), {40, 36});
  EXPECT_EQ(frameOf(stage, 2).y - (frameOf(stage, 1).y + 12), 6);
  lay(box(40, 40, 1).padding(-5).id(2), {100, 100});
  EXPECT_EQ(frameOf(stage, 2).w, 30);
  EXPECT_EQ(frameOf(stage, 1).x, frameOf(stage, 2).x - 5);
}

TEST_F(LayoutTest, ViewThatFitsChoosesTheFirstChildThatFits) {
  const View v = ViewThatFits({box(300, 10, 1), box(200, 10, 2), box(100, 10, 3)}, true, false);
  lay(v, {400, 10});
  EXPECT_EQ(frameOf(stage, 1).w, 300);
  lay(v, {250, 10});
  EXPECT_EQ(frameOf(stage, 2).w, 200);
  EXPECT_EQ(frameOf(stage, 1).w, 0);
  lay(v, {50, 10});  // nothing fits: the last one
  EXPECT_EQ(frameOf(stage, 3).w, 100);
}

TEST_F(LayoutTest, FlowLayoutBreaksLinesAsWordsDo) {
  auto flow = [](std::vector<Size> sizes) {
    Children c;
    for (int i = 0; i < int(sizes.size()); ++i) c.push_back(box(sizes[i].w, sizes[i].h, i + 1));
    return Layout(std::make_shared<FlowLayout>(10, 6), c);
  };
  // A child ending exactly at the width stays on the line.
  lay(flow({{150, 20}, {160, 10}, {100, 20}}), {320, 100});
  EXPECT_EQ(frameOf(stage, 2).x - frameOf(stage, 1).x, 160);
  EXPECT_EQ(frameOf(stage, 2).y - frameOf(stage, 1).y, 5);  // centred on the 20-point line
  EXPECT_EQ(frameOf(stage, 3).x, frameOf(stage, 1).x);
  EXPECT_EQ(frameOf(stage, 3).y - frameOf(stage, 1).y, 26);  // 20 + line spacing 6
  // A child wider than the width is never squeezed: it takes a line of its own.
  lay(flow({{50, 10}, {400, 10}, {50, 10}}), {320, 100});
  EXPECT_EQ(frameOf(stage, 2).w, 400);
  EXPECT_EQ(frameOf(stage, 2).y - frameOf(stage, 1).y, 16);
  EXPECT_EQ(frameOf(stage, 3).y - frameOf(stage, 2).y, 16);
  // It reports the width offered and the lines' height; open width measures 400.
  lay(flow({{50, 10}, {50, 10}}), {320, 100});
  EXPECT_EQ(stage.measure({320.0, std::nullopt}), (Size{320, 10}));
  EXPECT_EQ(stage.measure({}), (Size{400, 10}));
}

TEST_F(LayoutTest, FirstBaselineAlignmentLinesUpTexts) {
  lay(HStack(VAlign::firstBaseline, 8,
             {Text("Big").font(Font::custom("Fredoka", 22, Weight::semibold)).id(1),
              Text("small").font(Font::custom("Nunito", 12)).id(2)}),
      {300, 100});
  const Rect big = frameOf(stage, 1), small = frameOf(stage, 2);
  const double bigBase =
      big.y + layoutText("Big", {Font::custom("Fredoka", 22, Weight::semibold)}, std::nullopt)->ascent;
  const double smallBase = small.y + layoutText("small", {Font::custom("Nunito", 12)}, std::nullopt)->ascent;
  EXPECT_NEAR(bigBase, smallBase, 0.01);
  EXPECT_GT(small.y, big.y);
}

TEST_F(LayoutTest, TextBreaksBetweenWordsAndStandsAsWideAsItsLongestWord) {
  const Font f = Font::custom("Nunito", 13);
  const auto wide = [&](const QString& s) { return layoutText(s, {f}, std::nullopt)->size.w; };
  // Narrower than one word: each word whole on its own line, the text as wide as the longest.
  auto r = layoutText("Hide all", {f}, 5);
  ASSERT_EQ(r->lines.size(), 2u);
  EXPECT_EQ(r->lines[0].text, "Hide");
  EXPECT_EQ(r->lines[1].text, "all");
  EXPECT_NEAR(r->size.w, wide("Hide"), 0.01);
  r = layoutText("Snowflakes", {f, 0, 2}, 20);
  EXPECT_EQ(r->lines.size(), 1u);
  EXPECT_NEAR(r->size.w, wide("Snowflakes"), 0.01);
  // In a stack too narrow for it the label keeps its longest word.
  lay(HStack(0, {Text("Hide all").font(f).id(1)}), {5, 100});
  EXPECT_NEAR(frameOf(stage, 1).w, wide("Hide"), 0.01);
  // An editor's lines break inside a word that does not fit.
  TextStyle field{f};
  field.breakWords = true;
  r = layoutText("Snowflakes", field, wide("Snow"));
  EXPECT_GT(r->lines.size(), 1u);
  EXPECT_LE(r->size.w, wide("Snow") + 0.01);
}

TEST_F(LayoutTest, TextTruncatesShrinksAndReportsContentHeight) {
  const Font f = Font::custom("Nunito", 13);
  const QString s = "Merry Christmas from all of us";
  const double natural = layoutText(s, {f}, std::nullopt)->size.w;
  // One line, too narrow: cut to the width.
  lay(Text(s).font(f).lineLimit(1).id(1), {natural / 2, 40});
  EXPECT_NEAR(frameOf(stage, 1).w, natural / 2, 0.01);
  EXPECT_NE(layoutText(s, {f, 0, 1}, natural / 2)->lines[0].text, s);
  // Minimum scale factor: shrinks before it cuts.
  TextStyle shrink{f, 0, 1, 0.8};
  auto r = layoutText(s, shrink, natural * 0.9);
  EXPECT_LT(r->scale, 1);
  EXPECT_GE(r->scale, 0.8);
  EXPECT_EQ(r->lines[0].text, s);
  // The content's ideal height at a width (what the popover is sized by).
  Stage st;
  st.setRoot([] {
    return VStack(0, {Fill(Color::black()).frame(std::nullopt, 120.0), Fill(Color::black()).frame(10.0, 30.0)});
  });
  EXPECT_EQ(st.measure({460.0, std::nullopt}).h, 150);
}

// A text far longer than a screen shows (a megabyte read from a file) is laid out only as
// far as a screen could show it, however it is broken.
TEST_F(LayoutTest, AVeryLongTextIsLaidOutOnlyAsFarAsAScreenShows) {
  const Font f = Font::custom("Nunito", 13);
  for (const QString& text : {QString(1 << 20, 'W'), QString("Merry ").repeated(1 << 17) + "Christmas"}) {
    qsizetype laid = 0;
    for (const auto& line : layoutText(text, {f}, 300.0)->lines) laid += line.text.size();
    EXPECT_GT(laid, 0);
    EXPECT_LT(laid, text.size() / 10);
    // Lines break between words: the one long word stands on one line.
    const bool words = text.contains(' ');
    const auto two = layoutText(text, {f, 0, 2}, 300.0);
    ASSERT_EQ(two->lines.size(), words ? 2u : 1u);
    if (words) {
      EXPECT_LE(two->lines[1].width, 300.01);
    }
    const auto head = layoutText(text + "!", {f, 0, 1, 1, Truncation::head}, 300.0);
    EXPECT_TRUE(head->lines[0].text.endsWith("!"));
  }
}

}  // namespace
