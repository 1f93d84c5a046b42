#pragma once
#include "platform/ui/View.h"

namespace bk {

class AdventStore;

// The window garland's settings page: size, berries, lights, bows and which windows.
// The popover puts it in the day page frame.
ui::Children GarlandPage(AdventStore& store);

}  // namespace bk
