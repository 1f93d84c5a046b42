#pragma once
#include "platform/ui/View.h"

namespace bk {

class AdventStore;

// The string lights' settings page: up or down, colours, shine, bulb shape and size,
// and where they hang. The popover puts it in the day page frame.
ui::Children LightsPage(AdventStore& store);

}  // namespace bk
