#pragma once
#include <QString>

#include "platform/ui/View.h"

namespace bk {

// The page of decoration 24: the star on top of the tree and the name ornaments.
// Reads the store and the colour scheme from the environment.
ui::View TreeTopPage(ui::Color cardColor);

// The text with horizontal white space (spaces and tabs, not line breaks) trimmed from both ends.
QString trimmedName(const QString& text);

}  // namespace bk
