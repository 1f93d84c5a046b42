/*
 * Shares readings of WindowSource among callers, so that many decorations asking at once cost one
 * reading. onScreen() and version() both go through current(), which renews the copy once it is
 * too old and raises the count only if the list differs. describe() keeps a separate batch for
 * single windows. MainWindows remembers its verdicts by window number and compares shapes through
 * onScreen() when the window manager gives no hints.
 */
#include "runtime/WindowList.h"

#include <algorithm>
#include <map>
#include <set>

#include "platform/Clock.h"
#include "platform/Events.h"
#include "platform/ProcessState.h"

namespace bk {
namespace {
// `followed` holds when each window was last asked for. `describedIDs` lists every number in the
// last batch, even those that got no description, so a window that is gone is not asked for again
// at once.
struct ListState {
  bool cached = false;
  std::vector<WindowInfo> list;
  std::uint64_t version = 0;
  double at = 0;
  std::map<std::uint32_t, double> followed;
  std::map<std::uint32_t, WindowInfo> described;
  std::set<std::uint32_t> describedIDs;
  double describedAt = -1;
};
ListState& list() {
  static ListState s;
  return s;
}
struct Known {
  bool main;
  double at;
};
std::map<std::uint32_t, Known>& known() {
  static std::map<std::uint32_t, Known> k;
  return k;
}
}  // namespace

double WindowList::hurryUntil = 0;

namespace {

// current() compares the lists position by position with this, so a mere change of stacking order
// also counts as a new list.
bool same(const WindowInfo& a, const WindowInfo& b) {
  return a.number == b.number && a.pid == b.pid && a.layer == b.layer && a.bounds == b.bounds && a.alpha == b.alpha &&
         a.ours == b.ours && a.fullScreen == b.fullScreen && a.owner == b.owner;
}
// Counts on across resets, so a count seen before a reset is never taken for the list after it.
std::uint64_t& changes() {
  static std::uint64_t n = 0;
  return n;
}

const ListState& current() {
  auto& s = list();
  const double now = Clock::media();
  const double age = now - s.at;
  // Asking for the buttons costs a round trip to the display: only a copy between the
  // shortest and the longest age limit needs the answer.
  const auto limit = [&] {
    if (age < 1.0 / 60) return 0.25;
    if (age >= 0.25) return 0.0;
    // At an age of 0.02 s, a held button (limit about 0.017 s) forces a new reading, while a
    // hurried copy (about 0.033 s) is still kept.
    return Events::shared().pressedButtons() != 0 ? 1.0 / 60 : WindowList::hurryUntil > now ? 1.0 / 30 : 0.25;
  };
  if (!s.cached || !(limit() > age)) {
    std::vector<WindowInfo> fresh = WindowSource::shared().onScreen();
    if (!s.cached || !std::equal(fresh.begin(), fresh.end(), s.list.begin(), s.list.end(), same)) {
      s.list = std::move(fresh);
      // The first count is 1, so 0 never stands for a reading and callers can use it for "none
      // seen yet".
      s.version = ++changes();
    }
    s.cached = true;
    // Renewed even when the list came back the same: the age limit runs from the last reading, not
    // from the last change.
    s.at = now;
  }
  return s;
}
}  // namespace

std::vector<WindowInfo> WindowList::onScreen() { return current().list; }

std::uint64_t WindowList::version() { return current().version; }

std::optional<WindowInfo> WindowList::describe(std::uint32_t number) {
  auto& s = list();
  const double now = Clock::media();
  s.followed[number] = now;
  // A number outside the last batch starts a new one even within the 10 ms; `followed` then brings
  // the other recently wanted windows along.
  if (!(now - s.describedAt <= 0.01 && s.describedIDs.count(number))) {
    std::erase_if(s.followed, [now](const auto& f) { return !(now - f.second < 1); });
    std::vector<std::uint32_t> ids;
    for (const auto& [n, at] : s.followed) ids.push_back(n);
    s.described.clear();
    for (WindowInfo& w : WindowSource::shared().describe(ids)) s.described.emplace(w.number, std::move(w));
    s.describedIDs = std::set<std::uint32_t>(ids.begin(), ids.end());
    s.describedAt = now;
  }
  auto it = s.described.find(number);
  if (it == s.described.end()) return std::nullopt;
  return it->second;
}

void WindowList::resetForTesting() {
  list() = ListState{};
  hurryUntil = 0;
}

bool MainWindows::isMain(const WindowInfo& w) {
  // A window without a number, process or area cannot be judged, so it passes as main and is not
  // remembered.
  if (w.number == 0 || w.pid == 0 || w.bounds.isEmpty()) return true;
  const double now = Clock::media();
  auto& k = known();
  if (auto it = k.find(w.number); it != k.end()) {
    if (it->second.main) return true;
    // The 2 s run from the verdict, not from the last question, so frequent asking cannot keep a
    // no alive.
    if (now - it->second.at < 2) return false;
  }
  // The window manager knows a window's type, modal state and owner window; when it
  // cannot say, the window's shape against its process's other windows decides.
  bool main;
  if (const auto hints = WindowSource::shared().hints(w.number))
    main = hints->isMain();
  else
    main = !looksLikePopup(w.number, w.pid, w.bounds);
  k[w.number] = {main, now};
  // Past 400 entries, verdicts older than 600 s go, a yes included; such a window is judged afresh
  // when next asked about.
  if (k.size() > 400) std::erase_if(k, [now](const auto& e) { return !(now - e.second.at < 600); });
  return main;
}

// y grows downwards in these rectangles: top() is the top edge.
bool MainWindows::looksLikePopup(std::uint32_t number, std::int64_t pid, const QRectF& rect) {
  for (const WindowInfo& b : WindowList::onScreen()) {
    if (b.pid == 0 || b.pid != pid || b.number == number || b.layer != 0 || b.bounds.isEmpty()) continue;
    const QRectF& bounds = b.bounds;
    if (!(bounds.width() > rect.width() + 20 && bounds.height() > rect.height())) continue;
    if (!(bounds.left() < rect.left() && bounds.right() > rect.right())) continue;
    const bool nearTop = rect.top() >= bounds.top() && rect.top() - bounds.top() < 80;
    const bool inside = bounds.top() < rect.top() && bounds.bottom() > rect.bottom() &&
                        (rect.width() * rect.height() < 0.35 * bounds.width() * bounds.height() || rect.width() < 560);
    if (nearTop || inside) return true;
  }
  return false;
}

void MainWindows::resetForTesting() { known().clear(); }

namespace {
[[maybe_unused]] const bool windowListReset = ProcessState::onReset(&WindowList::resetForTesting);
[[maybe_unused]] const bool mainWindowsReset = ProcessState::onReset(&MainWindows::resetForTesting);
}  // namespace

}  // namespace bk
