/*
 * Polls the Dock on one repeating timer and fades the registered panels to match. Each look drops
 * dead entries, changes the timer's rate when the Dock starts or stops hiding, then compares the
 * Dock's position with `steppedAside`, so a fade starts only on a change. The state is one
 * process-wide struct, and the setting cache is shared through `dock::state()`.
 */
#include "runtime/DockHiding.h"

#include <optional>
#include <vector>

#include "platform/Clock.h"
#include "platform/DockSource.h"
#include "platform/Events.h"
#include "platform/ProcessState.h"
#include "platform/Screens.h"
#include "runtime/DecorationPanel.h"
#include "runtime/DockGeometry.h"
#include "runtime/DockState.h"
#include "runtime/Quiet.h"

namespace bk {
namespace {
struct Entry {
  std::weak_ptr<DecorationPanel> panel;
  std::function<bool()> onDock;
};
struct HidingState {
  std::vector<Entry> entries;
  std::shared_ptr<Timer> watcher;
  bool watchingFast = false;
  bool steppedAside = false;
  // When a look first found the Dock down after a step aside; empty at other times.
  std::optional<double> downSince;
  bool upByPointer = false;
};
// Lives for the process like the run loop its watcher is queued on: destroyed at exit,
// the watcher would reach into a run loop that is already gone.
HidingState& hidingState() {
  static HidingState* s = new HidingState();
  return *s;
}
// An entry without a test counts as on the Dock.
bool onDock(const Entry& e) { return !e.onDock || e.onDock(); }
}  // namespace

void DockHiding::add(const std::shared_ptr<DecorationPanel>& panel, std::function<bool()> onDockTest) {
  hidingState().entries.push_back({panel, std::move(onDockTest)});
  if (!hidingState().watcher) schedule(autohides());
}

void DockHiding::watch() {
  if (!hidingState().watcher) schedule(autohides());
}

bool DockHiding::steppedAside() { return hidingState().steppedAside; }

bool DockHiding::autohides() {
  auto& d = dock::state();
  const double now = Clock::media();
  // A negative time means never read, so the first call always reads.
  if (d.autohideAt < 0 || now - d.autohideAt > 3) {
    d.autohideAt = now;
    const auto setting = dock::prefs().autohide;
    if (setting) {
      d.autohideCached = *setting;
    } else {
      const auto info = DockSource::shared().dock();
      d.autohideCached = info && info->autohide;
    }
  }
  // A dock that hides only now and then (when a window covers it) is followed as it is:
  // while it is slid away, it is a hidden Dock like one that always hides.
  if (d.autohideCached) return true;
  // Read afresh on each call, outside the 3 s cache, so a slide shows at the next look.
  const auto info = DockSource::shared().dock();
  return info && info->hidden;
}

void DockHiding::schedule(bool fast) {
  auto& s = hidingState();
  if (s.watcher) s.watcher->invalidate();
  s.watchingFast = fast;
  // The look waits for the next turn because it may call `schedule`, which invalidates the very
  // timer now firing.
  s.watcher = Timer::make(fast ? 0.1 : 2, true, [](Timer&) { RunLoop::nextTurn([] { look(); }); });
  Quiet::add(s.watcher);
}

void DockHiding::look() {
  auto& s = hidingState();
  std::erase_if(s.entries, [](const Entry& e) { return e.panel.expired(); });
  const bool hides = autohides();
  if (hides != s.watchingFast) {
    schedule(hides);
    DockGeometry::forgetDock();
    s.upByPointer = false;
    s.downSince.reset();
    // Shown at once: at the 2 s rate, the delayed fade below would have to wait for another look.
    if (s.steppedAside) {
      s.steppedAside = false;
      for (const auto& e : s.entries)
        if (auto p = e.panel.lock()) p->setAlpha(1);
    }
  }
  if (hides && dockIsUp()) {
    s.downSince.reset();
    if (s.steppedAside) return;
    s.steppedAside = true;
    for (const auto& e : s.entries) {
      auto p = e.panel.lock();
      if (p && p->isVisible() && onDock(e)) p->animateAlpha(0, 0.15, Panel::Timing::easeOut);
    }
    return;
  }
  if (!s.steppedAside) {
    s.downSince.reset();
    return;
  }
  const double now = Clock::media();
  if (!s.downSince) s.downSince = now;
  // A Dock that comes back up clears `downSince`, so the wait restarts. With looks every 0.1 s,
  // the fade in starts about 0.6 s after the first look that found it down.
  if (now - *s.downSince < 0.55) return;
  s.steppedAside = false;
  s.downSince.reset();
  for (const auto& e : s.entries) {
    auto p = e.panel.lock();
    if (p && onDock(e)) p->animateAlpha(1, 0.6, Panel::Timing::easeInEaseOut);
  }
}

bool DockHiding::dockIsUp() {
  auto& s = hidingState();
  const auto screens = Screens::shared().all();
  if (screens.empty()) return false;
  const QRectF primary = screens.front().frame;
  // In y-up coordinates `bottom()` is the Dock's top edge and `top()` the screen's lower edge:
  // with the screen starting at 0, a top edge at 70 is up, one at 4 is down.
  if (const auto list = DockGeometry::listFrame()) return list->bottom() > primary.top() + 8;
  const QPointF p = Events::shared().pointer();
  const QPointF probe(p.x(), std::max(p.y(), primary.top()));
  if (!(probe.x() >= primary.left() && probe.x() <= primary.right() && probe.y() >= primary.top() &&
        probe.y() <= primary.bottom())) {
    s.upByPointer = false;
    return false;
  }
  // Without a Dock frame the pointer decides, with a dead band: within 2 points of the edge means
  // up, beyond 110 means down, and between them, say at 60, the last answer holds.
  const double d = p.y() - primary.top();
  if (d <= 2)
    s.upByPointer = true;
  else if (d > 110)
    s.upByPointer = false;
  return s.upByPointer;
}

void DockHiding::resetForTesting() {
  auto& s = hidingState();
  if (s.watcher) s.watcher->invalidate();
  s = HidingState{};
}

namespace {
[[maybe_unused]] const bool dockHidingReset = ProcessState::onReset(&DockHiding::resetForTesting);
}  // namespace

}  // namespace bk
