#pragma once
#include <functional>

#include "platform/ui/View.h"
#include "store/Day.h"

namespace bk {
class AdventStore;
}

namespace bk::popover {

// The card laid over the home page right after a door opens: the door, its
// decoration and the ornament that came with it. Every way out clears the store's
// reveal day, which removes the card.
ui::View OrnamentReveal(AdventStore& store, Day::Id day, bool hasSettings, std::function<void()> onSee);

}  // namespace bk::popover
