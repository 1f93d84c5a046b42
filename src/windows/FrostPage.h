#pragma once
#include "platform/ui/View.h"

namespace bk {

class AdventStore;

// The window frost's settings page: amount, drawing in it, the fog's delay and which
// windows. The popover puts it in the day page frame.
ui::Children FrostPage(AdventStore& store);

}  // namespace bk
