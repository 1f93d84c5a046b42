/*
 * Hands out the installed cursor backend, or an empty one that reports no cursor, so callers of
 * shared() need no null check.
 */
#include "platform/Cursors.h"

#include "platform/ProcessState.h"

namespace bk {

namespace {
class NoCursors final : public Cursors {
 public:
  std::optional<CursorImage> current() override { return std::nullopt; }
  std::vector<CursorImage> arrows() override { return {}; }
  std::optional<double> desktopSize() override { return std::nullopt; }
};
Cursors* installed = nullptr;
[[maybe_unused]] const bool cursorsReset = ProcessState::onReset([] { installed = nullptr; });
}  // namespace

Cursors& Cursors::shared() {
  static NoCursors none;
  return installed ? *installed : none;
}

// The backend must outlive its installation, since shared() dereferences this bare pointer.
void Cursors::install(Cursors* cursors) { installed = cursors; }

std::shared_ptr<void> Cursors::watchChanges() { return watches_.take(); }

}  // namespace bk
