// Which windows are wrapped and when: the reads of the window list that create, follow,
// stack and remove panes, and the pacing of those reads.
#include "focus/WrapController.h"

#include <unistd.h>

#include "platform/Clock.h"
#include "platform/Events.h"
#include "platform/Screens.h"
#include "platform/WindowSource.h"
#include "runtime/DecorationPanel.h"
#include "runtime/Pacer.h"
#include "runtime/WindowDressing.h"
#include "runtime/WindowList.h"
#include "store/AdventStore.h"
#include "store/Day.h"

namespace bk {

WrapController::WrapController(AdventStore& store) : store_(store) {}

// Stopping also drops the watchers, whose handlers hold a plain `this` and must not outlive the
// controller.
WrapController::~WrapController() { stop(); }

bool WrapController::isRunning() const { return ticker_ && ticker_->isRunning(); }

bool WrapController::previewing() const {
  const auto until = store_.wrapPreviewUntil();
  return until && *until > Clock::now();
}

bool WrapController::wrapping() const {
  const auto end = store_.wrapEnd();
  return previewing() || store_.wrapWhen() == WrapWhen::always || (end && *end > Clock::now());
}

// The tests run in order of strength: a preview wraps all, a chosen list decides alone, and
// otherwise the application in use is spared. With front 10 and top 20, windows of both stay open
// and those of 30 are wrapped. Both are tested because the active application need not own the
// topmost window.
bool WrapController::wants(const QString& app, std::int64_t pid, std::optional<std::int64_t> front,
                           std::optional<std::int64_t> top, const std::set<QString>& chosen, bool showAll,
                           WrapApps apps) {
  if (showAll) return true;
  if (apps == WrapApps::chosen) return chosen.count(app) > 0;
  if (front && *front == pid) return false;
  return !(top && *top == pid);
}

QString WrapController::lookKey() const { return rawText(store_.wrapStyle()); }

void WrapController::refresh() { store_.isShowing(Day::wrap) ? start() : stop(); }

// Can be called while already running: ticker and watchers are set up once, and a repeated call
// just reads the windows again.
void WrapController::start() {
  if (!ticker_) ticker_ = std::make_unique<Pacer>([this](Timer& t) { step(t); }, 1.0 / 30, 0.2, 4);
  if (!ticker_->isRunning()) ticker_->start();
  if (watchers_.empty()) {
    auto changed = [this](bool space) {
      if (space) desktopChanged_ = Clock::now();
      hurry();
      if (isRunning()) {
        readWindows();
        ticker_->wake();
      }
    };
    watchers_.push_back(Events::shared().applicationActivated.connect([changed] { changed(false); }));
    watchers_.push_back(Events::shared().workspaceChanged.connect([changed](int) { changed(true); }));
  }
  if (!clickWatcher_) {
    // The click only sets the hurry deadline and wakes the ticker; the next step does the reading.
    // Through the weak pointer, a late click finds the controller gone and does nothing.
    clickWatcher_ =
        Events::shared().click.connect([self = std::weak_ptr<WrapController*>(self_)](const Events::Click& c) {
          auto me = self.lock();
          if (!me || c.button != 1 || !(*me)->isRunning()) return;
          (*me)->hurry();
          (*me)->ticker_->wake();
        });
  }
  readWindows();
}

void WrapController::hurry() {
  hurryUntil_ = Clock::media() + 1;
  WindowList::hurryUntil = hurryUntil_;
}

void WrapController::orderOut(Pane& pane) { pane.panel->orderOut(); }

// The ticker stops first, so no step runs while the maps are emptied. Panels are ordered out
// before their panes are dropped. Forgetting `lastOnScreen_` makes the next start treat the open
// windows as old ones.
void WrapController::stop() {
  if (ticker_) ticker_->stop();
  clickWatcher_.reset();
  for (auto& [w, trim] : trims_) trim->panel->orderOut();
  trims_.clear();
  WindowDressing::takeOffAll(WindowDressing::Dress::trim);
  for (auto& [w, pane] : panes_) orderOut(*pane);
  for (auto& pane : leaving_) orderOut(*pane);
  panes_.clear();
  leaving_.clear();
  WindowDressing::takeOffAll(WindowDressing::Dress::wrap);
  unwrapped_.clear();
  lastOnScreen_.reset();
  firstSeen_.clear();
  watchers_.clear();
  pointerSub_.reset();
  pointerWatch_.reset();
}

std::shared_ptr<WrapController::Pane> WrapController::makePane(std::uint32_t window) {
  auto pane = std::make_shared<Pane>();
  pane->windowID = window;
  pane->panel->window().setPointingCursor(true);  // a click unwraps
  // The handler keeps the window's number, not the pane: holding the pane here would make it own
  // itself and never be freed.
  pane->mouse = pane->panel->window().mouse.connect(
      [self = std::weak_ptr<WrapController*>(self_), window](const Panel::MouseEvent& e) {
        if (auto me = self.lock()) (*me)->handleMouse(window, e);
      });
  return pane;
}

// A window with a frost panel is covered by that panel, so ours goes above the frost and not just
// above the window.
void WrapController::stackAbove(DecorationPanel& panel, std::uint32_t window) {
  const auto& frosted = WindowDressing::on(WindowDressing::Dress::frost);
  const auto frost = frosted.find(window);
  panel.order(Panel::Ordering::above, frost != frosted.end() ? frost->second : window);
}

bool WrapController::qualifies(const WindowInfo& w, std::int64_t self) {
  if (w.layer != 0 || w.number == 0 || w.ours || (w.pid != 0 && w.pid == self) || w.bounds.isEmpty()) return false;
  return w.alpha > 0.05 && w.bounds.width() > 280 && w.bounds.height() > 160 && MainWindows::isMain(w);
}

void WrapController::readWindows() {
  // Trims don't depend on wrapping, so they are still read here, with no window counted as
  // wrapped.
  if (!wrapping()) {
    for (auto& [w, pane] : panes_) takeOff(pane);
    panes_.clear();
    WindowDressing::takeOffAll(WindowDressing::Dress::wrap);
    unwrapped_.clear();
    lastOnScreen_.reset();
    firstSeen_.clear();
    readTrims({});
    return;
  }
  const double mainHeight = Screens::shared().primaryHeight();
  if (mainHeight <= 0) return;
  const Date now = Clock::now();
  const auto self = static_cast<std::int64_t>(getpid());

  // A window just brought forward sets the front application until its deadline, whatever the
  // system reports. After that the active one counts, except when it is ourselves: then the last
  // other application stays in front.
  if (broughtForward_ && broughtForward_->second > now) {
    lastFront_ = broughtForward_->first;
  } else {
    broughtForward_.reset();
    const std::int64_t active = Events::shared().activePid();
    if (active != 0 && active != self) lastFront_ = active;
  }

  const std::vector<WindowInfo> list = WindowList::onScreen();
  const bool buttonDown = Events::shared().pressedButtons() & Events::leftButton;
  const bool showAll = previewing();
  const QStringList chosenList = store_.wrapChosen();
  const std::set<QString> chosen(chosenList.begin(), chosenList.end());
  const WrapApps apps = store_.wrapApps();
  const QString key = lookKey();
  const double spaceAge = now - desktopChanged_;

  paneSlots_.begin();

  std::map<std::uint32_t, int> place;
  std::set<std::uint32_t> onScreen;
  std::vector<bool> ours;
  std::optional<std::int64_t> top;
  const auto isOurs = [&](const WindowInfo& w) { return w.ours || (w.pid != 0 && w.pid == self); };
  for (size_t k = 0; k < list.size(); ++k) {
    const WindowInfo& w = list[k];
    place[w.number] = static_cast<int>(k);
    onScreen.insert(w.number);
    ours.push_back(isOurs(w));
    if (!top && !isOurs(w) && w.layer == 0 && w.alpha > 0.05 && w.bounds.width() > 280 && w.bounds.height() > 160)
      top = w.pid;
  }

  // A window the user unwrapped stays open while its application is in front or on top. Once
  // neither holds, it may be wrapped again.
  std::erase_if(unwrapped_, [&](const auto& e) { return !(e.second == lastFront_ || (top && e.second == *top)); });
  std::erase_if(firstSeen_, [&](const auto& e) { return !onScreen.count(e.first); });
  // Windows found by the first read get a time far in the past, so they pass the wait below at
  // once. Later arrivals start at age 0.
  for (std::uint32_t n : onScreen)
    if (!firstSeen_.count(n)) firstSeen_[n] = lastOnScreen_ ? now : Date{-1e12};

  const int limit = WindowSlots::limit();
  for (const WindowInfo& w : list) {
    if (paneSlots_.full(limit)) break;
    if (!qualifies(w, self)) continue;
    if (unwrapped_.count(w.number) || !wants(w.owner, w.pid, lastFront_, top, chosen, showAll, apps)) continue;
    // Taken before the wait below can skip the window, so a window still waiting holds its slot
    // too.
    paneSlots_.take(w.number);
    const auto seenAt = firstSeen_.find(w.number);
    const double age = seenAt == firstSeen_.end() ? 0 : now - seenAt->second;
    std::shared_ptr<Pane> pane;
    bool fresh = false;
    if (auto it = panes_.find(w.number); it != panes_.end()) {
      pane = it->second;
    } else {
      // Only new panes wait; one that already exists is kept up to date even just after a change
      // of desktop.
      if (age < kWait || spaceAge < 0.4) continue;
      pane = makePane(w.number);
      panes_[w.number] = pane;
      fresh = true;
    }
    pane->pid = w.pid;
    pane->app = w.owner;
    const QRectF rect(w.bounds.x(), mainHeight - w.bounds.bottom(), w.bounds.width(), w.bounds.height());
    const bool gliding = WindowGlide::gliding(w.number, w.bounds);
    // A paper stepped out for a gliding window is laid out once, when it rests.
    if (pane->look == key && rect.size() == pane->window.size() && rect != pane->window) {
      // A window that only moved keeps its drawn paper: the panel just follows it.
      pane->window = rect;
      pane->panel->setFrame(rect);
    } else if (pane->look != key || (rect != pane->window && (fresh || !gliding || buttonDown))) {
      // A window resized while gliding doesn't get here. `pane->window` then keeps the old
      // rectangle, so a later read still sees the difference and lays the paper out at rest.
      pane->look = key;
      pane->style = style(w.number);
      layout(*pane, rect);
    }
    WindowGlide::show({pane->panel}, !gliding);
    if (fresh) {
      stackAbove(*pane->panel, w.number);
      // Windows from the first read are far older than 4 seconds, so they get `putOn` unless the
      // desktop changed within the last 3.
      if (age < 4 || spaceAge < 3)
        fadeIn(*pane);
      else
        putOn(*pane);
    } else if ((WindowDressing::underFrost({pane->panel}, w.number, place) ||
                (!buttonDown && isOutOfPlace(*pane->panel, w.number, place, ours))) &&
               WindowDressing::mayRestack(*pane->panel)) {
      stackAbove(*pane->panel, w.number);
    }
  }

  // Paper slips off a window that is still there but no longer wanted; with the window gone, the
  // pane just disappears.
  paneSlots_.sweep(panes_, [&](std::uint32_t w, const std::shared_ptr<Pane>& pane) {
    if (onScreen.count(w))
      slipOff(pane);
    else
      orderOut(*pane);
  });
  lastOnScreen_ = onScreen;
  WindowDressing::takeOffAll(WindowDressing::Dress::wrap);
  std::set<std::uint32_t> wrapped;
  for (const auto& [w, pane] : panes_) {
    WindowDressing::put(WindowDressing::Dress::wrap, w, pane->panel->windowNumber());
    wrapped.insert(w);
  }
  readTrims(wrapped);
}

void WrapController::step(Timer&) {
  ++ticks_;
  const double media = Clock::media();
  const bool buttonDown = Events::shared().pressedButtons() & Events::leftButton;
  // When nothing is going on, a fast ticker reads on every sixth tick only, which at 1/30 second a
  // tick is once in 0.2 seconds.
  if (buttonDown || hurryUntil_ > media || !ticker_->isFast() || ticks_ % 6 == 0) readWindows();
  if (!leaving_.empty()) {
    const Date now = Clock::now();
    std::erase_if(leaving_, [&](const std::shared_ptr<Pane>& pane) {
      if (pane->goneAt.value_or(now) > now) return false;
      orderOut(*pane);
      return true;
    });
  }
  bool fading = false;
  // A hidden trim counts as activity, so the ticks stay close enough to notice the end of its 0.15
  // seconds of rest.
  for (const auto& [w, trim] : trims_) fading = fading || trim->hidden;
  ticker_->note(buttonDown || !leaving_.empty() || hurryUntil_ > media || fading);
}

}  // namespace bk
