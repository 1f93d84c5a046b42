#pragma once
// What the tree's three pages share: bindings on store settings and the page column.
#include "components/StoreBindings.h"
#include "platform/ui/View.h"

namespace bk {

class AdventStore;

// The page's elements one under the other, 14 points apart, inside the day-page chrome.
ui::View pageStack(ui::Children content);

}  // namespace bk
