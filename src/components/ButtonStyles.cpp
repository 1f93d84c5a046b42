/*
 * Makes button styles as functions from a button's configuration to a finished view. They keep no
 * state: the press, and for the outline style whether the button is enabled, arrive with each
 * configuration. The solid style wraps its result in a component, because its fill depends on the
 * colour scheme.
 */
#include "components/ButtonStyles.h"

#include "components/Palette.h"
#include "runtime/Fonts.h"

namespace bk {

using W = Fonts::TextWeight;

ButtonStyle PressableStyle() {
  return [](const ui::ButtonConfiguration& c) {
    // The animation is tied to the pressed value, so the release eases back just as the press
    // eases in.
    return c.label.scaleEffect(c.pressed ? 0.94 : 1).animation(ui::Animation::easeOut(0.12), c.pressed);
  };
}

ButtonStyle FestiveButtonStyle() {
  return [](const ui::ButtonConfiguration& c) {
    return c.label.font(Fonts::text(14, W::bold))
        .foreground(ui::Color::white())
        .padding(ui::kHorizontal, 18)
        .frame(ui::Frame().minHeight(36))
        .background(ui::RoundedRectangle(10).fill(Palette::berry))
        .opacity(c.pressed ? 0.85 : 1)
        .scaleEffect(c.pressed ? 0.96 : 1)
        .animation(ui::Animation::easeOut(0.12), c.pressed);
  };
}

ButtonStyle OutlineButtonStyle() {
  return [](const ui::ButtonConfiguration& c) {
    // A disabled button keeps its dimmed look even while the mouse is held on it.
    const double alpha = !c.enabled ? 0.4 : c.pressed ? 0.6 : 1;
    // The background is just an outline, so the content shape makes the whole rounded rectangle
    // the target, its empty middle included.
    return c.label.font(Fonts::text(13, W::bold))
        .foreground(ui::Color::primary())
        .padding(ui::kHorizontal, 14)
        .frame(ui::Frame().minHeight(32))
        .background(ui::RoundedRectangle(9).strokeBorder(ui::Color::secondary().opacity(0.3), 1))
        .contentShape(ui::RoundedRectangle(9))
        .opacity(alpha);
  };
}

ButtonStyle SolidButtonStyle() {
  return [](const ui::ButtonConfiguration& c) {
    // Pressed and label are copied out of c because the inner component may be built after that
    // reference has ended.
    const bool pressed = c.pressed;
    ui::View label = c.label;
    return ui::Component([label, pressed](ui::Ctx& ctx) {
      return label.font(Fonts::text(14, W::bold))
          .foreground(Palette::cream)
          .frame(ui::Frame().maxWidth(ui::infinity).minHeight(40))
          .background(ui::RoundedRectangle(10).fill(ctx.dark() ? Palette::pine : Palette::ink))
          .contentShape(ui::RoundedRectangle(10))
          .opacity(pressed ? 0.8 : 1);
    });
  };
}

}  // namespace bk
