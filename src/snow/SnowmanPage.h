#pragma once
// The snowman's settings page: how big he stands, the mound of snow at his feet and its
// size, his scarf and hat, and building him again.
#include "platform/ui/View.h"

namespace bk {

class AdventStore;

// The page's content, for the day-page chrome.
ui::Children SnowmanPage(AdventStore& store, ui::Color cardColor);

}  // namespace bk
