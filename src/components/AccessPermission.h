#pragma once
#include <QString>
#include <functional>
#include <memory>

#include "platform/Signal.h"
#include "platform/ui/View.h"

namespace bk {

class Timer;

// Whether the process may read other applications' interface elements. While it may
// not, it asks again every two seconds and announces the moment it may; it never
// notices a permission withdrawn. X11 has no such gate, so the shared watch starts
// trusted and never polls.
class AccessWatch {
 public:
  static AccessWatch& shared();
  // A watch over `isTrusted` (the shared one asks the platform).
  explicit AccessWatch(std::function<bool()> isTrusted);
  ~AccessWatch();
  AccessWatch(const AccessWatch&) = delete;
  AccessWatch& operator=(const AccessWatch&) = delete;

  bool trusted() const { return trusted_; }
  bool polling() const { return timer_ != nullptr; }
  // Fires once, when the permission arrives.
  Signal<> changed;

 private:
  std::function<bool()> isTrusted_;
  bool trusted_ = false;
  std::shared_ptr<Timer> timer_;
};

// The row that says what the permission would give, with "Allow".
ui::View AccessRow(const QString& need, const QString& without);

namespace PermissionsCard {
// Asks for the permission. X11 has no prompt and no settings pane for it.
void ask();
}  // namespace PermissionsCard

}  // namespace bk
