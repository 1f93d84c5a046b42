#include <gtest/gtest.h>

#include <cmath>

#include "AppDesktopTest.h"
#include "Desktop.h"
#include "platform/x11/Connection.h"
#include "platform/x11/Tree.h"
#include "runtime/WindowDressing.h"
#include "store/AdventStore.h"
#include "windows/WreathController.h"

namespace bk {
namespace {

using test::Desktop;

// The application over in-memory settings with two wreaths shown.
class WreathDesktopTest : public test::AppDesktopTest {
 protected:
  static void SetUpTestSuite() {
    AppDesktopTest::SetUpTestSuite();
    if (!app) return;
    app->store().opened.set({Day::wreath});
    app->store().wreathCount.set(2);
  }
  void SetUp() override {
    BK_NEED_DESKTOP();
    ASSERT_TRUE(Desktop::waitFor([] { return wreath(0) && wreath(1); }, 6));
    Desktop::spin(1.2);  // past the welcome fade
  }
  // What a test changed goes back: a wreath it left hanging on a window goes onto the bare
  // desktop, right of where the tests put their windows, so it covers nothing the next test
  // clicks; the doors and window choices are as the suite set them.
  void TearDown() override {
    if (!app) return;
    store().garlandWindows.set(BowWindows::front);
    store().frostWindows.set(BowWindows::front);
    store().opened.set({Day::wreath});
    for (int i = 0; i < 2; ++i) {
      const QString owner = i == 0 ? store().wreathOwner() : store().slot(i).owner;
      if (wreath(i) && !owner.isEmpty()) dragHookTo(i, QPointF(1150 + 250 * i, 200));
    }
  }
  static std::shared_ptr<DecorationPanel> wreath(int index) {
    return shownPanel(index == 0 ? "wreath" : "wreath" + std::to_string(index));
  }
  // The hook of a wreath panel, in screen top-left coordinates (xdotool's).
  static QPointF hookOf(const DecorationPanel& panel) {
    const QRectF r = x11::Coords::toTopLeft(panel.frame());
    return {r.x() + r.width() / 2, r.y() + 8};
  }
  // Whether wreath `index` is stacked on the server above every normal window: its new level
  // is applied when the event loop next turns, and a press sent sooner goes to the window.
  static bool overTheWindows(int index) {
    const auto w = wreath(index);
    if (!w || w->level() != 3) return false;
    const auto s = Desktop::stacking();
    const std::size_t at = Desktop::indexIn(s, w->windowNumber());
    for (std::size_t i = at + 1; i < s.size(); ++i)
      if (const auto* client = x11::Tree::shared()->clientOfFrame(s[i]);
          client && client->type == x11::Tree::Type::normal)
        return false;
    return at < s.size();
  }
  static double diameter() { return WreathController::diameter(store().wreathSize()); }
  static std::string at(QPointF p) {
    return std::to_string(std::lround(p.x())) + " " + std::to_string(std::lround(p.y()));
  }
  // Drags wreath `index` by a point of its ring so that its hook ends at `hook`; the
  // wreaths are lifted over the windows meanwhile, as with their page open.
  static void dragHookTo(int index, QPointF hook) {
    store().editingDay.set(Day::wreath);
    Desktop::waitFor([index] { return overTheWindows(index); });
    const QPointF from = hookOf(*wreath(index));
    const QPointF grip(0.35 * diameter(), 0.61 * diameter());  // right of the ring's centre
    Desktop::sh("xdotool mousemove " + at(from + grip) + " mousedown 1");
    Desktop::spin(0.1);
    for (int i = 1; i <= 10; ++i) {
      Desktop::sh("xdotool mousemove " + at(from + grip + (hook - from) * (i / 10.0)));
      Desktop::spin(0.04);
    }
    Desktop::sh("xdotool mouseup 1");
    Desktop::spin(0.3);
    store().editingDay.set(std::nullopt);
    Desktop::spin(0.3);
  }
};

TEST_F(WreathDesktopTest, HungWreathFollowsHidesWithItsWindowAndStaysWhenItCloses) {
  const auto terms = Desktop::placeTerms();
  const std::uint32_t term = terms[2];
  ASSERT_TRUE(term);
  ASSERT_TRUE(Desktop::activate(term));
  Desktop::spin(0.5);
  const QRectF r = termRect(term);
  // The window list gives the frame, whose title bar sits above the client's top.
  const QPointF before = hookOf(*wreath(0));
  dragHookTo(0, QPointF(r.x() + 150, r.y() - 10));
  ASSERT_TRUE(Desktop::waitFor([] { return store().wreathOwner() == "XTerm"; }))
      << store().wreathOwner().toStdString() << " term " << at(r.topLeft()) << " hook from " << at(before) << " to "
      << at(hookOf(*wreath(0)));
  EXPECT_TRUE(Desktop::waitFor([&] {
    return Desktop::stackedInOrder({Desktop::frameOf(term), wreath(0)->windowNumber()});
  }));
  Desktop::screenshot("wreath-hung-on-xterm");

  // Moved by the system: the wreath comes along.
  Desktop::sh("xdotool windowmove --sync " + std::to_string(term) + " 700 400");
  const auto follows = [term] {
    const auto w = wreath(0);
    return w && std::abs(hookOf(*w).x() - (termRect(term).x() + store().wreathOffset())) < 3;
  };
  EXPECT_TRUE(Desktop::waitFor(follows, 3));
  Desktop::screenshot("wreath-moved-with-xterm");

  // Minimised: hidden; activated again: back.
  Desktop::sh("xdotool windowminimize --sync " + std::to_string(term));
  EXPECT_TRUE(Desktop::waitFor([] { return !wreath(0); }, 3));
  Desktop::sh("xdotool windowactivate --sync " + std::to_string(term));
  EXPECT_TRUE(Desktop::waitFor([] { return wreath(0) != nullptr; }, 3));

  // Closed: the wreath stays where it hung, on the desktop, and that is saved.
  Desktop::spin(0.5);
  const QPointF hung = hookOf(*wreath(0));
  Desktop::sh("xdotool windowclose " + std::to_string(term) + " 2>/dev/null || xdotool windowkill " +
              std::to_string(term));
  EXPECT_TRUE(Desktop::waitFor([] { return store().wreathOwner().isEmpty(); }, 3));
  ASSERT_TRUE(wreath(0));
  EXPECT_LT(std::hypot(hookOf(*wreath(0)).x() - hung.x(), hookOf(*wreath(0)).y() - hung.y()), 2);
  Desktop::screenshot("wreath-left-by-closed-xterm");
}

TEST_F(WreathDesktopTest, ClicksOffTheRingReachTheWindowAndADragOnItMovesIt) {
  const auto terms = Desktop::placeTerms();
  ASSERT_TRUE(terms[0] && terms[1]);
  // Wreath 1 stands over the first xterm, then the second xterm is made active.
  const QRectF r = termRect(terms[0]);
  dragHookTo(1, QPointF(r.x() + 100, r.y() + 40));  // clear of the second xterm
  ASSERT_TRUE(Desktop::waitFor([] { return store().slot(1).owner.isEmpty() && wreath(1); }));
  store().editingDay.set(Day::wreath);  // lifted over the windows
  ASSERT_TRUE(Desktop::waitFor([] { return overTheWindows(1); }));
  Desktop::spin(0.3);
  const QPointF hook = hookOf(*wreath(1));
  const double d = diameter();
  const QPointF centre = hook + QPointF(0, 0.61 * d);
  for (QPointF spot : {centre, hook + QPointF(0, 0.1 * d), centre - QPointF(0.56 * d, 0)}) {
    ASSERT_TRUE(Desktop::activate(terms[1]));
    Desktop::sh("xdotool mousemove " + at(spot) + " click 1");
    EXPECT_TRUE(Desktop::waitFor([&] { return Desktop::sh("xdotool getactivewindow") == std::to_string(terms[0]); }, 2))
        << "a click at " << at(spot) << " did not reach the xterm";
  }
  // A drag on the ring moves it (after the double-click interval).
  Desktop::spin(0.8);
  dragHookTo(1, hook + QPointF(200, 0));
  EXPECT_TRUE(Desktop::waitFor([&] { return wreath(1) && std::abs(hookOf(*wreath(1)).x() - (hook.x() + 200)) <= 2; }))
      << hookOf(*wreath(1)).x() << " for " << hook.x() + 200;
  Desktop::screenshot("wreath-dragged");
}

// A window with frost, a garland and a wreath, read back from the server: the frost just
// above the window, the garland's three pieces together above it, the wreath just above
// the garland, and so it stays while nothing moves.
TEST_F(WreathDesktopTest, ADressedWindowStacksFrostGarlandAndWreathInOrder) {
  store().garlandWindows.set(BowWindows::all);
  store().frostWindows.set(BowWindows::all);
  store().opened.set({Day::wreath, Day::garland, Day::frost});
  const std::uint32_t term = Desktop::term("bk-term-1");
  ASSERT_TRUE(term && Desktop::activate(term));
  const QRectF r = termRect(term);
  dragHookTo(0, QPointF(r.x() + 150, r.y() - 10));
  ASSERT_TRUE(Desktop::waitFor([] { return !WindowDressing::on(WindowDressing::Dress::wreath).empty(); }));
  std::uint32_t window = 0;
  auto dressed = [&] {
    if (WindowDressing::on(WindowDressing::Dress::wreath).empty()) return false;
    window = WindowDressing::on(WindowDressing::Dress::wreath).begin()->first;
    const auto& frosted = WindowDressing::on(WindowDressing::Dress::frost);
    const auto& garlanded = WindowDressing::on(WindowDressing::Dress::garland);
    const auto frost = frosted.find(window);
    const auto garland = garlanded.find(window);
    if (frost == frosted.end() || garland == garlanded.end()) return false;
    const auto s = Desktop::stacking();
    const std::size_t at = Desktop::indexIn(s, Desktop::frameOf(window)), f = Desktop::indexIn(s, frost->second),
                      g = Desktop::indexIn(s, garland->second),
                      w = Desktop::indexIn(s, WindowDressing::on(WindowDressing::Dress::wreath).begin()->second);
    return w < s.size() && f == at + 1 && g == f + 3 && w == g + 1;
  };
  EXPECT_TRUE(Desktop::waitFor(dressed, 8)) << "window " << window;
  Desktop::screenshot("dressed-window");
  Desktop::spin(1.5);  // several of the decorations' restack checks
  EXPECT_TRUE(dressed());
}

}  // namespace
}  // namespace bk
