/*
 * Owns a repeating Timer only between run() and stop(), so the first step after each restart comes
 * a full interval later.
 */
#include "runtime/Ticker.h"

#include "runtime/Quiet.h"
#include "runtime/Timer.h"

namespace bk {

Ticker::Ticker(double interval, std::function<void()> step) : interval_(interval), step_(std::move(step)) {}

Ticker::~Ticker() { stop(); }

void Ticker::run() {
  if (timer_) return;
  timer_ = Timer::make(interval_, true, [this](Timer&) { step_(); });
  Quiet::add(timer_);
}

void Ticker::stop() {
  if (!timer_) return;
  timer_->invalidate();
  timer_.reset();
}

}  // namespace bk
