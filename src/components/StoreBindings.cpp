/*
 * Presents the store's set of hidden days as a switch for one day.
 */
#include "components/StoreBindings.h"

#include "store/AdventStore.h"

namespace bk {

ui::Binding<bool> showing(AdventStore& store, Day::Id day) {
  // Both functions hold a reference to the store, which must outlive the binding.
  return {[&store, day] { return !store.hidden().count(day); },
          [&store, day](bool on) {
            auto hidden = store.hidden();
            if (on)
              hidden.erase(day);
            else
              hidden.insert(day);
            store.hidden.set(hidden);
          }};
}

}  // namespace bk
