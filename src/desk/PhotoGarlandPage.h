#pragma once
// The photo garland's settings page: the photos on the string as tiles with an add tile,
// and the garland's yarn, size, lights, sway and place.
#include "platform/ui/View.h"

namespace bk {

class AdventStore;

ui::Children PhotoGarlandPage(AdventStore& store);
// The add tile's action: the garland shows again, then the chosen files are kept, up to eight photos.
void addChosenPhotos(AdventStore& store);

}  // namespace bk
