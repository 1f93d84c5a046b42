#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/WindowSource.h"

namespace bk {

// One shared copy of the on-screen window list (front to back, every process), read anew
// only when older than its age limit: 1/60 s while a mouse button is held, 1/30 s while
// hurried (after clicks, application and workspace switches), 0.25 s otherwise. Bounds
// keep the list's top-left, y-down origin.
class WindowList {
 public:
  static std::vector<WindowInfo> onScreen();  // a copy: callers may read it again while walking it
  // Counts the readings that found the list changed (under the same age limits as
  // onScreen): a caller that saw this count already may skip reading the list again.
  static std::uint64_t version();
  // The window's current description, or none once it is gone. Every window asked for in
  // the last second is described in one batch, at most every 10 ms.
  static std::optional<WindowInfo> describe(std::uint32_t number);
  // Until this media time the list is at most 1/30 s old.
  static double hurryUntil;

  static void resetForTesting();
};

// Whether an on-screen window is a main document window rather than a dialog, panel,
// menu or popup: the window manager's word when it has one, else its shape against the
// same process's other windows. A yes lasts; a no is reconsidered after 2 s.
class MainWindows {
 public:
  static bool isMain(const WindowInfo& window);
  static void resetForTesting();

 private:
  static bool looksLikePopup(std::uint32_t number, std::int64_t pid, const QRectF& rect);
};

}  // namespace bk
