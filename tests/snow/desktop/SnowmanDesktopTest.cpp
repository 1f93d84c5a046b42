#include <gtest/gtest.h>

#include "AppDesktopTest.h"
#include "Desktop.h"
#include "platform/x11/Connection.h"
#include "shell/StatusItem.h"
#include "snow/SnowmanLayout.h"

namespace bk {
namespace {

using test::Desktop;

// The application over in-memory settings with the snowman on the desktop.
class SnowmanDesktopTest : public test::AppDesktopTest {
 protected:
  static std::shared_ptr<DecorationPanel> snowman() { return shownPanel("snowman"); }
  // A global y-up point as xdotool wants it.
  static std::string at(QPointF p) {
    const QPointF q = x11::Coords::toTopLeft(QRectF(p, QSizeF(0, 0))).topLeft();
    return std::to_string(int(std::lround(q.x()))) + " " + std::to_string(int(std::lround(q.y())));
  }
  static std::string active() { return Desktop::sh("xdotool getactivewindow"); }
  // Puts the pointer there with a last relative step, which moves it as a mouse does
  // (a warp alone makes no input event), and lets the pointer tick see it.
  static void pointTo(QPointF p) {
    Desktop::sh("xdotool mousemove " + at(p) + " mousemove_relative 1 0 mousemove_relative -- -1 0");
    Desktop::spin(0.5);
  }
};

TEST_F(SnowmanDesktopTest, ClicksOnHimAndWithinHisRingReachHimAndJustBeyondItReachTheWindowBehind) {
  ASSERT_TRUE(Desktop::waitFor([] { return !app->statusItem()->geometry().isEmpty(); }, 5));
  store().snowmanScale.set(0.62);
  store().opened.set({Day::snowman});
  ASSERT_TRUE(Desktop::waitFor([] { return snowman() != nullptr; }, 6));
  Desktop::spin(12);  // the building scene he comes with
  // Lifted above the windows, as while his page is open, so a terminal lies under him.
  store().editingDay.set(Day::snowman);
  ASSERT_TRUE(Desktop::waitFor([] { return snowman()->isLifted(); }));

  const auto terms = Desktop::placeTerms();
  ASSERT_TRUE(terms[0] && terms[1]);
  const QRectF frame = snowman()->frame();
  const QRectF where = x11::Coords::toTopLeft(frame);
  Desktop::sh("xdotool windowmove --sync " + std::to_string(terms[0]) + " " + std::to_string(int(where.x()) + 60) +
              " " + std::to_string(int(where.y()) + 80));
  ASSERT_TRUE(Desktop::activate(terms[1]));
  const std::string other = active();

  const SnowmanLayout L(store().snowmanScale());
  const Snowman him = store().snowman();
  ASSERT_EQ(him.balls.size(), 3u);
  const SnowBall& body = him.balls[0];
  const QPointF centre = frame.topLeft() + L.toView({body.x, body.y});
  const double rim = body.radius * L.scale;
  Desktop::screenshot("snowman-over-a-terminal");

  // On his body and 8 points beyond his rim he takes the click: nothing behind him does.
  for (double beyond : {-rim, 8.0}) {
    pointTo(centre + QPointF(rim + beyond, 0));
    Desktop::sh("xdotool click 1");
    Desktop::spin(0.5);
    EXPECT_EQ(active(), other) << beyond << " points beyond his rim";
  }
  Desktop::screenshot("snowman-hit-by-a-click");

  // A press on him carries the panel along.
  pointTo(centre);
  Desktop::sh("xdotool mousedown 1");
  Desktop::spin(0.2);
  Desktop::sh("xdotool mousemove_relative --sync -- 40 -30");
  Desktop::spin(0.2);
  Desktop::sh("xdotool mouseup 1");
  EXPECT_TRUE(Desktop::waitFor([&] { return snowman()->frame().topLeft() == frame.topLeft() + QPointF(40, 30); }));
  EXPECT_EQ(active(), other);

  // 20 points beyond his rim the click reaches the terminal under him.
  const QPointF moved = centre + QPointF(40, 30);
  pointTo(moved + QPointF(rim + 20, 0));
  Desktop::sh("xdotool click 1");
  EXPECT_TRUE(Desktop::waitFor([&] { return active() == std::to_string(terms[0]); }));
  store().editingDay.set(std::nullopt);
}

}  // namespace
}  // namespace bk
