/*
 * Builds a popover menu from plain view functions: the menu stacks the children it is given and
 * passes the stack to the surface function, which colours it. Rows and the surface are components
 * because they need the current colour scheme when they are built. A row also keeps its own hover
 * flag, so the caller holds no state for it.
 */
#include "components/AppMenu.h"

#include "components/Palette.h"
#include "runtime/Fonts.h"

namespace bk {

using W = Fonts::TextWeight;

// The width is set outside the 6-point padding, so it includes it: a menu 200 wide leaves 188 for
// its rows.
ui::View AppMenu(double width, ui::Children content) {
  return appPopoverSurface(
      ui::VStack(ui::HAlign::leading, 2, std::move(content)).padding(6).frame(width, std::nullopt));
}

ui::View AppMenuRow(const QString& title, const std::optional<QString>& symbol, bool checked, bool destructive,
                    std::function<void()> action) {
  // Captures by value, since the component may be built again after the arguments are gone.
  return ui::Component([=](ui::Ctx& c) {
    auto hovering = c.state<bool>(false);
    const ui::Color red = c.dark() ? Brand::redOnDark : Brand::red;
    // An invisible circle keeps the column's width, so every title starts at the same place.
    ui::View mark = checked  ? ui::Symbol("checkmark").foreground(Palette::pine)
                    : symbol ? ui::Symbol(*symbol).foreground(destructive ? red : ui::Color::secondary())
                             : ui::Symbol("circle").opacity(0);
    // Titles start 32 points into the row: 10 of padding, 14 for the mark and 8 of spacing. The
    // checkmark wins over a symbol and stays pine in a destructive row, while the title still
    // turns red.
    ui::View label =
        ui::HStack(ui::VAlign::center, 8,
                   {
                       mark.font(ui::Font::system(11, ui::Weight::bold)).frame(14.0, std::nullopt),
                       // The title keeps to the leading side; the rest of the row stays empty.
                       ui::Text(title)
                           .font(Fonts::text(13, checked ? W::bold : W::semibold))
                           .lineLimit(1)
                           .foreground(destructive ? red : ui::Color::primary())
                           .frame(ui::Frame().maxWidth(ui::infinity), ui::Alignment::leading()),
                   })
            .padding(ui::kHorizontal, 10)
            .frame(ui::Frame().maxWidth(ui::infinity).minHeight(30), ui::Alignment::leading())
            .background(ui::RoundedRectangle(8).fill(ui::Color::primary().opacity(hovering.get() ? 0.07 : 0)))
            .contentShape(ui::RoundedRectangle(8));
    return ui::Button(action, label)
        .onHover([hovering](bool inside) {
          // The state is written just when it changes, and outside any animation, so the highlight
          // follows the pointer at once.
          if (hovering.get() != inside) ui::withoutAnimation([&] { hovering.set(inside); });
        })
        .accessibilitySelected(checked);
  });
}

// The side inset of 10 equals a row's own, so the heading lines up with the mark column.
ui::View AppMenuLabel(const QString& text) {
  return ui::Text(text.toUpper())
      .font(Fonts::text(10, W::bold))
      .tracking(0.6)
      .foreground(ui::Color::secondary())
      .padding(ui::EdgeInsets{4, 10, 2, 10});
}

ui::View AppMenuDivider() {
  return ui::Rectangle()
      .fill(ui::Color::secondary().opacity(0.22))
      .frame(std::nullopt, 1.0)
      .padding(ui::EdgeInsets{3, 8, 3, 8});
}

ui::View appPopoverSurface(const ui::View& content) {
  return ui::Component([content](ui::Ctx& c) {
    const bool dark = c.dark();
    // Negative padding makes the fill larger than the content; with hit testing off, that overhang
    // takes no clicks.
    return content.background(Fill(dark ? Palette::nightCard : Palette::snowBody).padding(-60).allowsHitTesting(false))
        .preferredColorScheme(dark ? ui::ColorScheme::dark : ui::ColorScheme::light);
  });
}

}  // namespace bk
