#pragma once
#include <QString>
#include <functional>
#include <optional>

#include "platform/ui/View.h"

namespace bk {

// A full-width button with a symbol and a title for a one-shot action. `cardColor` is
// the page's card colour; the button draws nothing with it. A tint of `Brand::red`
// turns to `Brand::redOnDark` in the dark scheme.
ui::View ActionButton(const QString& symbol, const QString& title, ui::Color cardColor, bool enabled,
                      std::optional<ui::Color> tint, std::function<void()> action);
// A one-line message and an "Undo" link after a destructive edit.
ui::View UndoStrip(const QString& text, std::function<void()> action);

}  // namespace bk
