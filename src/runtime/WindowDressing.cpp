/*
 * Keeps process-wide records, by window number, of when windows last moved and which panels dress
 * them. gliding() stores each sighting and busy() judges by those records, so a window nobody
 * sights does not count. put(), takeOff() and takeOffAll() maintain the maps from which front(),
 * below(), underFrost() and underPaper() work out the stacking. Clicks, application switches and
 * workspace switches lead to hurry(), which shortens the age limit of WindowList and then runs the
 * registered wakers.
 */
#include "runtime/WindowDressing.h"

#include <algorithm>
#include <climits>
#include <optional>

#include "platform/Clock.h"
#include "platform/Events.h"
#include "platform/ProcessState.h"
#include "platform/RunLoop.h"
#include "runtime/DecorationPanel.h"
#include "runtime/WindowList.h"
#include "runtime/WindowSwitchWatcher.h"

namespace bk {
namespace {
// `movedAt` is the last move seen with no button held, or the first sighting; `at` is the last
// sighting of any kind and decides when the entry is pruned.
struct Seen {
  QRectF rect;
  double movedAt, at;
};
// `observers` owns the event connections, so they last as long as this state; `watching` keeps
// them from being made twice.
struct GlideState {
  std::map<std::uint32_t, Seen> known;
  double prunedAt = 0;
  double hurryUntil = 0;
  std::vector<std::function<void()>> wakers;
  std::vector<Subscription> observers;
  bool watching = false;
};
GlideState& glide() {
  static GlideState s;
  return s;
}
std::map<std::uint32_t, double>& restackedAt() {
  static std::map<std::uint32_t, double> m;
  return m;
}
std::map<WindowDressing::Dress, std::map<std::uint32_t, std::uint32_t>>& dressed() {
  static std::map<WindowDressing::Dress, std::map<std::uint32_t, std::uint32_t>> m;
  return m;
}
std::map<std::uint32_t, double>& garlandRises() {
  static std::map<std::uint32_t, double> m;
  return m;
}
const std::map<std::uint32_t, std::uint32_t>& of(WindowDressing::Dress d) { return dressed()[d]; }
std::optional<std::uint32_t> lookup(const std::map<std::uint32_t, std::uint32_t>& m, std::uint32_t w) {
  auto it = m.find(w);
  if (it == m.end()) return std::nullopt;
  return it->second;
}
// Index 0 is the frontmost window, so a larger index lies further back: with `frontIndex` 3, a
// panel at 5 is behind and one at 2 is not.
bool anyBehind(const std::vector<std::shared_ptr<DecorationPanel>>& panels, int frontIndex,
               const std::map<std::uint32_t, int>& place) {
  for (const auto& p : panels) {
    auto it = place.find(p->windowNumber());
    const int index = it == place.end() ? INT_MAX : it->second;  // not on screen: behind all
    if (frontIndex < index) return true;
  }
  return false;
}
}  // namespace

bool WindowGlide::gliding(std::uint32_t number, const QRectF& bounds) {
  auto& s = glide();
  const double now = Clock::media();
  // At most every 5 s, forgets windows not sighted for 10 s; one that comes back later counts as a
  // first sighting again.
  if (now - s.prunedAt > 5) {
    s.prunedAt = now;
    std::erase_if(s.known, [now](const auto& k) { return !(now - k.second.at < 10); });
  }
  auto it = s.known.find(number);
  if (it == s.known.end()) {
    s.known[number] = {bounds, now, now};
    return true;
  }
  Seen& seen = it->second;
  if (bounds != seen.rect) {
    // Dragged by hand: not a glide, so the move time stays.
    if (Events::shared().pressedButtons() == 0) seen.movedAt = now;
    // Stored during a drag too: otherwise the first sighting after the button is released would
    // differ from the old place and pass for a glide.
    seen.rect = bounds;
  }
  seen.at = now;
  return now - seen.movedAt < 0.15;
}

// A move counts for 0.45 s here against 0.15 s in gliding(), so this stays true for a while after
// a glide has ended.
bool WindowGlide::busy() {
  const auto& s = glide();
  const double now = Clock::media();
  if (now < s.hurryUntil) return true;
  return std::any_of(s.known.begin(), s.known.end(),
                     [now](const auto& k) { return now - k.second.movedAt < 0.45 && now - k.second.at < 0.5; });
}

// May be called on every refresh: `steppedOut` records which way a panel last went, so a fade
// starts once and is not restarted by the next call.
void WindowGlide::show(const std::vector<std::shared_ptr<DecorationPanel>>& panels, bool on) {
  for (const auto& p : panels) {
    if (!on) {
      if (p->steppedOut) continue;
      p->steppedOut = true;
      p->animateAlpha(0, 0.1, Panel::Timing::easeIn);
    } else {
      // During a workspace switch the watcher holds the panels at alpha 0. The flag stays set
      // then, so a later call can still bring the panel back.
      if (!p->steppedOut || WindowSwitchWatcher::shared().busy()) continue;
      p->steppedOut = false;
      p->animateAlpha(1, 0.2, Panel::Timing::easeInEaseOut);
    }
  }
}

void WindowGlide::hurry() {
  auto& s = glide();
  const double now = Clock::media();
  s.hurryUntil = now + 1;
  // The larger value wins, so a longer hurry already under way is not cut short.
  WindowList::hurryUntil = std::max(WindowList::hurryUntil, now + 1);
  const auto wakers = s.wakers;  // a waker may register another
  for (const auto& w : wakers) w();
}

// Every call adds its waker, but the events are connected only on the first. Their handlers put
// hurry() off to the next run-loop turn, so wakers do not run inside the event's delivery.
void WindowGlide::watch(std::function<void()> waker) {
  auto& s = glide();
  s.wakers.push_back(std::move(waker));
  if (s.watching) return;
  s.watching = true;
  Events& events = Events::shared();
  s.observers.push_back(events.click.connect([](const Events::Click& c) {
    if (c.button == 1) RunLoop::nextTurn([] { hurry(); });
  }));
  s.observers.push_back(events.applicationActivated.connect([] { RunLoop::nextTurn([] { hurry(); }); }));
  s.observers.push_back(events.workspaceChanged.connect([](int) { RunLoop::nextTurn([] { hurry(); }); }));
}

// Replacing the whole state also drops wakers and connections and clears `watching`, so the next
// watch() connects anew.
void WindowGlide::resetForTesting() { glide() = GlideState{}; }

void WindowDressing::put(Dress dress, std::uint32_t window, std::uint32_t panel) { dressed()[dress][window] = panel; }

// A garland's rise goes with it, or raise() would go on lifting snow and wreaths above a bare
// window.
void WindowDressing::takeOff(Dress dress, std::uint32_t window) {
  dressed()[dress].erase(window);
  if (dress == Dress::garland) garlandRises().erase(window);
}

void WindowDressing::takeOffAll(Dress dress) {
  dressed()[dress].clear();
  if (dress == Dress::garland) garlandRises().clear();
}

const std::map<std::uint32_t, std::uint32_t>& WindowDressing::on(Dress dress) { return of(dress); }

void WindowDressing::setGarlandRise(std::uint32_t window, double rise) { garlandRises()[window] = rise; }

// 0 for a window with no recorded rise, and a negative rise also reads as 0.
double WindowDressing::raise(std::uint32_t window) {
  auto it = garlandRises().find(window);
  return it == garlandRises().end() ? 0 : std::max(0.0, it->second);
}

// The number of the panel nearest the window, looked for as wrap, then trim, then frost; a window
// with none of them stands for itself.
std::uint32_t WindowDressing::front(std::uint32_t window) {
  for (Dress d : {Dress::wrap, Dress::trim, Dress::frost})
    if (auto n = lookup(of(d), window)) return *n;
  return window;
}

// Each chain runs from the outermost dress inwards, and the first one present is what the layer
// stacks against. For a village on a window with no drift or wreath but a garland in panel 40, the
// answer is 40; without the garland it falls to front().
std::uint32_t WindowDressing::below(Layer layer, std::uint32_t window) {
  std::vector<Dress> chain;
  switch (layer) {
    case Layer::wreath: chain = {Dress::garland}; break;
    case Layer::drift: chain = {Dress::wreath, Dress::garland}; break;
    case Layer::village: chain = {Dress::drift, Dress::wreath, Dress::garland}; break;
  }
  for (Dress d : chain)
    if (auto n = lookup(of(d), window)) return *n;
  return front(window);
}

// Asking has an effect: a yes starts the panel's next 0.5 s, while a no leaves the time alone.
// Asked at 10.0, 10.3 and 10.5 s, it answers yes, no, yes.
bool WindowDressing::mayRestack(const DecorationPanel& panel) {
  auto& m = restackedAt();
  const double now = Clock::media();
  const std::uint32_t k = panel.windowNumber();
  if (auto it = m.find(k); it != m.end() && now - it->second < 0.5) return false;
  m[k] = now;
  if (m.size() > 200) std::erase_if(m, [now](const auto& e) { return !(now - e.second < 5); });
  return true;
}

// True when at least one panel lies behind the window's frost. Without frost, or with frost
// missing from `place`, the answer is false.
bool WindowDressing::underFrost(const std::vector<std::shared_ptr<DecorationPanel>>& panels, std::uint32_t window,
                                const std::map<std::uint32_t, int>& place) {
  const auto f = lookup(of(Dress::frost), window);
  if (!f) return false;
  auto fp = place.find(*f);
  if (fp == place.end()) return false;
  return anyBehind(panels, fp->second, place);
}

bool WindowDressing::underPaper(const std::vector<std::shared_ptr<DecorationPanel>>& panels, std::uint32_t window,
                                const std::map<std::uint32_t, int>& place) {
  const std::uint32_t b = front(window);
  const std::uint32_t a = lookup(of(Dress::frost), window).value_or(window);
  // Equal when the window wears only frost or nothing at all, so there is no wrap or trim to be
  // under; frost alone is the matter of underFrost().
  if (b == a) return false;
  auto bp = place.find(b);
  if (bp == place.end()) return false;
  return anyBehind(panels, bp->second, place);
}

void WindowDressing::resetForTesting() {
  dressed().clear();
  garlandRises().clear();
  restackedAt().clear();
}

namespace {
// Initialising these constants registers the resets; their values are not read.
[[maybe_unused]] const bool windowGlideReset = ProcessState::onReset(&WindowGlide::resetForTesting);
[[maybe_unused]] const bool windowDressingReset = ProcessState::onReset(&WindowDressing::resetForTesting);
}  // namespace

}  // namespace bk
