#pragma once
// The stockings' settings page: puts them up or takes them down, keeps up to ten
// stockings (the first named after the user), adds one, removes one with six seconds to
// undo, and holds a row per stocking. It tells the overlays when it comes on screen and
// when it leaves, so stockings under the popover can step aside.
#include <QUuid>
#include <optional>

#include "platform/ui/View.h"
#include "store/Records.h"

namespace bk {

class AdventStore;

namespace stockingspage {

inline constexpr int kMostStockings = 10;

// The last removal while it can still be undone; `token` tells one removal from the next.
struct Removed {
  QUuid token;
  Stocking stocking;
  size_t index = 0;
  std::optional<QUuid> after;  // the stocking just before it; none when it was first
};

// The stocking the page adds to the store's list now.
Stocking nextStocking(const AdventStore& store);
// The undo strip's message for a removed stocking.
QString removedMessage(const Stocking& stocking);

}  // namespace stockingspage

ui::View StockingsPage(AdventStore& store, ui::Color cardColor);

}  // namespace bk
