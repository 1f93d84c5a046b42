#pragma once
#include "platform/ui/View.h"

namespace bk {

class AdventStore;

// The Dock garland's settings page: up or down, size, berries, lights, hanging ends,
// bows and their colour. The popover puts it in the day page frame.
ui::Children DockGarlandPage(AdventStore& store);

}  // namespace bk
