#pragma once
#include <functional>

#include "platform/ui/View.h"
#include "store/StoreOptions.h"

namespace bk {

class AdventStore;

// The wreaths' settings page: numbered tiles to pick, add and remove wreaths; the picked
// wreath's size, look, bow and trims; the robin; and where each wreath hangs, with a way
// to take it down from its window. The popover puts it in the day page frame.
ui::Children WreathPage(AdventStore& store);

// One wreath as the store holds it (base, trims, bow), filling the frame it is given.
ui::View WreathPicture(AdventStore& store, int index);
// The thumbnail button of a look: marked while the edited wreath matches it exactly.
ui::View LookThumb(AdventStore& store, WreathLook look);
// The numbered tile of a wreath; with `remove`, a small remove button on its corner.
ui::View WreathTile(AdventStore& store, int index, bool chosen, std::function<void()> remove,
                    std::function<void()> pick);

}  // namespace bk
