#pragma once
#include <QString>
#include <utility>
#include <vector>

#include "platform/Screens.h"
#include "platform/ui/View.h"

namespace bk {

// One choice of where the decorations go: the stored value and its label.
using DisplayOption = std::pair<QString, QString>;

// "Every display", "The display with the Dock", each connected screen by name, and a
// stored screen that is not connected, marked so.
std::vector<DisplayOption> displayOptions(const QString& stored, const std::vector<Screen>& screens);
// The label of the chosen value; "The display with the Dock" when none matches.
QString chosenName(const std::vector<DisplayOption>& options, const QString& choice);

// The row that chooses the display: a title, a note and a capsule naming the choice,
// which opens the list of choices below it.
ui::View DisplayPicker(std::vector<DisplayOption> options, ui::Binding<QString> choice);

}  // namespace bk
