// Which windows get frost, keeping each pane right above its window, and the step.
#include "windows/FrostController.h"

#include <unistd.h>

#include "platform/Clock.h"
#include "platform/Events.h"
#include "platform/Screens.h"
#include "runtime/DecorationPanel.h"
#include "runtime/Pacer.h"
#include "runtime/Power.h"
#include "runtime/Timer.h"
#include "runtime/WindowDressing.h"
#include "runtime/WindowList.h"
#include "runtime/WindowOrder.h"
#include "store/AdventStore.h"
#include "store/Day.h"
#include "windows/FrostPane.h"

namespace bk {

namespace {
// The melt hole and the fog's wipe follow a moving pointer (or a window dragged with a
// button held) 60 times a second. A gliding window's pane is stepped out and only needs
// the end of the glide seen, and the window list is read anew at most 30 times a second.
constexpr double kFast = 1.0 / 60, kGlide = 1.0 / 30, kSlow = 0.2, kGrace = 4;
// How long after the pointer last moved near a pane its steps stay at the pointer's pace.
constexpr double kStirred = 0.5;

// False when the list says nothing of the window; true when it lists the window but not
// the panel, or the window in front of the panel.
bool isBehind(const DecorationPanel& panel, std::uint32_t window, const WindowOrder& order) {
  return order.listed(window) && order.indexOf(window) < order.indexOf(panel.windowNumber());
}
}  // namespace

FrostController::FrostController(AdventStore& store) : store_(store), alive_(std::make_shared<FrostController*>(this)) {
  ticker_ = std::make_unique<Pacer>([this](Timer& timer) { step(timer); }, kFast, kSlow, kGrace);
  WindowGlide::watch([alive = std::weak_ptr<FrostController*>(alive_)] {
    if (auto self = alive.lock(); self && (*self)->ticker_->isRunning()) (*self)->ticker_->wake();
  });
}

FrostController::~FrostController() { stop(); }

bool FrostController::isRunning() const { return ticker_->isRunning(); }

void FrostController::refresh() { store_.isShowing(Day::frost) ? start() : stop(); }

void FrostController::start() {
  if (!ticker_->isRunning()) ticker_->start();
  if (!pointerWatch_) {
    Events& events = Events::shared();
    pointer_ = events.pointer();
    pointerMoved_ = events.pointerMoved.connect([this](QPointF p) {
      pointer_ = p;
      // Only a moving pointer moves the hole or wipes the fog: one resting beside a pane
      // needs no fast steps.
      if (!pointerNear(p)) return;
      stirredAt_ = Clock::media();
      ticker_->setFast(kFast);
      ticker_->wake();
    });
    pointerWatch_ = events.watchPointer();
  }
  if (!clickWatcher_) {
    clickWatcher_ =
        Events::shared().click.connect([alive = std::weak_ptr<FrostController*>(alive_)](const Events::Click& c) {
          if (auto self = alive.lock(); self && c.down && (*self)->fogged_) (*self)->clearFog();
        });
  }
  readWindows();
}

void FrostController::stop() {
  ticker_->stop();
  if (grower_) grower_->invalidate();
  for (auto& [n, pane] : panes_) pane->panel->orderOut();
  panes_.clear();
  slots_.forget();
  WindowDressing::takeOffAll(WindowDressing::Dress::frost);
  fogged_ = false;
  keyDown_.reset();
  keyWatch_.reset();
  clickWatcher_.reset();
  pointerMoved_.reset();
  pointerWatch_.reset();
}

void FrostController::step(Timer&) {
  ++ticks_;
  Events& events = Events::shared();
  if (events.pressedButtons() != 0 || WindowGlide::busy() || !ticker_->isFast() || ticks_ % 10 == 0) readWindows();
  meltUnderPointer();
  fogOrClear();
  const bool held = events.pressedButtons() != 0;
  ticker_->note(WindowGlide::busy() || held);
  ticker_->setFast(held || Clock::media() - stirredAt_ < kStirred ? kFast : kGlide);
}

bool FrostController::pointerNear(QPointF p) const {
  std::vector<QRectF> frames;
  for (const auto& [n, pane] : panes_) frames.push_back(pane->panel->frame());
  return Pacer::pointerNear(p, frames, 190);
}

void FrostController::readWindows() {
  if (Screens::shared().all().empty()) return;
  const double height = Screens::shared().primaryHeight();
  const auto self = static_cast<std::int64_t>(getpid());
  Power::frame(1);
  const int limit = WindowSlots::limit(store_.frostWindows() == BowWindows::front);
  const std::string look(rawValue(store_.frostAmount()));
  // An unchanged list only tells whether each glide has ended.
  const double now = Clock::media();
  if (slots_.unchanged(limit, look, now)) {
    for (const auto& [n, pane] : panes_) WindowGlide::show({pane->panel}, !WindowGlide::gliding(n, pane->bounds));
    return;
  }
  const std::vector<WindowInfo> list = WindowList::onScreen();
  const bool buttonDown = Events::shared().pressedButtons() != 0;
  slots_.begin();

  const WindowOrder order(list, self);
  for (const WindowInfo& w : list) {
    if (slots_.full(limit)) break;
    if (!WindowOrder::dressable(w, self)) continue;
    const std::uint32_t n = w.number;
    slots_.take(n);
    auto& slot = panes_[n];
    const bool fresh = !slot;
    if (fresh) slot = std::make_unique<Pane>();
    Pane& pane = *slot;
    pane.bounds = w.bounds;
    const QRectF rect = Screens::flip(w.bounds, height);
    if (look != pane.look || rect.size() != pane.window.size() || pane.scale != pane.panel->window().backingScale()) {
      pane.look = look;
      layout(pane, rect);
    } else if (rect != pane.window) {
      move(pane, rect);
    }
    WindowGlide::show({pane.panel}, !WindowGlide::gliding(n, w.bounds));
    const bool behind = isBehind(*pane.panel, n, order);
    if (fresh) {
      pane.panel->order(Panel::Ordering::above, n);
    } else if (behind) {
      if (WindowDressing::mayRestack(*pane.panel)) pane.panel->order(Panel::Ordering::above, n);
    } else if (!buttonDown && order.listed(n)) {
      // Only our own panels may lie between the frost and its window.
      const int from = order.listed(pane.panel->windowNumber()) ? order.indexOf(pane.panel->windowNumber()) : 0;
      if (order.strangerBetween(from, order.indexOf(n)) && WindowDressing::mayRestack(*pane.panel))
        pane.panel->order(Panel::Ordering::above, n);
    }
    WindowDressing::put(WindowDressing::Dress::frost, n, pane.panel->windowNumber());
  }
  slots_.sweep(panes_, [](std::uint32_t n, const std::unique_ptr<Pane>& pane) {
    pane->panel->orderOut();
    WindowDressing::takeOff(WindowDressing::Dress::frost, n);
  });
}

}  // namespace bk
