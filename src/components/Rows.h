#pragma once
#include <QString>
#include <QStringList>

#include "platform/ui/View.h"

namespace bk {

// A rounded panel of setting rows; the first row's hairline is painted over, so lines
// stand only between rows.
ui::View Rows(ui::Children content);
// The panel colour of `Rows`: white, or the night card when dark.
ui::Color rowsPanel(bool dark);
// A setting that is on or off. Empty `note`, `tag`, `keys` or `symbol` are not shown.
ui::View SwitchRow(const QString& title, const QString& note, const QString& tag, const QStringList& keys,
                   const QString& symbol, ui::Binding<bool> isOn);
// A small symbol at the start of a row.
ui::View RowSymbol(const QString& name);
// The caps of a keyboard shortcut, read aloud by their spoken names.
ui::View KeyCaps(const QStringList& keys, double size);
// The spoken names of key glyphs joined by spaces ("⌃ ⌥ H" reads "Ctrl Alt H").
QString keyCapsLabel(const QStringList& keys);
// A small tag in gold capitals.
ui::View DayTag(const QString& text);
// A title above a control (a segmented picker, say).
ui::View LabeledControl(const QString& title, const ui::View& control);

}  // namespace bk
