#pragma once
#include <QString>
#include <functional>
#include <optional>

#include "platform/ui/View.h"

namespace bk {

// A small popover menu in the colours of the popover's pages: rows, labels and
// dividers stacked in order, `width` wide, on the popover surface.
ui::View AppMenu(double width, ui::Children content);
// One command: a symbol column (a checkmark while `checked`), the title (bold while
// checked, red when destructive) and a highlight under the pointer.
ui::View AppMenuRow(const QString& title, const std::optional<QString>& symbol, bool checked, bool destructive,
                    std::function<void()> action);
// A small heading in capitals above a group of rows.
ui::View AppMenuLabel(const QString& text);
// A thin line between groups.
ui::View AppMenuDivider();
// Dresses popover content in the page colours (night card or snow body, reaching
// 60 points beyond it) and asks the popover for the same colour scheme.
ui::View appPopoverSurface(const ui::View& content);

}  // namespace bk
