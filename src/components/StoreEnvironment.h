#pragma once
#include "platform/ui/View.h"

namespace bk {

class AdventStore;

// The one store, handed down the view tree to the components that read or change it.
struct StoreKey {
  using Value = AdventStore*;
  static Value defaultValue() { return nullptr; }
};

// `view` with the store in its environment.
inline ui::View withStore(const ui::View& view, AdventStore& store) {
  AdventStore* s = &store;
  return view.environment([s](ui::Environment& e) { e.set<StoreKey>(s); });
}

inline AdventStore* storeOf(const ui::Ctx& c) { return c.env().get<StoreKey>(); }

}  // namespace bk
