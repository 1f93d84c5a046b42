#pragma once
// When the love-note reminders come: the first a few minutes after launch, then one and
// a half to three hours after each note ends, and only while the user is at the computer;
// an offered note nobody opens leaves after ten minutes. It also numbers the notes it
// offers, so that the end of an earlier note never puts away a newer one.
#include <cstdint>
#include <functional>
#include <optional>

#include "platform/Date.h"

namespace bk {

class LoveNoteSchedule {
 public:
  static constexpr double kFirstAfter[2] = {180, 300};
  static constexpr double kNextAfter[2] = {5400, 10800};
  static constexpr double kLeavesAfter = 600;   // an offered note nobody opens
  static constexpr double kClosesAfter = 14;    // an open note
  static constexpr double kActiveWithin = 120;  // seconds since the last input that count as present
  static constexpr double kRetryAfter = 300;    // a due note while the user is away

  enum class Step { none, offer, leave };

  explicit LoveNoteSchedule(Date now);

  // The reminder check of one tick. `idleSeconds` (since the user's last input) is read
  // only when a note is due; a due note while the user is away moves five minutes on.
  Step check(Date now, bool opened, const std::function<double()>& idleSeconds);
  // A note is offered now (again, when one shows already).
  void offer(Date now);
  // The note ends, or none showed: the next one is drawn one and a half to three hours
  // ahead. True when a note was showing.
  bool end(Date now);

  bool isShowing() const { return showing_; }
  Date nextNote() const { return next_; }
  std::optional<Date> leavesAt() const { return leavesAt_; }
  // The number of the newest note offered; an end that began before a newer offer
  // compares it with the number it saw.
  std::uint64_t generation() const { return generation_; }

 private:
  Date next_;
  std::optional<Date> leavesAt_;
  bool showing_ = false;
  std::uint64_t generation_ = 0;
};

}  // namespace bk
