#pragma once
#include "platform/ui/View.h"
#include "store/StoreOptions.h"

namespace bk {

// The choice of the front window or all windows, as the garland and the frost offer it.
ui::View WindowsPicker(ui::Binding<BowWindows> windows);

}  // namespace bk
