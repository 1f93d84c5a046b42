/*
 * Answers pointer queries through one replaceable reader function; until one is installed, the
 * position is (0, 0) and no button counts as held.
 */
#include "runtime/Pointer.h"

namespace bk {
namespace {
std::function<Pointer::Reading()>& source() {
  static std::function<Pointer::Reading()> s;
  return s;
}
Pointer::Reading read() { return source() ? source()() : Pointer::Reading{}; }
}  // namespace

QPointF Pointer::location() { return read().location; }
bool Pointer::anyButtonPressed() { return read().anyButton; }
void Pointer::setSource(std::function<Reading()> s) { source() = std::move(s); }

}  // namespace bk
