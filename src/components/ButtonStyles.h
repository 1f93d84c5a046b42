#pragma once
#include <functional>

#include "platform/ui/View.h"

namespace bk {

using ButtonStyle = std::function<ui::View(const ui::ButtonConfiguration&)>;

// Only a press animation: the label shrinks to 0.94 while pressed (ease-out, 0.12 s).
ButtonStyle PressableStyle();
// The red filled button for a prominent command: bold 14-point white label, 18 points
// either side, at least 36 high, on berry.
ButtonStyle FestiveButtonStyle();
// Secondary commands: a bold label in a thin outlined rounded rectangle; 0.4 opacity
// when disabled, 0.6 while pressed.
ButtonStyle OutlineButtonStyle();
// A page's one main command: full width, filled pine (dark) or ink (light).
ButtonStyle SolidButtonStyle();

}  // namespace bk
