/*
 * Forwards each grab to one replaceable factory kept in a function-local static; while none is
 * set, grab returns null.
 */
#include "platform/HotKey.h"

namespace bk {
namespace {
HotKey::Factory& factory() {
  static HotKey::Factory f;
  return f;
}
}  // namespace

std::unique_ptr<HotKey> HotKey::grab(char letter, std::function<void()> pressed) {
  return factory() ? factory()(letter, std::move(pressed)) : nullptr;
}

void HotKey::setFactory(Factory f) { factory() = std::move(f); }

}  // namespace bk
