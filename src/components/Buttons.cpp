/*
 * Builds two controls for one-shot commands, both as components so their colours follow the
 * scheme. The action button dims itself and shuts off clicks when disabled, and leaves the press
 * effect to the pressable style. The undo strip shares its line between a message that can shrink
 * and a link that cannot.
 */
#include "components/Buttons.h"

#include <QObject>

#include "components/ButtonStyles.h"
#include "components/Palette.h"
#include "runtime/Fonts.h"

namespace bk {

using W = Fonts::TextWeight;

ui::View ActionButton(const QString& symbol, const QString& title, ui::Color, bool enabled,
                      std::optional<ui::Color> tint, std::function<void()> action) {
  return ui::Component([=](ui::Ctx& c) {
    ui::Color colour = ui::Color::primary();
    // The && binds before the ?:, so just the pair of dark scheme and Brand::red swaps the colour;
    // a gold tint stays gold in both schemes. Without a tint the primary colour stands.
    if (tint) colour = c.dark() && *tint == Brand::red ? Brand::redOnDark : *tint;
    ui::View label = ui::HStack(ui::VAlign::center, 6,
                                {
                                    ui::Symbol(symbol).font(ui::Font::system(12, ui::Weight::bold)),
                                    ui::Text(title).font(Fonts::text(13, W::bold)),
                                })
                         .foreground(colour)
                         .frame(ui::Frame().maxWidth(ui::infinity).minHeight(36))
                         .background(ui::RoundedRectangle(10).fill(ui::Color::primary().opacity(0.06)))
                         .contentShape(ui::RoundedRectangle(10))
                         .opacity(enabled ? 1 : 0.4);
    // PressableStyle looks at the press alone, so the 0.4 opacity on the label is what shows the
    // disabled state, and turning off hit testing is what keeps clicks from reaching the action.
    return ui::Button(action, label).buttonStyle(PressableStyle()).allowsHitTesting(enabled).accessibilityLabel(title);
  });
}

ui::View UndoStrip(const QString& text, std::function<void()> action) {
  return ui::Component([=](ui::Ctx& c) {
    // The message takes the width left over and is cut in the middle, so its start and end stay
    // readable; the link keeps its full size. The clear 6-point piece has 8 points of spacing on
    // both sides, so at least 22 points part the two.
    return ui::HStack(ui::VAlign::center, 8,
                      {
                          ui::Text(text)
                              .font(Fonts::text(13, W::regular))
                              .foreground(ui::Color::primary())
                              .lineLimit(1)
                              .truncationMode(ui::Truncation::middle)
                              .frame(ui::Frame().maxWidth(ui::infinity), ui::Alignment::leading()),
                          ui::Rectangle().fill(ui::Color::clear()).frame(6.0, 0.0),
                          ui::Button(action, ui::Text(QObject::tr("Undo"))
                                                 .font(Fonts::text(13, W::bold))
                                                 .foreground(c.dark() ? Brand::gold : Palette::pine)
                                                 .frame(ui::Frame().minHeight(26))
                                                 .contentShape(ui::Rectangle()))
                              .fixedSize(),
                      });
  });
}

}  // namespace bk
