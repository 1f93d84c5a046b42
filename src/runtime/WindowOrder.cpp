/*
 * Turns one window list into lookups by number and by ownership, so stacking questions need no
 * further reading.
 */
#include "runtime/WindowOrder.h"

#include <algorithm>
#include <climits>

#include "runtime/WindowList.h"

namespace bk {
namespace {
bool isOurs(const WindowInfo& w, std::int64_t self) { return w.ours || (w.pid != 0 && w.pid == self); }
}  // namespace

WindowOrder::WindowOrder(const std::vector<WindowInfo>& list, std::int64_t self) : own_(list.size()) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    // A window numbered 0 gets no place but still fills its entry in `own_`, which keeps the
    // indexes equal to those of the list.
    if (list[i].number != 0) place_[list[i].number] = static_cast<int>(i);
    own_[i] = isOurs(list[i], self);
  }
}

int WindowOrder::indexOf(std::uint32_t number) const {
  const auto it = place_.find(number);
  return it == place_.end() ? INT_MAX : it->second;
}

bool WindowOrder::strangerBetween(int from, int to) const {
  // `to` may be the INT_MAX of an unlisted window; the search then runs to the end of the list.
  const int end = std::min(to, static_cast<int>(own_.size()));
  for (int i = std::max(from, 0); i < end; ++i)
    if (!own_[static_cast<std::size_t>(i)]) return true;
  return false;
}

// The plain tests come first because isMain() may have to ask the window manager.
bool WindowOrder::dressable(const WindowInfo& w, std::int64_t self) {
  if (w.layer != 0 || w.number == 0 || !w.bounds.isValid() || isOurs(w, self)) return false;
  if (w.alpha <= 0.05 || w.bounds.width() <= 280 || w.bounds.height() <= 160) return false;
  return MainWindows::isMain(w);
}

}  // namespace bk
