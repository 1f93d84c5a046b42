// Renders every view, control and effect of the view kit to PNG at 1x and 2x, for
// looking at: gallery [output folder] [fonts folder].
#include <QApplication>
#include <QDir>

#include "platform/ui/View.h"

using namespace bk::ui;

namespace {

// Builds one tall page of samples and paints it to a PNG at two scales. The builder functions
// return View values and main stacks them in one column; most go through section, which puts a
// caption over a white card, while darkCard draws its own night card. main first renders the page
// into an over-tall probe, measures the rows that were painted, and then renders again at that
// height. The colours here are shared by the samples, and the fonts folder has to be registered
// before the page that names its families is built.
const Color pine(0.18, 0.408, 0.306), gold(0.808, 0.627, 0.275), berry(0.698, 0.251, 0.22), cream(1, 0.992, 0.965);
const Color snowBody(0.969, 0.957, 0.937), nightBody(0.082, 0.106, 0.145), nightCard(0.125, 0.153, 0.2);

// The family is looked up by name, so the name has to match a font that registerFonts has made
// known.
Font nunito(double s, Weight w = Weight::regular) { return Font::custom("Nunito", s, w); }
Font fredoka(double s, Weight w = Weight::semibold) { return Font::custom("Fredoka", s, w); }

// Upper-cases the text itself, so callers pass titles in normal case.
View caption(const QString& s) {
  return Text(s.toUpper()).font(nunito(10, Weight::bold)).tracking(0.6).foreground(Color::secondary());
}

// The order of the modifiers matters: padding and the stretch to full width come before the
// background, so the white fill and the hairline border surround the stretched row and not just
// its content. Cards therefore line up whatever they hold.
View card(Children c) {
  return VStack(HAlign::leading, 10, std::move(c))
      .padding(12)
      .frame(Frame().maxWidth(infinity), Alignment::leading())
      .background(RoundedRectangle(12).fill(Color::white()))
      .overlay(RoundedRectangle(12).strokeBorder(Color::black(0.08), 0.75));
}

// Moves the children on into card, so the caller's list is used up here. The caption stays outside
// the card, 6 points above it.
View section(const QString& title, Children c) {
  return VStack(HAlign::leading, 6, {caption(title), card(std::move(c))});
}

// Shows one text feature per row. The page is 560 wide, less 20 of page padding and 12 of card
// padding on both sides, which leaves 496 points for a row. The samples for cutting are worded to
// be longer than that, and the shrinking one gets a narrower frame of 250, so keep them long when
// rewording. The tags in the wrapped sample are there to be seen as typed.
View texts() {
  return section(
      "Text",
      {
          Text("Nunito 14 regular, semibold, bold").font(nunito(14)),
          HStack(10, {Text("Regular").font(nunito(14)), Text("Semibold").font(nunito(14, Weight::semibold)),
                      Text("Bold").font(nunito(14, Weight::bold)), Text("Black").font(nunito(14, Weight::black))}),
          HStack(VAlign::firstBaseline, 8,
                 {Text("Snow Globe").font(fredoka(22)),
                  Text("DAY 12").font(nunito(11, Weight::bold)).tracking(0.6).foreground(gold),
                  Text("baseline").font(nunito(12)).foreground(Color::secondary())}),
          Text("Merry Christmas").font(Font::custom("Great Vibes", 30)).foreground(berry),
          Text("A long line of text that is cut at the end when it has only one line to live on")
              .font(nunito(13))
              .lineLimit(1),
          Text("A long line of text that is cut in the middle when it has only one line")
              .font(nunito(13))
              .lineLimit(1)
              .truncationMode(Truncation::middle),
          Text("Shrinks to 80 % before it is cut, on one line")
              .font(nunito(13, Weight::semibold))
              .lineLimit(1)
              .minimumScaleFactor(0.8)
              .frame(250.0, std::nullopt, Alignment::leading()),
          Text("Centred lines wrap as they need, never truncated, in the secondary colour. <b>Markup stays plain.</b>")
              .font(nunito(12.5))
              .foreground(Color::secondary())
              .multilineTextAlignment(TextAlignment::center),
          HStack(14,
                 {Text("24:59").font(fredoka(30)).monospacedDigit(), Text("11:11").font(fredoka(30)).monospacedDigit(),
                  Text("More tips").font(nunito(12, Weight::semibold)).underline().foreground(Color::secondary())}),
      });
}

// Traces a five-pointed star as ten corners, 36 degrees apart, alternating between the outer
// radius R and 0.45 of it. The radius comes from the width, while the height just places the
// centre, which sits 4 % low because the star reaches further up from its centre than down. For a
// 54 by 40 rect, R is 27, the inner radius 12.15 and the centre (27, 21.6).
QPainterPath star(Rect r) {
  QPainterPath p;
  const double cx = r.x + r.w / 2, cy = r.y + r.h / 2 + 0.04 * r.h, R = r.w / 2, ri = 0.45 * R;
  for (int k = 0; k < 10; ++k) {
    // Starting at minus a quarter turn puts the first corner at the top, since y grows downwards
    // here.
    const double a = -M_PI / 2 + k * M_PI / 5, d = k % 2 ? ri : R;
    const QPointF q(cx + d * std::cos(a), cy + d * std::sin(a));
    // The first corner opens the path and the other nine draw lines to it.
    k ? p.lineTo(q) : p.moveTo(q);
  }
  // Joins the last corner back to the first; without it the outline would miss one edge when
  // stroked.
  p.closeSubpath();
  return p;
}

View shapes() {
  // Forces the sample into the same 54 by 40 box whatever its own size, so the shapes can be
  // compared side by side.
  auto tile = [](View v, const QString& name) {
    return VStack(4, {v.frame(54.0, 40.0), Text(name).font(nunito(10)).foreground(Color::secondary())});
  };
  // The first row fills its shapes; the second shows borders, strokes and gradients. strokeBorder
  // and stroke are given neighbouring tiles so that the two can be told apart. The elliptical glow
  // fades to zero alpha and so gets a dark background to show against.
  return section(
      "Shapes",
      {
          HStack(VAlign::top, 10,
                 {
                     tile(Rectangle().fill(pine), "rect"),
                     tile(RoundedRectangle(12).fill(berry), "continuous"),
                     tile(RoundedRectangle(12, false).fill(berry), "circular"),
                     tile(Capsule().fill(gold), "capsule"),
                     tile(Circle().fill(Color(0.2, 0.4, 0.8)), "circle"),
                     tile(PathShape(star).fill(gold).stroke(Color(0.604, 0.427, 0.157),
                                                            StrokeStyle{1, {}, Qt::FlatCap, Qt::RoundJoin}),
                          "path"),
                 }),
          HStack(VAlign::top, 10,
                 {
                     tile(RoundedRectangle(9).strokeBorder(gold, 2), "border"),
                     tile(Circle().stroke(pine, 3), "stroke"),
                     tile(RoundedRectangle(7).strokeBorder(Color::secondary().opacity(0.45), StrokeStyle{1.2, {4, 3}}),
                          "dashed"),
                     tile(Fill(Gradient::linear(Gradient::spread({Color::white(), pine}), UnitPoint::leading(),
                                                UnitPoint::trailing())),
                          "linear"),
                     tile(Circle().fill(Gradient::radial({{gold.opacity(0.9), 0}, {gold.opacity(0), 1}},
                                                         UnitPoint::center(), 2, 24)),
                          "radial"),
                     tile(Fill(Gradient::elliptical({{Color(1, 0.84, 0.55), 0}, {Color(1, 0.84, 0.55, 0), 1}},
                                                    {0.55, 0.6}, 0, 0.7))
                              .background(Color(0.07, 0.1, 0.18)),
                          "elliptical"),
                 }),
      });
}

// Draws the symbols found in the resource folder as a grid, then a row of chosen ones in the
// sizes, weights and colours to compare.
View symbols() {
  // Listing the folder means a newly added SVG appears without a change here. Sorting by name
  // keeps the grid in the same order from run to run.
  const QStringList names = QDir(":/bk/symbols").entryList({"*.svg"}, QDir::Files, QDir::Name);
  Children rows, row;
  for (const QString& f : names) {
    // Cuts the four characters of ".svg" and nothing more, because symbol names have dots of their
    // own: "chevron.left.svg" must become "chevron.left".
    const QString n = f.chopped(4);
    row.push_back(Symbol(n).font(Font::system(15, Weight::semibold)).frame(26.0, 22.0).help(n));
    // Fourteen cells of 26 with thirteen gaps of 6 take 442 points, which fits the card's 496. A
    // wider cell or a longer row has to stay within that.
    if (row.size() == 14) {
      rows.push_back(HStack(6, row));
      row.clear();
    }
  }
  // Adds the last, shorter row. Thirty names give two full rows and one of two; with 28 the row is
  // already empty and the check keeps out a blank line.
  if (!row.empty()) rows.push_back(HStack(6, row));
  // The two snowflakes share one size and differ in weight alone, so a change in how weight is
  // drawn shows up here.
  rows.push_back(HStack(
      12, {
              Symbol("chevron.left").font(Font::system(12, Weight::semibold)),
              Text("All doors").font(nunito(13, Weight::semibold)),
              Symbol("gearshape").font(Font::system(15)),
              Symbol("power").font(Font::system(11)).foreground(Color::secondary().opacity(0.65)),
              Symbol("xmark.circle.fill").font(Font::system(15)).symbolColors(Color::white(), Color::black(0.55)),
              Symbol("checkmark.circle.fill").font(Font::system(18)).foreground(pine),
              Symbol("star.fill")
                  .font(Font::system(16))
                  .foreground(Gradient::linear(Gradient::spread({Color(1, 0.9, 0.5), gold}), UnitPoint::top(),
                                               UnitPoint::bottom())),
              Symbol("snowflake").font(Font::system(11, Weight::light)),
              Symbol("snowflake").font(Font::system(11, Weight::heavy)),
          }));
  return section("Symbols", {VStack(HAlign::leading, 4, rows)});
}

// Shows the controls at rest. The actions are empty and the bindings constant, so the picture
// depends on no model.
View controls() {
  // A button style is a function from the label and the pressed state to a view. Nothing in this
  // tool presses a button, so the pictures show the unpressed branch.
  auto outline = [](const ButtonConfiguration& c) {
    return c.label.font(nunito(13, Weight::bold))
        .padding(kHorizontal, 14)
        .frame(Frame().minHeight(32))
        .background(RoundedRectangle(9).strokeBorder(Color::secondary().opacity(0.3), 1))
        .opacity(c.pressed ? 0.6 : 1);
  };
  // The pressed opacity and scale come after the background, so label and fill fade and shrink
  // together as one piece.
  auto festive = [](const ButtonConfiguration& c) {
    return c.label.font(nunito(14, Weight::bold))
        .foreground(Color::white())
        .padding(kHorizontal, 18)
        .frame(Frame().minHeight(36))
        .background(RoundedRectangle(10).fill(berry))
        .opacity(c.pressed ? 0.85 : 1)
        .scaleEffect(c.pressed ? 0.96 : 1);
  };
  // Constant bindings give a fixed value to controls that expect one they can write to.
  auto on = Binding<bool>::constant(true), off = Binding<bool>::constant(false);
  // The outline button and the toggle appear both enabled and disabled, to compare the two looks.
  // The last button sets no style and carries its own background in its label.
  return section(
      "Controls",
      {
          HStack(10, {Button("Allow", [] {}).buttonStyle(outline),
                      Button("Allow", [] {}).buttonStyle(outline).disabled(true),
                      Button("Start focusing", [] {}).buttonStyle(festive),
                      Button([] {}, HStack(6, {Symbol("arrow.counterclockwise").font(Font::system(12, Weight::bold)),
                                               Text("Build it again").font(nunito(13, Weight::bold))})
                                        .frame(Frame().maxWidth(infinity).minHeight(36))
                                        .background(RoundedRectangle(10).fill(Color::primary().opacity(0.06))))}),
          HStack(12, {Toggle("on", on).tint(pine), Toggle("off", off).tint(pine),
                      Toggle("small", on).tint(pine).controlSize(ControlSize::small),
                      Toggle("disabled", on).tint(pine).disabled(true),
                      Slider(Binding<double>::constant(0.6), 0, 1).tint(pine).frame(120.0, std::nullopt),
                      Slider(Binding<double>::constant(0.3), 0, 1)
                          .tint(pine)
                          .controlSize(ControlSize::mini)
                          .frame(90.0, std::nullopt)}),
          HStack(8,
                 {
                     TextField("First name", Binding<QString>::constant(""))
                         .font(nunito(13))
                         .padding(kHorizontal, 10)
                         .frame(std::nullopt, 34.0)
                         .background(RoundedRectangle(9).fill(Color(0.93, 0.92, 0.9)))
                         .overlay(RoundedRectangle(9).strokeBorder(Color::secondary().opacity(0.3), 1)),
                     TextField("Last name", Binding<QString>::constant("Evergreen"))
                         .font(nunito(13))
                         .padding(kHorizontal, 10)
                         .frame(std::nullopt, 34.0)
                         .background(RoundedRectangle(9).fill(Color(0.93, 0.92, 0.9)))
                         .overlay(RoundedRectangle(9).strokeBorder(Color::secondary().opacity(0.3), 1)),
                 }),
          HStack(6, {Divider().frame(1.0, 20.0), Text("divider").font(nunito(11)).foreground(Color::secondary())}),
      });
}

// Sets children in rows from left to right and wraps at the given width. Measuring and placing
// both go through run, so the same width gives the same line breaks in both passes.
struct Flow : CustomLayout {
  // With no width proposed it measures as if 400 points were offered.
  Size sizeThatFits(Proposal p, const Subviews& c) override { return run(p.w.value_or(400), c, false); }
  // Places by the width of the bounds and ignores the proposal. That width should be the one
  // measured with, or the rows may break elsewhere and no longer match the height reported.
  void placeSubviews(Rect b, Proposal, const Subviews& c) override { run(b.w, c, true, b.x, b.y); }
  // Walks the children once, with x and y as the next free spot and lh as the tallest child of the
  // current row; `place` turns the walk from measuring into placing. At width 200, chips 90, 80
  // and 70 wide and 26 high put two on the first row and the third at y 32, so the height returned
  // is 58.
  Size run(double w, const Subviews& c, bool place, double x0 = 0, double y0 = 0) {
    double x = 0, y = 0, lh = 0;
    for (auto& s : c) {
      // An empty proposal asks the child for its natural size; the same size is handed back
      // exactly when it is placed.
      const Size z = s.sizeThatFits({});
      // The test for x above 0 keeps a child wider than the row from leaving an empty row before
      // it. The order of the assignments matters: y has to take in the old row's height before lh
      // is cleared.
      if (x > 0 && x + 6 + z.w > w) x = 0, y += lh + 6, lh = 0;
      if (place) s.place({x0 + x, y0 + y}, Proposal::exactly(z));
      x += z.w + 6;
      lh = std::max(lh, z.h);
    }
    // Reports the full width offered, not the widest row, and adds the last row's height, which y
    // does not yet include. No children give height 0.
    return {w, y + lh};
  }
};

// Three samples of sharing out width: wrapping chips, a strip that picks its own size, and bars
// that stretch around a fixed one.
View layouts() {
  Children chips;
  // "Mail" alone gets the check mark and the green fill, to show a chosen chip among plain ones.
  for (QString n : {"Files", "Mail", "Browser", "Music", "Terminal", "Calendar", "Photos", "Text Editor", "Maps"})
    chips.push_back(HStack(5, {Symbol(n == "Mail" ? "checkmark" : "app").font(Font::system(11, Weight::bold)),
                               Text(n).font(nunito(12, Weight::semibold))})
                        .padding(kHorizontal, 10)
                        .frame(std::nullopt, 26.0)
                        .background(Capsule().fill(n == "Mail" ? pine.opacity(0.18) : Color::black(0.05))));
  // Builds the same four-part strip at font size s, as one candidate for ViewThatFits below. Text
  // is fixed at its own size so that a strip reports the width it really needs instead of
  // squeezing. Size 13 gets 10 points of side padding; 12, 11 and 10 get 6, which narrows them
  // further.
  auto seg = [](double s) {
    Children c;
    for (QString t : {"Light", "Medium", "Heavy", "Blizzard"})
      c.push_back(Text(t)
                      .font(nunito(s, Weight::bold))
                      .fixedSize()
                      .foreground(t == "Medium" ? cream : Color::secondary())
                      .padding(kHorizontal, s < 12.5 ? 6 : 10)
                      .frame(Frame().maxWidth(infinity).minHeight(30))
                      .background(RoundedRectangle(8).fill(t == "Medium" ? Color(0.16, 0.19, 0.24) : Color::clear())));
    // Fixes the width but leaves the height open, so a strip that is too wide counts as not
    // fitting.
    return HStack(4, c).fixedSize(true, false);
  };
  // The candidates run from largest to smallest because the first that fits is taken, judged by
  // width alone. In the bar row the gold part keeps 40 points and the two sides share the rest:
  // 228 each of the card's 496.
  return section("Layout",
                 {
                     Layout(std::make_shared<Flow>(), chips),
                     ViewThatFits({seg(13), seg(12), seg(11), seg(10)}, true, false)
                         .padding(3)
                         .background(RoundedRectangle(11).fill(Color(0.93, 0.92, 0.9))),
                     HStack(0, {Fill(pine.opacity(0.3)).frame(Frame().maxWidth(infinity)).frame(std::nullopt, 12.0),
                                Fill(gold).frame(40.0, 12.0),
                                Fill(berry.opacity(0.3)).frame(Frame().maxWidth(infinity)).frame(std::nullopt, 12.0)}),
                 });
}

// Applies the effects to the same door where it can, so any difference between those tiles comes
// from the effect.
View effects() {
  // The stack centres its children, so the knob is offset from the middle: on a 40 by 56 door it
  // goes 13 right and 3.36 down, near the right edge. The number gets a frame as large as the
  // door, which is what lets it sit in the top left corner.
  auto door = [](double w, double h) {
    return ZStack({RoundedRectangle(9).fill(berry), Circle().fill(gold).frame(4.5, 4.5).offset(w / 2 - 7, 0.06 * h),
                   Text("1")
                       .font(fredoka(13))
                       .foreground(cream)
                       .padding(EdgeInsets{4, 6, 0, 0})
                       .frame(w, h, Alignment::topLeading())})
        .frame(w, h);
  };
  // The 52 by 60 frame leaves a 40 by 56 door 6 points at the sides and 2 above and below.
  auto tile = [](View v, const QString& name) {
    return VStack(4, {v.frame(52.0, 60.0), Text(name).font(nunito(10)).foreground(Color::secondary())});
  };
  // The 3-D door turns about its leading edge, like a hinge. The mask's two stops are both black
  // and differ in alpha alone, from opaque at the top to clear at the bottom.
  return section(
      "Effects",
      {
          HStack(VAlign::top, 8,
                 {
                     tile(door(40, 56).opacity(0.5), "opacity"),
                     tile(door(40, 56).rotationEffect(12), "rotation"),
                     tile(door(40, 56).scaleEffect(0.8), "scale"),
                     tile(door(40, 56).rotation3DEffect(-60, 0, 1, 0, UnitPoint::leading(), 0, 0.55), "3-D"),
                     tile(door(40, 56).blur(3), "blur"),
                     tile(door(40, 56).shadow(Color::black(0.3), 6, 0, 3), "shadow"),
                     tile(door(40, 56).saturation(0.2), "saturation"),
                     tile(door(40, 56).brightness(0.25), "brightness"),
                 }),
          HStack(
              VAlign::top, 8,
              {
                  tile(Fill(Gradient::linear(Gradient::spread({pine, gold, berry}), UnitPoint::leading(),
                                             UnitPoint::trailing()))
                           .mask(Fill(Gradient::linear({{Color::black(), 0}, {Color::black(0), 1}}, UnitPoint::top(),
                                                       UnitPoint::bottom()))),
                       "mask"),
                  tile(Fill(Gradient::linear(Gradient::spread({gold, berry}), UnitPoint::topLeading(),
                                             UnitPoint::bottomTrailing()))
                           .clipShape(Circle()),
                       "clip"),
                  tile(Text("Offset").font(nunito(12, Weight::bold)).offset(6, 8), "offset"),
                  tile(
                      ZStack(
                          {Capsule().fill(Color(1, 0.973, 0.925)).frame(64.0, 20.0).shadow(Color::black(0.15), 2, 0, 1),
                           Text("Start here").font(nunito(10, Weight::bold)).foreground(berry)}),
                      "tag"),
              }),
      });
}

// Nests two layers, a night card inside a night page, each made by padding and then a fill. The
// dark scheme is applied last so that it reaches everything inside, including the text that names
// no colour; the fills are fixed colours and do not depend on it.
View darkCard() {
  return VStack(HAlign::leading, 8,
                {
                    Text("Dark scheme").font(fredoka(20)).foreground(cream),
                    HStack(10, {Text("Secondary text").font(nunito(13)).foreground(Color::secondary()), Spacer(),
                                Toggle("t", Binding<bool>::constant(true)).tint(pine)}),
                    Rectangle().fill(Color::secondary().opacity(0.22)).frame(std::nullopt, 1.0),
                    HStack(8, {Symbol("sparkles").font(Font::system(12, Weight::semibold)).foreground(gold),
                               Text("Primary text in the dark").font(nunito(13, Weight::semibold))}),
                })
      .padding(14)
      .frame(Frame().maxWidth(infinity), Alignment::leading())
      .background(RoundedRectangle(12).fill(nightCard))
      .overlay(RoundedRectangle(12).strokeBorder(Color::white(0.1), 0.75))
      .padding(10)
      .background(RoundedRectangle(16).fill(nightBody))
      .colorScheme(ColorScheme::dark);
}

}  // namespace

int main(int argc, char** argv) {
  // Falls back to offscreen but respects a platform the caller has set. It has to run before the
  // application object is constructed.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QString out = argc > 1 ? argv[1] : "gallery";
  registerFonts(argc > 2 ? argv[2] : BK_FONTS_DIR);
  // Makes missing parent folders too. The result is not checked here; a folder that cannot be made
  // shows up as a failed save below.
  QDir().mkpath(out);
  // One page value serves the probe and both pictures, so the measured height belongs to what is
  // drawn. The outer font covers text that sets none, such as the toggle labels.
  const View page =
      VStack(HAlign::leading, 14, {texts(), shapes(), symbols(), controls(), layouts(), effects(), darkCard()})
          .padding(20)
          .frame(Frame().maxWidth(infinity), Alignment::topLeading())
          .background(snowBody)
          .font(nunito(13));
  Environment env;
  const double width = 560;
  // The probe is drawn at 1x, so one pixel row is one point. The opaque page background is what
  // marks the content's rows: outside it the middle column stays transparent. The page has to be
  // shorter than 4000 points to be measured whole.
  const QImage probe = renderImage(page, {width, 4000}, 1, env);
  // Crop to the content: the page is centred vertically in the probe.
  int top = 0, bottom = probe.height() - 1;
  while (top < bottom && probe.pixelColor(width / 2, top).alpha() == 0) ++top;
  while (bottom > top && probe.pixelColor(width / 2, bottom).alpha() == 0) --bottom;
  // Both ends are painted rows, hence the 1: rows 1200 to 2799 make 1600.
  const double height = bottom - top + 1;
  for (double scale : {1.0, 2.0}) {
    const QImage img = renderImage(page, {width, height}, scale, env);
    const QString file = QDir(out).filePath(QString("gallery@%1x.png").arg(int(scale)));
    // Stops at the first picture that cannot be written and reports it through the exit code.
    if (!img.save(file)) return 1;
    printf("%s %dx%d\n", qPrintable(file), img.width(), img.height());
  }
  return 0;
}
