#pragma once
#include "platform/ui/View.h"

namespace bk {

class AdventStore;

// The pointer charm's settings page: the charm, its size and its trail. The popover puts
// it in the day page frame.
ui::Children CursorPage(AdventStore& store);

}  // namespace bk
