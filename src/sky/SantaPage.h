#pragma once
#include <QString>

#include "platform/Date.h"
#include "platform/ui/View.h"
#include "store/DecorationOptions.h"

namespace bk {

class AdventStore;

// The Santa fly-by's settings page: his size, speed, trail, place and schedule, when he
// next flies, and a button that sends him across at once. The popover puts it in the day
// page frame.
ui::Children SantaPage(AdventStore& store);
// "Next flight at " and the time of the next scheduled flight after `now`, in the user's
// short time style.
QString nextFlightLine(SantaEvery every, Date now);

}  // namespace bk
