#pragma once
// The countdown's door open on one 1440 by 900 screen whose dock takes 60 points, at
// 10:00 in London on 1 December, the calendar made for display 0.
#include "DeskFixture.h"
#include "desk/CountdownController.h"
#include "platform/Defaults.h"
#include "runtime/WindowList.h"
#include "store/Dates.h"

namespace bk::test {

class CountdownTest : public DeskTest {
 protected:
  void SetUp() override {
    DeskTest::SetUp();
    store->opened.set({Day::countdown});
  }
  void TearDown() override {
    calendar.reset();
    DeskTest::TearDown();
  }
  CountdownController& make() {
    calendar = std::make_unique<CountdownController>(*store, 0);
    return *calendar;
  }
  // The start of a local day of the test's zone.
  static Date dayStart(int year, int month, int day) {
    return toDate(QDate(year, month, day).startOfDay(Clock::zone()));
  }
  static Date todayStart() { return toDate(toDateTime(Clock::now(), Clock::zone()).date().startOfDay(Clock::zone())); }
  // Today's page already on the pad, so nothing tears at the first showing.
  void padHoldsToday() { defaults->set("countdownPageDay", todayStart().seconds); }
  std::unique_ptr<CountdownController> calendar;
};

}  // namespace bk::test
