#include "runtime/Pacer.h"

#include <algorithm>
#include <cmath>

#include "platform/Clock.h"
#include "platform/Events.h"
#include "platform/Panel.h"
#include "platform/RunLoop.h"
#include "runtime/DecorationPanel.h"
#include "runtime/Power.h"
#include "runtime/Quiet.h"

namespace bk {

Pacer::Pacer(Step step, double fast, double slow, double grace)
    : step_(std::move(step)), fast_(fast), slow_(slow), grace_(grace), handle_(std::make_shared<Pacer*>(this)) {}

Pacer::~Pacer() {
  *handle_ = nullptr;
  if (running_) FrameClock::shared().retime();
}

void Pacer::start() {
  if (running_) return;
  const double now = Clock::media();
  running_ = true;
  activeAt_ = now;
  isFast_ = true;
  fastNow_ = Power::frame(fast_);
  due_ = now + fastNow_;
  lastTick_ = now;
  FrameClock::shared().add(this);
  if (near_) listenNear();
}

void Pacer::stop() {
  if (!running_) return;
  running_ = false;
  isFast_ = true;
  moved_.reset();
  pressed_.reset();
  FrameClock::shared().remove(this);
}

void Pacer::becomeFast(double now) {
  activeAt_ = now;
  if (isFast_) {
    const double f = Power::frame(fast_);
    if (f == fastNow_) return;
    fastNow_ = f;  // the power state changed; the step already due stays
  } else {
    isFast_ = true;
    fastNow_ = Power::frame(fast_);
    due_ = now;  // step at the next tick
  }
  FrameClock::shared().retime();
}

void Pacer::note(bool active) {
  if (!running_) return;
  const double now = Clock::media();
  if (active || (near_ && Events::shared().pressedButtons() != 0)) {
    becomeFast(now);
    return;
  }
  if (isFast_ && now - activeAt_ > grace_) {
    isFast_ = false;
    fastNow_ = Power::frame(fast_);
    FrameClock::shared().retime();
  }
}

void Pacer::wakeNear(std::function<std::vector<QRectF>()> rects, double margin) {
  near_ = std::move(rects);
  nearMargin_ = margin;
  if (running_) listenNear();
}

// The frame clock holds the pointer watch these events need while any pacer runs.
void Pacer::listenNear() {
  Events& events = Events::shared();
  moved_ = events.pointerMoved.connect([this](QPointF p) {
    if (pointerNear(p, near_(), nearMargin_)) wake();
  });
  pressed_ = events.click.connect([this](const Events::Click& c) {
    if (c.down && pointerNear(Events::shared().pointer(), near_(), nearMargin_)) wake();
  });
}

void Pacer::follow(std::weak_ptr<DecorationPanel> panel) {
  followed_.push_back(std::move(panel));
  if (running_) FrameClock::shared().retime();
}

bool Pacer::resting() const {
  if (followed_.empty()) return false;
  return std::none_of(followed_.begin(), followed_.end(), [](const auto& w) {
    const auto p = w.lock();
    return p && p->isSeen();
  });
}

void Pacer::wake() {
  if (running_) becomeFast(Clock::media());
}

void Pacer::setSlow(double slow) {
  if (slow_ == slow) return;
  slow_ = slow;
  if (!running_ || isFast_) return;
  due_ = lastTick_ + slow_;
  FrameClock::shared().retime();
}

void Pacer::setFast(double fast) {
  if (fast_ == fast) return;
  fast_ = fast;
  if (!running_ || !isFast_) return;
  fastNow_ = Power::frame(fast_);
  due_ = lastTick_ + fastNow_;
  FrameClock::shared().retime();
}

double Pacer::stepTime() const {
  if (!isFast_) return 1.0 / 60.0;
  const double measured = stepped_ > 0 ? stepped_ : fastNow_;
  return std::clamp(measured, 0.5 * fastNow_, 2 * fastNow_);
}

bool Pacer::pointerNear(const std::vector<QRectF>& rects, double margin) {
  Events& events = Events::shared();
  return events.pressedButtons() != 0 || (!rects.empty() && pointerNear(events.pointer(), rects, margin));
}

bool Pacer::pointerNear(QPointF p, const std::vector<QRectF>& rects, double margin) {
  for (const QRectF& r : rects) {
    const QRectF grown = r.adjusted(-margin, -margin, margin, margin);
    if (p.x() >= grown.left() && p.x() <= grown.right() && p.y() >= grown.top() && p.y() <= grown.bottom()) return true;
  }
  return false;
}

FrameClock& FrameClock::shared() {
  static FrameClock* clock = new FrameClock();  // lives for the process
  return *clock;
}

void FrameClock::add(Pacer* pacer) {
  const bool known = std::any_of(entries_.begin(), entries_.end(), [&](const auto& e) { return *e == pacer; });
  if (!known) entries_.push_back(pacer->handle_);
  retime();
}

void FrameClock::remove(Pacer* pacer) {
  std::erase_if(entries_, [&](const auto& e) { return *e == nullptr || *e == pacer; });
  retime();
}

void FrameClock::retime() {
  std::erase_if(entries_, [](const auto& e) { return *e == nullptr; });
  if (entries_.empty()) {
    if (timer_) timer_->invalidate();
    timer_.reset();
    every_ = 0;
    letGoOfPointerSoon();
    return;
  }
  // Steps read the pointer and buttons (pointerNear and the decorations' own looks):
  // while any such runs, they come from input events instead of a query each time.
  const bool pointer =
      std::any_of(entries_.begin(), entries_.end(), [](const auto& e) { return (*e)->readsPointer(); });
  if (!pointer) {
    letGoOfPointerSoon();
  } else {
    if (const auto pending = letGo_.lock()) RunLoop::cancel(*pending);
    // A watch points at nothing: its use count tells whether one is held.
    if (pointerWatch_.use_count() == 0 || watched_ != &Events::shared() || !watched_->isWatchingPointer()) {
      watched_ = &Events::shared();
      pointerWatch_ = watched_->watchPointer();
    }
  }
  double m = INFINITY;
  for (const auto& e : entries_)
    if (!(*e)->resting()) m = std::min(m, (*e)->interval());
  if (m == INFINITY) {  // every running pacer rests: no tick until one may step
    if (timer_) timer_->invalidate();
    timer_.reset();
    every_ = 0;
    return;
  }
  if (timer_ && timer_->isValid() && std::abs(m - every_) < 0.0005) return;
  if (timer_) timer_->invalidate();
  every_ = m;
  // A slow beat may wait a little to share a wake with other work; the timer keeps its
  // beat after each such late tick. Animation rates keep theirs exactly.
  timer_ = Timer::make(m, true, [this](Timer& t) { tick(t); });
  timer_->setTolerance(m >= 0.05 ? 0.2 * m : 0);
  Quiet::add(timer_);
}

// A panel that draws once per change starts and stops its pacer every frame: the watch
// outlives a short pause, so the input selection and the pointer query it starts with are
// not made again each time.
void FrameClock::letGoOfPointerSoon() {
  if (pointerWatch_.use_count() == 0 || !letGo_.expired()) return;
  // The task holds its own id: once it has run or been dropped, letGo_ is expired.
  auto pending = std::make_shared<RunLoop::TaskId>();
  letGo_ = pending;
  *pending = RunLoop::after(kPointerLinger, [this, pending] {
    if (std::none_of(entries_.begin(), entries_.end(), [](const auto& e) { return *e && (*e)->readsPointer(); }))
      pointerWatch_.reset();
  });
}

void FrameClock::tick(Timer& timer) {
  const double now = Clock::media();
  const double slack = 0.25 * every_;
  if (entries_.empty()) return;
  const auto snapshot = entries_;
  const Panel::SendsHeld held;  // the tick's frames, drawn or put by steps, in one write
  stepping_ = true;
  for (const auto& e : snapshot) {
    Pacer* p = *e;
    if (!p || !p->running_ || now < p->due_ - slack || p->resting()) continue;
    p->stepped_ = now - p->lastTick_;
    p->lastTick_ = now;
    p->due_ = now + p->interval();
    auto step = p->step_;  // the step may destroy its pacer
    step(timer);
  }
  stepping_ = false;
  auto work = std::move(afterSteps_);
  afterSteps_.clear();
  for (const auto& w : work) w();
}

}  // namespace bk
