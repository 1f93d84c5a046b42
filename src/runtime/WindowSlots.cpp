#include "runtime/WindowSlots.h"

#include "runtime/Power.h"

namespace bk {

int WindowSlots::limit(bool frontOnly) {
  if (frontOnly) return 1;
  return Power::saving() ? 3 : 6;
}

}  // namespace bk
