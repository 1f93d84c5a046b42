#include "tree/TreePages.h"

#include "store/AdventStore.h"

namespace bk {

using namespace ui;

ui::Binding<bool> showing(AdventStore& store, int day) {
  return {[&store, day] { return !store.hidden().count(day); },
          [&store, day](bool on) {
            auto hidden = store.hidden();
            if (on) hidden.erase(day);
            else hidden.insert(day);
            store.hidden.set(hidden);
          }};
}

View pageStack(Children content) {
  return VStack(HAlign::leading, 14, std::move(content)).frame(Frame().maxWidth(infinity), Alignment::leading());
}

}  // namespace bk
