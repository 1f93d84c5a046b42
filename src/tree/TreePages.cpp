#include "tree/TreePages.h"

#include "store/AdventStore.h"

namespace bk {

using namespace ui;

View pageStack(Children content) {
  return VStack(HAlign::leading, 14, std::move(content)).frame(Frame().maxWidth(infinity), Alignment::leading());
}

}  // namespace bk
