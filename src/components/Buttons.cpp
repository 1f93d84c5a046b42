#include "components/Buttons.h"

#include <QObject>

#include "components/ButtonStyles.h"
#include "components/Palette.h"
#include "runtime/Fonts.h"

namespace bk {

using namespace ui;
using W = Fonts::TextWeight;

View ActionButton(const QString& symbol, const QString& title, Color, bool enabled, std::optional<Color> tint,
                  std::function<void()> action) {
  return Component([=](Ctx& c) {
    Color colour = Color::primary();
    if (tint) colour = c.dark() && *tint == Brand::red ? Brand::redOnDark : *tint;
    View label = HStack(VAlign::center, 6,
                        {
                            Symbol(symbol).font(Font::system(12, Weight::bold)),
                            Text(title).font(Fonts::text(13, W::bold)),
                        })
                     .foreground(colour)
                     .frame(Frame().maxWidth(infinity).minHeight(36))
                     .background(RoundedRectangle(10).fill(Color::primary().opacity(0.06)))
                     .contentShape(RoundedRectangle(10))
                     .opacity(enabled ? 1 : 0.4);
    return Button(action, label).buttonStyle(PressableStyle()).allowsHitTesting(enabled).accessibilityLabel(title);
  });
}

View UndoStrip(const QString& text, std::function<void()> action) {
  return Component([=](Ctx& c) {
    return HStack(VAlign::center, 8,
                  {
                      Text(text)
                          .font(Fonts::text(13, W::regular))
                          .foreground(Color::primary())
                          .lineLimit(1)
                          .truncationMode(Truncation::middle)
                          .frame(Frame().maxWidth(infinity), Alignment::leading()),
                      Rectangle().fill(Color::clear()).frame(6.0, 0.0),
                      Button(action, Text(QObject::tr("Undo"))
                                         .font(Fonts::text(13, W::bold))
                                         .foreground(c.dark() ? Brand::gold : Palette::pine)
                                         .frame(Frame().minHeight(26))
                                         .contentShape(Rectangle()))
                          .fixedSize(),
                  });
  });
}

}  // namespace bk
