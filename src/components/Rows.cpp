/*
 * Builds the setting rows of a panel and the small parts inside them. `SwitchRow` and
 * `LabeledControl` lay out their words and control, then pass the result through `withHairline`;
 * `Rows` stacks such rows and covers the first line with a strip of its own panel colour. Row
 * heights, the panel's top padding and that strip therefore have to agree. Parts that differ
 * between light and dark read the mode inside a `ui::Component`. No state is kept here: a switch
 * reads and writes through its binding.
 */
#include "components/Rows.h"

#include <QObject>
#include <map>

#include "components/Chrome.h"
#include "components/Palette.h"
#include "runtime/Fonts.h"

namespace bk {

using W = Fonts::TextWeight;

// The strip in `Rows` hides a line only if this colour is opaque.
ui::Color rowsPanel(bool dark) { return Palette::card(dark); }

// The strip is inset by the same 4 points as the content's top padding and is 1.5 high, so it
// covers 4 to 5.5 points from the top; change both insets together or the first line shows. The
// strip and the border lie above the rows, so they refuse hits to leave the controls clickable.
ui::View Rows(ui::Children content) {
  return ui::Component([content](ui::Ctx& c) {
    const ui::Color panel = rowsPanel(c.dark());
    return VStack(ui::HAlign::leading, 6, content)
        .fixedSize(false, true)
        .padding(ui::EdgeInsets{4, 14, 10, 14})
        .frame(ui::Frame().maxWidth(ui::infinity), ui::Alignment::leading())
        .background(ui::RoundedRectangle(12).fill(panel).allowsHitTesting(false))
        // The first row's hairline lies at the top padding; a strip of panel colour hides it.
        .overlay(ui::Rectangle()
                     .fill(panel)
                     .frame(std::nullopt, 1.5)
                     .padding(ui::EdgeInsets{4, 1, 0, 1})
                     .allowsHitTesting(false),
                 ui::Alignment::top())
        .overlay(ui::RoundedRectangle(12).strokeBorder(Palette::line(c.dark()), 0.75).allowsHitTesting(false));
  });
}

ui::View SwitchRow(const QString& title, const QString& note, const QString& tag, const QStringList& keys,
                   const QString& symbol, ui::Binding<bool> isOn) {
  // The tag and key caps join the title's line, in that order, while the note gets a line of its
  // own below.
  ui::Children head{ui::Text(title).font(Fonts::text(14, W::semibold))};
  if (!tag.isEmpty()) head.push_back(DayTag(tag));
  if (!keys.isEmpty()) head.push_back(KeyCaps(keys, 11));
  ui::Children words{HStack(ui::VAlign::center, 6, std::move(head))};
  // Fixed in height only, so a long note wraps to the width it is given and is not cut short.
  if (!note.isEmpty())
    words.push_back(
        ui::Text(note).font(Fonts::text(11, W::regular)).foreground(ui::Color::secondary()).fixedSize(false, true));
  ui::Children row;
  if (!symbol.isEmpty()) row.push_back(RowSymbol(symbol));
  // The words take the width the switch leaves, as a spacer before the switch would.
  row.push_back(ui::VStack(ui::HAlign::leading, 1, std::move(words))
                    .frame(ui::Frame().maxWidth(ui::infinity), ui::Alignment::leading()));
  row.push_back(ui::Toggle(title, isOn).tint(Palette::pine));
  // The minimum height applies before the top padding, so a row takes at least 30 + 7 = 37 points.
  return withHairline(
      ui::HStack(ui::VAlign::center, 10, std::move(row)).frame(ui::Frame().minHeight(30)).padding(ui::kTop, 7));
}

// The fixed width of 20 makes titles start at the same place whatever the symbol's own width. It
// is hidden from screen readers because the title beside it already names the row.
ui::View RowSymbol(const QString& name) {
  return ui::Symbol(name)
      .font(ui::Font::system(13, ui::Weight::medium))
      .foreground(ui::Color::secondary())
      .frame(20.0, std::nullopt)
      .accessibilityHidden();
}

// Each list entry is looked up whole: {"⌘", "⇧", "S"} gives "Ctrl Shift S", but two glyphs in one
// entry would pass through unchanged, as letters do. An empty list gives an empty string.
QString keyCapsLabel(const QStringList& keys) {
  // Spoken as the keys are named on this platform's keyboards.
  static const std::map<QString, QString> names{
      {QStringLiteral("⌃"), QStringLiteral("Ctrl")},
      {QStringLiteral("⌥"), QStringLiteral("Alt")},
      {QStringLiteral("⌘"), QStringLiteral("Ctrl")},
      {QStringLiteral("⇧"), QStringLiteral("Shift")},
  };
  QStringList spoken;
  for (const QString& k : keys) {
    auto it = names.find(k);
    spoken << (it == names.end() ? k : it->second);
  }
  return spoken.join(' ');
}

ui::View KeyCaps(const QStringList& keys, double size) {
  return ui::Component([keys, size](ui::Ctx& c) {
    const double fillAlpha = c.dark() ? 0.10 : 0.05;
    ui::Children caps;
    // A cap is at least `size` + 7 points each way, so 18 by 18 at size 11, and grows wider for
    // longer words. The position serves as the id, so a key listed twice still has two distinct
    // caps.
    for (int i = 0; i < keys.size(); ++i)
      caps.push_back(ui::Text(keys[i])
                         .font(ui::Font::system(size, ui::Weight::semibold, ui::Font::Design::rounded))
                         .foreground(ui::Color::secondary())
                         .fixedSize()
                         // Word keys ("Ctrl") are wider than a glyph's cap: keep them off its edges.
                         .padding(ui::kHorizontal, keys[i].size() > 1 ? 3 : 0)
                         .frame(ui::Frame().minWidth(size + 7).minHeight(size + 7))
                         .background(ui::RoundedRectangle(4).fill(ui::Color::primary().opacity(fillAlpha)))
                         .overlay(ui::RoundedRectangle(4).strokeBorder(ui::Color::primary().opacity(0.18), 0.75))
                         .overlay(ui::RoundedRectangle(4)
                                      .fill(ui::Color::primary().opacity(0.12))
                                      .frame(std::nullopt, 1.5)
                                      .padding(ui::kHorizontal, 2),
                                  ui::Alignment::bottom())
                         .fixedSize()
                         .id(i));
    // The caps are read as one phrase; their own texts are ignored, or the bare glyphs would be
    // read too.
    return ui::HStack(ui::VAlign::center, 3, std::move(caps))
        .accessibilityElement(ui::AccessibilityChildren::ignore)
        .accessibilityLabel(keyCapsLabel(keys));
  });
}

ui::View DayTag(const QString& text) {
  return ui::Component([text](ui::Ctx& c) {
    const bool dark = c.dark();
    return ui::Text(text.toUpper())
        .font(Fonts::text(9.5, W::bold))
        .tracking(0.4)
        .foreground(dark ? Brand::gold : ui::Color(0.541, 0.416, 0.165))
        .padding(ui::EdgeInsets{1.5, 5, 1.5, 5})
        .background(ui::RoundedRectangle(5).fill(Brand::gold.opacity(dark ? 0.20 : 0.22)));
  });
}

// The control is stretched to the row's full width and starts at its left edge. The bottom padding
// counts towards the minimum height of 30, the top padding comes on top of it.
ui::View LabeledControl(const QString& title, const ui::View& control) {
  return withHairline(ui::VStack(ui::HAlign::leading, 7,
                                 {
                                     ui::Text(title).font(Fonts::text(14, W::semibold)).lineLimit(1),
                                     control.frame(ui::Frame().maxWidth(ui::infinity), ui::Alignment::leading()),
                                 })
                          .fixedSize(false, true)
                          .padding(ui::kBottom, 3)
                          .frame(ui::Frame().minHeight(30))
                          .padding(ui::kTop, 7));
}

}  // namespace bk
