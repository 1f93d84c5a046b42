#pragma once
// The falling snow's settings page: how much falls and how deep it piles, where it
// settles, the daily blizzard, snow on the other decorations, and brushing it all off.
#include <QString>
#include <functional>
#include <optional>

#include "platform/Date.h"
#include "platform/ui/View.h"
#include "store/StoreOptions.h"

namespace bk {

class AdventStore;

// The page's content, for the day-page chrome.
ui::Children SnowPage(AdventStore& store, ui::Color cardColor);

// The line under the blizzard time: when the next one comes, seen at `now`.
QString nextBlizzardLine(BlizzardTime time, Date now);

}  // namespace bk
