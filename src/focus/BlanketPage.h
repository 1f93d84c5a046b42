#pragma once
// The knitted blanket's settings page: the knit pattern, how long the user must be away
// before it unrolls, and a button that unrolls it at once.
#include <QString>
#include <utility>
#include <vector>

#include "platform/ui/View.h"
#include "store/StoreOptions.h"

namespace bk {

class AdventStore;

// The pattern choices in their order, with their labels.
std::vector<std::pair<BlanketPattern, QString>> blanketPatterns();
// The page's picture of a pattern: its swatch, rounded, 82 by 52 points.
ui::View blanketSwatch(BlanketPattern pattern);
// "Unroll it now": shows the blanket's door again and, on the next turn, asks for a drop.
void unrollNow(AdventStore& store);

ui::Children BlanketPage(AdventStore& store, ui::Color cardColor);

}  // namespace bk
