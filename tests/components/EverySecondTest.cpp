#include <gtest/gtest.h>

#include "ComponentTest.h"
#include "components/EverySecond.h"
#include "platform/RunLoop.h"

namespace bk {
namespace {

class EverySecondTest : public test::ComponentTest {};

// Shown, the card asks to be built again once a second; gone, its clock goes with it.
TEST_F(EverySecondTest, ACardAsksToBeBuiltAgainEverySecondWhileItShowsAndNotAfter) {
  bool shown = true;
  show(
      [&] {
        if (!shown) return ui::Text("gone");
        return ui::Component([](ui::Ctx& c) { return everySecond(c, ui::Text("card")); });
      },
      {200, 40});
  for (int second = 1; second <= 3; ++second) {
    RunLoop::advance(0.5);
    EXPECT_FALSE(stage.dirty()) << "second " << second;
    RunLoop::advance(0.5);
    EXPECT_TRUE(stage.dirty()) << "second " << second;
    refresh();
  }
  shown = false;
  refresh();
  RunLoop::advance(3.0);
  EXPECT_FALSE(stage.dirty());
}

}  // namespace
}  // namespace bk
