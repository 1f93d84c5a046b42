/*
 * Checks that a handler stays connected for as long as the subscription object that connect or
 * observe returned, and that notifications reach observers by name, with or without an object
 * attached.
 */
#include "platform/Signal.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/Notifications.h"

namespace bk {
namespace {

TEST(SignalTest, SubscriptionEndsWithItsOwnerAndMidEmissionDisconnectHolds) {
  Signal<int> s;
  int a = 0, b = 0;
  Subscription sb;
  {
    auto sa = s.connect([&](int v) {
      a += v;
      // Ends the second subscription while send(2) is still on the first handler, so b must stay 0
      // even though its handler was connected when the send began.
      sb.reset();
    });
    sb = s.connect([&](int v) { b += v; });
    s.send(2);
  }
  s.send(5);
  EXPECT_EQ(a, 2);
  EXPECT_EQ(b, 0);
  EXPECT_TRUE(s.empty());
}

TEST(SignalTest, NotificationsReachObserversOfTheirNameOnly) {
  int shown = 0;
  auto sub = Notifications::observe("BrambleknotPopoverShown", [&] { ++shown; });
  Notifications::post("BrambleknotPopoverShown");
  Notifications::post("BrambleknotWreathsMoved");
  sub.reset();
  Notifications::post("BrambleknotPopoverShown");
  EXPECT_EQ(shown, 1);
}

TEST(SignalTest, ANotificationCarriesItsObjectToObserversThatTakeOne) {
  std::vector<QVariant> seen;
  int plain = 0;
  auto withObject =
      Notifications::observe("BrambleknotStockingsPageShown", [&](const QVariant& v) { seen.push_back(v); });
  auto without = Notifications::observe("BrambleknotStockingsPageShown", [&] { ++plain; });
  Notifications::post("BrambleknotStockingsPageShown", QVariant(true));
  Notifications::post("BrambleknotStockingsPageShown");
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], QVariant(true));
  // A post without an object still calls the observer that takes one, and hands it an invalid
  // QVariant.
  EXPECT_FALSE(seen[1].isValid());
  EXPECT_EQ(plain, 2);
}

}  // namespace
}  // namespace bk
