/*
 * Checks the text and bar of the focus card, worked out from an end date, the present and the
 * minute setting alone, and that the store lets just one of the focus and wrap timers run at a
 * time.
 */
#include "focus/FireplacePage.h"

#include "FocusFixture.h"

namespace bk {
namespace {

class FireplacePageTest : public test::FocusTest {};

// Seconds are rounded up, so 0.4 s left reads 0:01 and zero never shows while the fire burns. The
// bar is 1 - left / (minutes * 60), kept from 0 to 1: 1500 s left on a 15-minute setting would
// give -0.67 and shows 0.
TEST_F(FireplacePageTest, TheCardCountsDownAndThenOffersARelight) {
  struct Case {
    double left;
    int minutes;
    const char* big;
    double filled;
    bool burntOut;
  };
  const Case cases[] = {
      {1500, 25, "25:00", 0, false},
      {1499, 25, "24:59", 1.0 / 1500, false},
      {3600, 60, "60:00", 0, false},
      {3599, 60, "59:59", 1.0 / 3600, false},
      {0.4, 25, "0:01", 1 - 0.4 / 1500, false},
      {1500, 15, "25:00", 0, false},  // more left than the setting: the bar stays empty
      {3e11, 25, "60:00", 0, false},  // a stored end thousands of years off: no longer than any timer
      {0, 25, "Time for a break", 1, true},
      {-30, 25, "Time for a break", 1, true},
  };
  const Date now = Clock::now();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.big);
    const FocusCard card = focusCard(now + c.left, now, c.minutes);
    EXPECT_EQ(card.big, c.big);
    EXPECT_NEAR(card.filled, c.filled, 1e-9);
    EXPECT_EQ(card.burntOut, c.burntOut);
    EXPECT_EQ(card.bigSize, c.burntOut ? 20 : 34);
    EXPECT_EQ(card.under, c.burntOut ? "The fire has burnt out." : "until your break");
    EXPECT_EQ(card.button, c.burntOut ? "Relight the fire" : "Stop the timer");
  }
  // NaN compares false with everything, so an unreadable end must be caught expressly; it counts
  // as a timer run out.
  EXPECT_TRUE(focusCard(Date{std::nan("")}, now, 25).burntOut);
  EXPECT_FALSE(focusCard(Date{1e300}, now, 25).big.contains('-'));  // no wrapped-round count
}

TEST_F(FireplacePageTest, FocusAndWrapTimersEndEachOther) {
  store->startWrapTimer();
  store->startFocus();
  EXPECT_FALSE(store->wrapEnd());
  EXPECT_TRUE(store->focusEnd());
  store->startWrapTimer();
  EXPECT_FALSE(store->focusEnd());
  EXPECT_TRUE(store->wrapEnd());
}

}  // namespace
}  // namespace bk
