/*
 * Sets how many windows are dressed and spares a whole reading when nothing has changed.
 */
#include "runtime/WindowSlots.h"

#include "runtime/Power.h"
#include "runtime/WindowList.h"

namespace bk {

int WindowSlots::limit(bool frontOnly) {
  if (frontOnly) return 1;
  return Power::saving() ? 3 : 6;
}

bool WindowSlots::unchanged(int limit, const std::string& look, double now) {
  const std::uint64_t version = WindowList::version();
  // A yes leaves `readAt_` alone, so repeated calls cannot stretch the half second.
  if (version == readVersion_ && limit == readLimit_ && look == readLook_ && now - readAt_ < 0.5) return true;
  readVersion_ = version;
  readLimit_ = limit;
  readLook_ = look;
  readAt_ = now;
  return false;
}

}  // namespace bk
