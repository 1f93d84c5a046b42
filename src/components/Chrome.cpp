/*
 * Builds the page frames and small shared pieces as view values, each made by chaining layout,
 * paint and hit-testing modifiers. PageChrome draws its own back button and title row above the
 * caller's content, while DayChrome draws neither and puts the back callback into the environment
 * for a view inside to pick up. Pieces that need the colour scheme or local state are wrapped in a
 * Component, whose closure gets them from its context. Hints is the one piece with state, a flag
 * that says whether all its lines show.
 */
#include "components/Chrome.h"

#include <QObject>

#include "components/ArtImage.h"
#include "components/Palette.h"
#include "runtime/Fonts.h"

namespace bk {

using W = Fonts::TextWeight;

ui::View BackLabel() {
  return ui::HStack(ui::VAlign::center, 4,
                    {
                        ui::Symbol("chevron.left").font(ui::Font::system(12, ui::Weight::semibold)),
                        ui::Text(QObject::tr("All doors")).font(Fonts::text(13, W::semibold)),
                    })
      .foreground(ui::Color::secondary())
      .frame(ui::Frame().minHeight(32))
      .contentShape(ui::Rectangle());
}

ui::Font DisplayFont(double size) { return Fonts::heading(size); }

// The environment closure copies the callback into `goBack` instead of moving it, so the closure
// can be run more than once. DayHeader reads that field for its back button.
ui::View DayChrome(std::function<void()> onBack, ui::Children content) {
  return ui::VStack(ui::HAlign::leading, 14, std::move(content))
      .padding(ui::EdgeInsets{14, 24, 22, 24})
      .frame(ui::Frame().maxWidth(ui::infinity), ui::Alignment::leading())
      .environment([onBack = std::move(onBack)](ui::Environment& e) { e.goBack = onBack; });
}

ui::View PageChrome(const QString& title, const QString& art, std::function<void()> onBack, ui::Children content) {
  // The capture is by value, so the strings and the content behind the reference parameters are
  // copied and outlive this call.
  return ui::Component([=](ui::Ctx& c) {
    const bool dark = c.dark();
    ui::Children row;
    // With an empty `art` the row holds the title alone, with no gap left for a picture.
    if (!art.isEmpty())
      row.push_back(
          ArtImage(art)
              .padding(5)
              .frame(52.0, 52.0)
              .background(ui::RoundedRectangle(12).fill(Palette::card(dark)))
              .overlay(ui::RoundedRectangle(12).strokeBorder(Palette::line(dark), 0.75).allowsHitTesting(false)));
    row.push_back(ui::Text(title).font(DisplayFont(22)).foreground(ui::Color::primary()));
    ui::Children stack{
        Button(onBack, BackLabel()).accessibilityLabel(QObject::tr("Back")),
        HStack(ui::VAlign::center, 12, std::move(row)).padding(ui::kBottom, 4),
    };
    // The captured content is const in this closure and must serve later draws too, so its views
    // are copied into the stack and not moved.
    for (const ui::View& v : content) stack.push_back(v);
    return ui::VStack(ui::HAlign::leading, 12, std::move(stack))
        .padding(ui::EdgeInsets{14, 24, 20, 24})
        .frame(ui::Frame().maxWidth(ui::infinity), ui::Alignment::leading());
  });
}

ui::View Card(ui::Color color, ui::Children content) {
  return ui::Component([=](ui::Ctx& c) {
    return VStack(ui::HAlign::leading, 10, content)
        .padding(12)
        .frame(ui::Frame().maxWidth(ui::infinity), ui::Alignment::leading())
        // The card is scenery: clicks belong to what it holds.
        .background(ui::RoundedRectangle(12).fill(color).allowsHitTesting(false))
        .overlay(ui::RoundedRectangle(12).strokeBorder(Palette::line(c.dark()), 0.75).allowsHitTesting(false));
  });
}

// The bottom inset of -8 eats into the spacing of the stack around it: in a Card, whose spacing is
// 10, 2 points remain between the heading and the next view.
ui::View SectionTitle(const QString& text) {
  return ui::Text(text.toUpper())
      .font(Fonts::text(11, W::bold))
      .tracking(0.6)
      .foreground(ui::Color::secondary())
      .padding(ui::EdgeInsets{8, 4, -8, 0});
}

ui::View Hints(const QStringList& lines) {
  return ui::Component([lines](ui::Ctx& c) {
    auto showingAll = c.state<bool>(false);
    const bool folds = lines.size() >= 4;
    // Three lines all show and get no button; four lines show two and the button until the flag is
    // set. Folding from four up means that at least two lines are hidden whenever the button
    // appears.
    const qsizetype shown = !folds || showingAll.get() ? lines.size() : 2;
    ui::Children stack;
    for (qsizetype i = 0; i < shown; ++i)
      stack.push_back(ui::Text(lines[i])
                          .font(Fonts::text(12, W::regular))
                          .foreground(ui::Color::secondary())
                          .fixedSize(false, true)
                          .id(int(i)));
    if (folds)
      stack.push_back(ui::Button(
                          [showingAll] {
                            // The flag changes inside the animation block so that the lines
                            // appearing or going away are animated with it.
                            ui::withAnimation(ui::Animation::easeInOut(0.2),
                                              [&] { showingAll.set(!showingAll.get()); });
                          },
                          ui::Text(showingAll.get() ? QObject::tr("Fewer tips") : QObject::tr("More tips"))
                              .font(Fonts::text(12, W::semibold))
                              .foreground(ui::Color::secondary())
                              .underline())
                          .padding(ui::kTop, 2));
    return ui::VStack(ui::HAlign::leading, 4, std::move(stack))
        .frame(ui::Frame().maxWidth(ui::infinity), ui::Alignment::leading())
        .padding(ui::EdgeInsets{2, 4, 0, 0});
  });
}

// The line is an overlay that takes no clicks, so the row beneath it stays clickable up to its top
// edge.
ui::View withHairline(const ui::View& row) {
  return row.overlay(
      ui::Rectangle().fill(ui::Color::secondary().opacity(0.22)).frame(std::nullopt, 1.0).allowsHitTesting(false),
      ui::Alignment::top());
}

}  // namespace bk
