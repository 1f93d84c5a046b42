#pragma once
// The northern lights' settings page: colours, brightness, how much sky, stars, night
// sky, pace, flares, stirring and the faint skies in front of windows.
#include "platform/ui/View.h"

namespace bk {

class AdventStore;

ui::Children AuroraPage(AdventStore& store);

}  // namespace bk
