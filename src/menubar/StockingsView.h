#pragma once
// The stockings panel's content as the pointer meets it: a press over a stocking starts a
// drag, moves carry it and the release re-hangs it, each with the pointer where it is now
// (not where the event says it was).
#include "platform/Signal.h"

namespace bk {

class DecorationPanel;
class StockingsController;

class StockingsView {
 public:
  StockingsView(DecorationPanel& panel, StockingsController& controller);

 private:
  Subscription mouse_;
};

}  // namespace bk
