#pragma once
#include "platform/ui/View.h"

namespace bk {

class AdventStore;

// The Dock sleighs' settings page: their size and speed. The popover puts it in the day
// page frame.
ui::Children SleighPage(AdventStore& store);

}  // namespace bk
