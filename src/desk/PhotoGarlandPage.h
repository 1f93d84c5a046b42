#pragma once
// The photo garland's settings page: the photos on the string as tiles with an add tile,
// and the garland's yarn, size, lights, sway and place.
#include <QStringList>
#include <functional>

#include "platform/ui/View.h"

namespace bk {

class AdventStore;

// `choose` runs the dialog in which the user picks photos (unset: nothing is picked).
ui::Children PhotoGarlandPage(AdventStore& store, std::function<QStringList()> choose);
// The add tile's action: the garland shows again, then the chosen files are kept, up to eight photos.
void addChosenPhotos(AdventStore& store, const std::function<QStringList()>& choose);

}  // namespace bk
