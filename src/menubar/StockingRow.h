#pragma once
// One line of the stockings page: the design button that opens the row of designs, the
// name field, the three-step size switch and the remove button. The row edits one
// stocking through the page's binding and keeps no copy of it.
#include <functional>

#include "platform/ui/View.h"
#include "store/Records.h"

namespace bk {

class AdventStore;

// The longest name a stocking's plate holds, in characters.
inline constexpr int kStockingNameLength = 9;

// `takesCursor`: the stocking was just added, so its name field takes the keyboard.
ui::View StockingRow(AdventStore& store, ui::Binding<Stocking> stocking, bool takesCursor,
                     std::function<void()> onRemove);
// S, M and L over a size.
ui::View MiniSizeSwitch(ui::Binding<StockingSize> selection);
// The five designs in a row, over a design id.
ui::View StockingDesignPicker(ui::Binding<QString> selection);

}  // namespace bk
