/*
 * Keeps one process-wide map from window number to level and sends `changed` only after an entry
 * is added, altered or removed.
 */
#include "platform/StackedWindows.h"

namespace bk {
namespace {
std::map<std::uint32_t, int>& windows() {
  static auto* w = new std::map<std::uint32_t, int>();  // read by the stacking manager until exit
  return *w;
}
}  // namespace

void StackedWindows::set(std::uint32_t windowNumber, int level) {
  if (!windowNumber) return;
  // An existing level is left untouched here, so it can be compared: 101 over 101 returns
  // silently, 101 over 3 is stored and sent.
  auto [it, added] = windows().try_emplace(windowNumber, level);
  if (!added && it->second == level) return;
  it->second = level;
  changed().send();
}

void StackedWindows::remove(std::uint32_t windowNumber) {
  if (windows().erase(windowNumber)) changed().send();
}

const std::map<std::uint32_t, int>& StackedWindows::all() { return windows(); }

Signal<>& StackedWindows::changed() {
  static auto* s = new Signal<>();
  return *s;
}

}  // namespace bk
