#include "components/ButtonStyles.h"

#include "components/Palette.h"
#include "runtime/Fonts.h"

namespace bk {

using namespace ui;
using W = Fonts::TextWeight;

ButtonStyle PressableStyle() {
  return [](const ButtonConfiguration& c) {
    return c.label.scaleEffect(c.pressed ? 0.94 : 1).animation(Animation::easeOut(0.12), c.pressed);
  };
}

ButtonStyle FestiveButtonStyle() {
  return [](const ButtonConfiguration& c) {
    return c.label.font(Fonts::text(14, W::bold))
        .foreground(Color::white())
        .padding(kHorizontal, 18)
        .frame(Frame().minHeight(36))
        .background(RoundedRectangle(10).fill(Palette::berry))
        .opacity(c.pressed ? 0.85 : 1)
        .scaleEffect(c.pressed ? 0.96 : 1)
        .animation(Animation::easeOut(0.12), c.pressed);
  };
}

ButtonStyle OutlineButtonStyle() {
  return [](const ButtonConfiguration& c) {
    // A disabled button keeps its dimmed look even while the mouse is held on it.
    const double alpha = !c.enabled ? 0.4 : c.pressed ? 0.6 : 1;
    return c.label.font(Fonts::text(13, W::bold))
        .foreground(Color::primary())
        .padding(kHorizontal, 14)
        .frame(Frame().minHeight(32))
        .background(RoundedRectangle(9).strokeBorder(Color::secondary().opacity(0.3), 1))
        .contentShape(RoundedRectangle(9))
        .opacity(alpha);
  };
}

ButtonStyle SolidButtonStyle() {
  return [](const ButtonConfiguration& c) {
    const bool pressed = c.pressed;
    View label = c.label;
    return Component([label, pressed](Ctx& ctx) {
      return label.font(Fonts::text(14, W::bold))
          .foreground(Palette::cream)
          .frame(Frame().maxWidth(infinity).minHeight(40))
          .background(RoundedRectangle(10).fill(ctx.dark() ? Palette::pine : Palette::ink))
          .contentShape(RoundedRectangle(10))
          .opacity(pressed ? 0.8 : 1);
    });
  };
}

}  // namespace bk
