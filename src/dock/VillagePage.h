#pragma once
#include "platform/ui/View.h"

namespace bk {

class AdventStore;

// The village's settings page: where it stands, its size and when its houses light up.
// The popover puts it in the day page frame.
ui::Children VillagePage(AdventStore& store);

}  // namespace bk
