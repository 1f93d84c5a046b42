#include "components/AppMenu.h"

#include "components/Palette.h"
#include "runtime/Fonts.h"

namespace bk {

using namespace ui;
using W = Fonts::TextWeight;

View AppMenu(double width, Children content) {
  return appPopoverSurface(VStack(HAlign::leading, 2, std::move(content)).padding(6).frame(width, std::nullopt));
}

View AppMenuRow(const QString& title, const std::optional<QString>& symbol, bool checked, bool destructive,
                std::function<void()> action) {
  return Component([=](Ctx& c) {
    auto hovering = c.state<bool>(false);
    const Color red = c.dark() ? Brand::redOnDark : Brand::red;
    // An invisible circle keeps the column's width, so every title starts at the same place.
    View mark = checked  ? Symbol("checkmark").foreground(Palette::pine)
                : symbol ? Symbol(*symbol).foreground(destructive ? red : Color::secondary())
                         : Symbol("circle").opacity(0);
    View label = HStack(VAlign::center, 8,
                        {
                            mark.font(Font::system(11, Weight::bold)).frame(14.0, std::nullopt),
                            // The title keeps to the leading side; the rest of the row stays empty.
                            Text(title)
                                .font(Fonts::text(13, checked ? W::bold : W::semibold))
                                .lineLimit(1)
                                .foreground(destructive ? red : Color::primary())
                                .frame(Frame().maxWidth(infinity), Alignment::leading()),
                        })
                     .padding(kHorizontal, 10)
                     .frame(Frame().maxWidth(infinity).minHeight(30), Alignment::leading())
                     .background(RoundedRectangle(8).fill(Color::primary().opacity(hovering.get() ? 0.07 : 0)))
                     .contentShape(RoundedRectangle(8));
    return Button(action, label)
        .onHover([hovering](bool inside) {
          if (hovering.get() != inside) withoutAnimation([&] { hovering.set(inside); });
        })
        .accessibilitySelected(checked);
  });
}

View AppMenuLabel(const QString& text) {
  return Text(text.toUpper())
      .font(Fonts::text(10, W::bold))
      .tracking(0.6)
      .foreground(Color::secondary())
      .padding(EdgeInsets{4, 10, 2, 10});
}

View AppMenuDivider() {
  return Rectangle().fill(Color::secondary().opacity(0.22)).frame(std::nullopt, 1.0).padding(EdgeInsets{3, 8, 3, 8});
}

View appPopoverSurface(const View& content) {
  return Component([content](Ctx& c) {
    const bool dark = c.dark();
    return content.background(Fill(dark ? Palette::nightCard : Palette::snowBody).padding(-60).allowsHitTesting(false))
        .preferredColorScheme(dark ? ColorScheme::dark : ColorScheme::light);
  });
}

}  // namespace bk
