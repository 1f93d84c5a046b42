#pragma once
#include <memory>

#include "TestSupport.h"
#include "platform/Defaults.h"
#include "store/AdventStore.h"

namespace bk::test {

// A store over in-memory defaults, on the virtual clock (1 December 2025, London).
class StoreTest : public VirtualTimeTest {
 protected:
  std::unique_ptr<Defaults> defaults = Defaults::inMemory();
  std::unique_ptr<AdventStore> store;

  AdventStore& load() {
    store = std::make_unique<AdventStore>(*defaults);
    return *store;
  }
  // Counts change announcements from now on.
  int& countChanges() {
    changes = 0;
    sub = store->objectWillChange.connect([this] { ++changes; });
    return changes;
  }
  static Data json(const char* text) { return Data{text}; }

  int changes = 0;
  Subscription sub;
};

}  // namespace bk::test
