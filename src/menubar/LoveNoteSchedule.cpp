/*
 * Compares each tick's time with the stored times; check() only asks for an offer or a leave, and
 * the caller carries it out through offer() and end().
 */
#include "menubar/LoveNoteSchedule.h"

#include "platform/Random.h"

namespace bk {
namespace {
double within(const double (&range)[2]) { return uniform(range[0], range[1]); }
}  // namespace

LoveNoteSchedule::LoveNoteSchedule(Date now) : next_(now + within(kFirstAfter)) {}

LoveNoteSchedule::Step LoveNoteSchedule::check(Date now, bool opened, const std::function<double()>& idleSeconds) {
  if (showing_) return !opened && leavesAt_ && now >= *leavesAt_ ? Step::leave : Step::none;
  if (now < next_) return Step::none;
  if (idleSeconds() < kActiveWithin) return Step::offer;
  // Without this move the idle time would be read again on every tick while the user is away.
  next_ = now + kRetryAfter;
  return Step::none;
}

void LoveNoteSchedule::offer(Date now) {
  showing_ = true;
  leavesAt_ = now + kLeavesAfter;
  ++generation_;
}

bool LoveNoteSchedule::end(Date now) {
  next_ = now + within(kNextAfter);
  leavesAt_.reset();
  const bool was = showing_;
  showing_ = false;
  return was;
}

}  // namespace bk
