/*
 * Checks when a love note falls due, is offered, leaves and is followed by the next, with times
 * passed in as plain numbers so that nothing waits on a clock. check() answers with a step for a
 * given moment, offer() starts a showing and end() finishes it and sets the next due time. Cases
 * about ranges repeat 200 times because the due times vary from draw to draw.
 */
#include "menubar/LoveNoteSchedule.h"

#include <gtest/gtest.h>

namespace bk {
namespace {

using Step = LoveNoteSchedule::Step;
constexpr Date kStart{1'764'583'200};

TEST(LoveNoteScheduleTest, TheFirstNoteIsDueThreeToFiveMinutesAfterStart) {
  for (int i = 0; i < 200; ++i) {
    const LoveNoteSchedule s(kStart);
    EXPECT_GE(s.nextNote() - kStart, 180);
    EXPECT_LE(s.nextNote() - kStart, 300);
  }
}

TEST(LoveNoteScheduleTest, ADueNoteComesOnlyWhileTheUserIsActiveAndIdleTimeIsReadOnlyWhenDue) {
  LoveNoteSchedule s(kStart);
  int reads = 0;
  double idle = 0;
  const auto idleSeconds = [&] {
    ++reads;
    return idle;
  };
  EXPECT_EQ(s.check(s.nextNote() - 1, false, idleSeconds), Step::none);
  EXPECT_EQ(reads, 0);
  // Away: five minutes on, again and again, until the user is back.
  idle = 120;
  Date due = s.nextNote();
  // An idle time of exactly 120 seconds already counts as away, and 119 as active. Each round
  // reads it once, at the due time; the check at 299 seconds comes too early to read it, so three
  // rounds make three reads.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(s.check(due, false, idleSeconds), Step::none);
    EXPECT_EQ(s.nextNote(), due + 300);
    EXPECT_EQ(s.check(due + 299, false, idleSeconds), Step::none);
    due = s.nextNote();
  }
  EXPECT_EQ(reads, 3);
  idle = 119;
  EXPECT_EQ(s.check(due, false, idleSeconds), Step::offer);
}

TEST(LoveNoteScheduleTest, AnOfferedNoteLeavesAfterTenMinutesButAnOpenOneNever) {
  LoveNoteSchedule s(kStart);
  const auto idle = [] { return 0.0; };
  s.offer(kStart);
  EXPECT_TRUE(s.isShowing());
  EXPECT_EQ(s.check(kStart + 599, false, idle), Step::none);
  EXPECT_EQ(s.check(kStart + 600, false, idle), Step::leave);
  EXPECT_EQ(s.check(kStart + 5000, true, idle), Step::none);
  // Offered again while showing: a fresh ten minutes.
  s.offer(kStart + 300);
  EXPECT_EQ(s.check(kStart + 899, false, idle), Step::none);
  EXPECT_EQ(s.check(kStart + 900, false, idle), Step::leave);
}

TEST(LoveNoteScheduleTest, EveryEndDrawsTheNextNoteHoursAheadAndForgetsTheLeaveTime) {
  LoveNoteSchedule s(kStart);
  for (int i = 0; i < 200; ++i) {
    // Odd rounds end with nothing on offer: end() then returns false but still draws a new due
    // time, counted from the moment passed in.
    const bool offered = i % 2 == 0;
    if (offered) s.offer(kStart);
    EXPECT_EQ(s.end(kStart + i), offered);
    EXPECT_FALSE(s.isShowing());
    EXPECT_FALSE(s.leavesAt());
    EXPECT_GE(s.nextNote() - (kStart + i), 5400);
    EXPECT_LE(s.nextNote() - (kStart + i), 10800);
  }
}

TEST(LoveNoteScheduleTest, EachOfferIsNumberedSoAnEarlierEndCanTellANewerNote) {
  LoveNoteSchedule s(kStart);
  s.offer(kStart);
  // The number survives end() and changes at the next offer, so delayed work that kept it can see
  // that another note has taken over.
  const auto first = s.generation();
  s.end(kStart + 1);
  EXPECT_EQ(s.generation(), first);
  s.offer(kStart + 2);
  EXPECT_NE(s.generation(), first);
}

}  // namespace
}  // namespace bk
