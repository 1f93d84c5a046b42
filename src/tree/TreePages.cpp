/*
 * Stacks a page's elements in one leading-aligned column that fills the width offered.
 */
#include "tree/TreePages.h"

#include "store/AdventStore.h"

namespace bk {

ui::View pageStack(ui::Children content) {
  return VStack(ui::HAlign::leading, 14, std::move(content))
      .frame(ui::Frame().maxWidth(ui::infinity), ui::Alignment::leading());
}

}  // namespace bk
