#pragma once
#include <QString>

#include "platform/ui/View.h"

namespace bk {

// One picture of the resource art by name, fitted into whatever space it is offered
// with its aspect ratio kept; a missing picture shows gray at 0.3 opacity instead.
ui::View ArtImage(const QString& name);

}  // namespace bk
