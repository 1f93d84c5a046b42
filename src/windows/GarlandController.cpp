// Choosing the windows, the life of the swags, their stacking and the tick.
#include "windows/GarlandController.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>

#include "platform/Clock.h"
#include "platform/Events.h"
#include "platform/Notifications.h"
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
#include "store/Notices.h"
#include "windows/GarlandSwag.h"

namespace bk {

namespace {
// The resting pace is the twinkle's step: at rest each step draws in its own wake. The
// swing is stepped and drawn as often as the corners draw it; a longer step is still
// moved in sixtieths of a second.
constexpr double kGarlandSlow = GarlandController::kTwinkleStep, kGarlandGrace = 4;
constexpr double kSwingStep = 1.0 / 60;
// Five readings of the window list a second while fast.
constexpr int kTicksARead = 12;
// Snow settles and melts by the clock; a late or first step adds no more than this.
constexpr double kLongestDustStep = 0.5;
}  // namespace

// The glide callback holds a weak pointer to alive_, so a call arriving after the controller is
// gone finds nothing to lock and does nothing.
GarlandController::GarlandController(AdventStore& store)
    : store_(store), alive_(std::make_shared<GarlandController*>(this)) {
  ticker_ = std::make_unique<Pacer>([this](Timer& timer) { step(timer); }, kSwingFrame, kGarlandSlow, kGarlandGrace);
  clearSnow_ = Notifications::observe(kClearSnow, [this] { clearSnow(); });
  WindowGlide::watch([alive = std::weak_ptr<GarlandController*>(alive_)] {
    if (auto self = alive.lock(); self && (*self)->ticker_->isRunning()) (*self)->ticker_->wake();
  });
}

GarlandController::~GarlandController() { stop(); }

bool GarlandController::isRunning() const { return ticker_->isRunning(); }

void GarlandController::refresh() { store_.isShowing(Day::garland) ? start() : stop(); }

void GarlandController::start() {
  if (ticker_->isRunning()) return;
  Events& events = Events::shared();
  pointer_ = events.pointer();
  pointerMoved_ = events.pointerMoved.connect([this](QPointF p) {
    pointer_ = p;
    // Only a moving pointer pushes the ends: one resting beside them needs no fast steps.
    if (pointerNear(p)) ticker_->wake();
  });
  pointerWatch_ = events.watchPointer();
  ticker_->start();
  // Set before the first step, so time spent stopped doesn't count as time for snow to settle.
  steppedAt_ = Clock::media();
  readWindows();
}

// Panels are ordered out before the swags holding them are dropped. The pointer subscriptions go
// too, so no motion event wakes a stopped ticker.
void GarlandController::stop() {
  ticker_->stop();
  pointerMoved_.reset();
  pointerWatch_.reset();
  for (auto& [n, swag] : swags_) takeDown(*swag);
  swags_.clear();
  slots_.forget();
  WindowDressing::takeOffAll(WindowDressing::Dress::garland);
}

void GarlandController::takeDown(Swag& swag) {
  for (const auto& panel : swag.panels()) panel->orderOut();
}

// Matches the swags to the windows now on screen. The list is walked in order until the slots are
// full, and each window's swag is made, rebuilt or laid out only where something differs, then
// restacked if needed. Swags left without a window are taken down at the end.
void GarlandController::readWindows() {
  if (Screens::shared().all().empty()) return;
  const double height = Screens::shared().primaryHeight();
  const auto self = static_cast<std::int64_t>(getpid());
  const double now = Clock::media();
  Power::frame(1);
  const int limit = WindowSlots::limit(store_.garlandWindows() == BowWindows::front);
  const std::string look = lookNow();
  // An unchanged list only tells whether each glide has ended.
  if (slots_.unchanged(limit, look, now)) {
    for (const auto& [n, swag] : swags_) WindowGlide::show(swag->panels(), !WindowGlide::gliding(n, swag->bounds));
    return;
  }
  const std::vector<WindowInfo> list = WindowList::onScreen();
  slots_.begin();

  const WindowOrder order(list, self);
  const double watch = now + 1;
  for (const WindowInfo& w : list) {
    if (slots_.full(limit)) break;
    // Windows that can't be dressed are passed over before take(), so they use up no slot.
    if (!WindowOrder::dressable(w, self)) continue;
    const std::uint32_t n = w.number;
    slots_.take(n);
    auto& slot = swags_[n];
    const bool fresh = !slot;
    if (fresh) slot = std::make_unique<Swag>();
    Swag& swag = *slot;
    if (swag.look != look) build(swag);
    swag.bounds = w.bounds;
    const QRectF rect = Screens::flip(w.bounds, height);
    // A window that moved or changed size is read again on every step for the next second, so the
    // swag keeps up with a drag or resize.
    if (swag.window != rect) {
      layout(swag, rect);
      watchCloselyUntil_ = watch;
    }
    const auto panels = swag.panels();
    WindowGlide::show(panels, !WindowGlide::gliding(n, w.bounds));

    // A lower index is nearer the front. Both side panels must be no further back than the strip
    // along the top.
    const int alongAt = order.indexOf(swag.along.panel->windowNumber());
    const bool sidesAbove = order.indexOf(swag.left.panel->windowNumber()) <= alongAt &&
                            order.indexOf(swag.right.panel->windowNumber()) <= alongAt;
    const bool frost = WindowDressing::underFrost(panels, n, order.places());
    const bool paper = WindowDressing::underPaper(panels, n, order.places());
    // The first case that fits decides. A new swag is stacked at once; one under frost or paper
    // may be restacked even with the mouse button down. Otherwise a held button leaves the order
    // alone, and the remaining checks wait for its release.
    bool restack = false;
    if (fresh) {
      restack = true;
    } else if (frost || paper) {
      restack = WindowDressing::mayRestack(*swag.along.panel);
    } else if (mouseIsDown_) {
    } else if (!sidesAbove) {
      restack = WindowDressing::mayRestack(*swag.along.panel);
    } else if (order.listed(n)) {
      // With the window at 7 and the panels at 3, 4 and 6, the order stands unless a stranger lies
      // between 3 and 7. A panel at 7 or beyond is behind its window and calls for a restack by
      // itself.
      const int winAt = order.indexOf(n);
      int lowest = INT_MAX;
      bool out = false;
      for (const auto& p : panels) {
        const int at = order.indexOf(p->windowNumber());
        if (at >= winAt) out = true;
        lowest = std::min(lowest, at);
      }
      if (out || order.strangerBetween(lowest, winAt)) restack = WindowDressing::mayRestack(*swag.along.panel);
    }
    // The strip along the top goes last, so it ends up nearest the window with the two sides over
    // it, as sidesAbove expects.
    if (restack)
      for (const auto& p : {swag.left.panel, swag.right.panel, swag.along.panel})
        p->order(Panel::Ordering::above, WindowDressing::front(n));
  }
  slots_.sweep(swags_, [this](std::uint32_t, const std::unique_ptr<Swag>& swag) { takeDown(*swag); });
  // Cleared and put back from the swags that remain, so windows that lost theirs leave no entry
  // behind.
  WindowDressing::takeOffAll(WindowDressing::Dress::garland);
  for (const auto& [n, swag] : swags_) {
    WindowDressing::setGarlandRise(n, swag->snowRaise);
    WindowDressing::put(WindowDressing::Dress::garland, n, swag->left.panel->windowNumber());
  }
}

// Reads the windows first, so that snow, swing and twinkle work on the swags as they now stand,
// and ends by telling the ticker whether anything still needs the fast pace.
void GarlandController::step(Timer&) {
  const double dt = ticker_->stepTime();
  ++frameCount_;
  const double now = Clock::media();
  const double dustDt = std::clamp(now - steppedAt_, 0.0, kLongestDustStep);
  steppedAt_ = now;
  Events& events = Events::shared();
  mouseIsDown_ = events.pressedButtons() & Events::leftButton;
  // At the slow pace every step reads the windows. At the fast pace every twelfth does, unless a
  // held button, a recent move or a glide calls for each one.
  if (mouseIsDown_ || watchCloselyUntil_ > now || WindowGlide::busy() || !ticker_->isFast() ||
      frameCount_ % kTicksARead == 0)
    readWindows();
  const QPointF p = pointer_;
  // Sideways pointer travel since the last step: 50 points give 1.0, and from 75 on it is held at
  // 1.5. The first step has no earlier position and pushes nothing.
  const double push = lastPointer_ ? std::clamp((p.x() - lastPointer_->x()) * 0.02, -1.5, 1.5) : 0.0;
  lastPointer_ = p;
  // A step of 1/30 s is split into two swings of 1/60. Four is the most, so 0.1 s becomes four of
  // 0.025.
  const int swingSteps = std::clamp(static_cast<int>(std::lround(dt / kSwingStep)), 1, 4);
  for (auto& [n, swag] : swags_) {
    dust(*swag, dustDt);
    // The push goes into the first part alone, or a longer step would apply the same pointer
    // travel several times.
    for (int k = 0; k < swingSteps; ++k) swing(*swag, dt / swingSteps, p, k == 0 ? push : 0, mouseIsDown_);
  }
  twinkle(now);
  bool active = false;
  // An end that has come to rest still counts as active until its last angle has been drawn.
  for (const auto& [n, swag] : swags_)
    active = active || swag->angle != 0 || swag->spin != 0 || swag->drawnAngle != swag->angle;
  if (!active) active = watchCloselyUntil_ > now || WindowGlide::busy() || events.pressedButtons() != 0;
  ticker_->note(active);
}

bool GarlandController::pointerNear(QPointF p) const {
  std::vector<QRectF> frames;
  for (const auto& [n, swag] : swags_)
    for (const Swag::Piece* piece : {&swag->along, &swag->left, &swag->right}) frames.push_back(piece->panel->frame());
  return Pacer::pointerNear(p, frames, 140);
}

// Resets the amounts without drawing; the next step's dust() carries on from zero.
void GarlandController::clearSnow() {
  for (auto& [n, swag] : swags_) swag->dust = 0;
}

}  // namespace bk
