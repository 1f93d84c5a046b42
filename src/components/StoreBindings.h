#pragma once
// How page controls read and change the store.
#include "platform/ui/View.h"
#include "store/Day.h"
#include "store/Published.h"

namespace bk {

class AdventStore;

// A control's two-way binding on one store setting: it reads the setting and assigns it at once.
template <class T>
ui::Binding<T> bind(Published<T>& setting) {
  return {[&setting] { return setting(); }, [&setting](T v) { setting.set(std::move(v)); }};
}

// The header switch of a decoration page: on while `day` is not hidden. The whole set
// is assigned, so the store's observer of hidden sees the old one.
ui::Binding<bool> showing(AdventStore& store, Day::Id day);

}  // namespace bk
