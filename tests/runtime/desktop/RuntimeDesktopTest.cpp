/*
 * Runs panels, dock geometry, the window list and timers against a live X11 desktop with a window
 * manager, three terminal windows and the plank dock. Commands such as xdotool act from outside
 * the process, and their effects arrive in their own time, so tests wait for a condition instead
 * of expecting it at once. Where a state has to last, they let the event loop run on and check
 * again. Time here is real, which is why the limits leave slack for a slow machine.
 */
#include <gtest/gtest.h>

#include <QPainterPath>
#include <algorithm>

#include "Desktop.h"
#include "platform/Clock.h"
#include "platform/Screens.h"
#include "platform/WindowLevel.h"
#include "platform/layers/Animation.h"
#include "platform/layers/ShapeLayer.h"
#include "platform/x11/Connection.h"
#include "platform/x11/X11Desktop.h"
#include "runtime/DecorationPanel.h"
#include "runtime/DockGeometry.h"
#include "runtime/Quiet.h"
#include "runtime/WindowList.h"
#include "store/AdventStore.h"

namespace bk {
namespace {

using test::Desktop;

// A layer tree filling a panel of `size` with a translucent colour, or only a disc.
std::shared_ptr<Layer> tint(QSizeF size, QColor color, bool discOnly = false) {
  if (!discOnly) {
    auto l = Layer::make();
    l->setFrame(QRectF(QPointF(0, 0), size));
    l->setBackgroundColor(color);
    return l;
  }
  auto s = ShapeLayer::make();
  s->setFrame(QRectF(QPointF(0, 0), size));
  QPainterPath disc;
  // A disc of radius 60 in the middle; the rest of the panel stays fully transparent.
  disc.addEllipse(QPointF(size.width() / 2, size.height() / 2), 60, 60);
  s->setPath(disc);
  s->setFillColor(color);
  return s;
}

class RuntimeDesktop : public ::testing::Test {
 protected:
  // Installed once for the whole suite, and only where a desktop is running to connect to.
  static void SetUpTestSuite() {
    if (Desktop::running()) x11::installDesktop();
  }
  void SetUp() override {
    BK_NEED_DESKTOP();
    const auto terms = Desktop::placeTerms();
    term1 = terms[0], term2 = terms[1], term3 = terms[2];
    // A number of 0 means a terminal was not found, and the tests that use it could not go on.
    ASSERT_TRUE(term1 && term2 && term3);
  }
  std::uint32_t term1 = 0, term2 = 0, term3 = 0;
};

TEST_F(RuntimeDesktop, TranslucentPanelDrawsOverAWindowAndATransparentSpotPassesTheClick) {
  auto panel = DecorationPanel::make(Desktop::upRect(100, 100, 300, 200), false, WindowLevel::floating);
  panel->setContentLayer(tint({300, 200}, QColor(200, 30, 40, 200), true));
  panel->orderFront();
  Desktop::spin(0.5);
  Desktop::screenshot("decoration-over-window");
  // Makes another terminal active first, so that term1 can become active only through the click.
  ASSERT_TRUE(Desktop::activate(term3));
  // The disc's centre is at x 250. A click at x 115 is 135 to its left, well outside the radius of
  // 60, so it falls on a transparent spot.
  Desktop::sh("xdotool mousemove --sync 115 160 click 1");
  EXPECT_TRUE(Desktop::waitFor([&] { return Desktop::sh("xdotool getactivewindow") == std::to_string(term1); }));
}

TEST_F(RuntimeDesktop, LevelsAndLiftingHoldAgainstARaisedWindow) {
  auto low = DecorationPanel::make(Desktop::upRect(250, 150, 300, 200), true, WindowLevel::desktopIcon + 1);
  auto floating = DecorationPanel::make(Desktop::upRect(280, 180, 300, 200), true, WindowLevel::floating);
  auto lifted = DecorationPanel::make(Desktop::upRect(310, 210, 300, 200), true, WindowLevel::floating);
  low->setContentLayer(tint({300, 200}, QColor(30, 160, 60, 180)));
  floating->setContentLayer(tint({300, 200}, QColor(40, 60, 200, 140)));
  lifted->setContentLayer(tint({300, 200}, QColor(220, 160, 20, 140)));
  for (auto* p : {&low, &floating, &lifted}) (*p)->orderFront();
  // Both upper panels were made at the same level, so it is the lift that has to keep this one
  // above `floating`.
  lifted->lift(true, WindowLevel::floating);

  Desktop::sh("xdotool windowraise " + std::to_string(term2));
  // The window manager stacks a terminal by its frame, so the order is checked with the frame's
  // number and not the terminal's own.
  const auto frame2 = Desktop::frameOf(term2);
  auto inOrder = [&] {
    // Listed from the bottom up: the raised terminal passes the low panel but stays under the
    // other two.
    return Desktop::stackedInOrder({low->windowNumber(), frame2, floating->windowNumber(), lifted->windowNumber()});
  };
  EXPECT_TRUE(Desktop::waitFor(inOrder));
  // The order may be right for a moment and then be undone, so it is looked at again after a
  // pause.
  Desktop::spin(0.3);
  EXPECT_TRUE(inOrder());
  Desktop::screenshot("decoration-levels");

  // Lifting again with nothing changed reorders nothing.
  const auto before = Desktop::stacking();
  lifted->lift(true, WindowLevel::floating);
  Desktop::spin(0.2);
  EXPECT_EQ(Desktop::stacking(), before);
  EXPECT_EQ(lifted->level(), WindowLevel::status);
  // Lifted and lowered behaviour differ in two bits: 0x100 is set while lifted and 0x200
  // otherwise, with 0x51 common to both.
  EXPECT_EQ(lifted->collectionBehavior(), 0x151u);
  lifted->lift(false, WindowLevel::floating);
  EXPECT_EQ(lifted->collectionBehavior(), 0x251u);
}

TEST_F(RuntimeDesktop, PanelShownWithinTheWelcomeWindowFadesIn) {
  auto panel = DecorationPanel::make(Desktop::upRect(600, 150, 300, 200), true, WindowLevel::floating);
  panel->setContentLayer(tint({300, 200}, QColor(250, 250, 250, 230)));
  // The deadline is given on the wall clock, while the fade below is timed on the media clock. At
  // 1.5 s ahead, it outlasts the expected fade of 0.9 s.
  DecorationPanel::setWelcomeUntil(Clock::now() + 1.5);
  const double start = Clock::media();
  panel->orderFront();
  EXPECT_LT(panel->alpha(), 0.05);
  // The fade ends between the last look that saw it running and the first that saw it done,
  // which a busy machine may set far apart, but never the wrong way round.
  double running = 0, ended = 0;
  bool between = false;
  EXPECT_TRUE(Desktop::waitFor(
      [&] {
        const double a = panel->alpha(), t = Clock::media() - start;
        if (a < 1) running = t;
        between = between || (a > 0.2 && a < 1);
        // The comma notes the time of each look, then gives the test that ends the wait, so
        // `ended` holds the first look that found full alpha.
        return (ended = t, a == 1);
      },
      2));
  // Without a look in the middle, a panel that jumped straight to full alpha could pass the time
  // checks.
  EXPECT_TRUE(between) << "seen only before or after the fade";
  EXPECT_LE(running, 0.9 + 0.2);
  EXPECT_GE(ended, 0.9 - 0.2);
  // The deadline belongs to the class and not to this panel, so it would otherwise reach panels
  // made by later tests.
  DecorationPanel::setWelcomeUntil(std::nullopt);
}

TEST_F(RuntimeDesktop, HiddenPanelsLayerTimeStandsStill) {
  auto panel = DecorationPanel::make(Desktop::upRect(600, 150, 300, 200), true, WindowLevel::floating);
  auto root = tint({300, 200}, QColor(20, 120, 60, 200));
  auto spin = BasicAnimation::make("opacity");
  spin->fromValue = 0.2;
  spin->toValue = 1.0;
  // Far longer than the test, so the animation cannot end by itself and pass for a paused one.
  spin->duration = 30;
  root->addAnimation(spin, "fade");
  panel->setContentLayer(root);
  panel->pausesWhenHidden = true;
  panel->orderFront();
  Desktop::spin(0.3);
  panel->orderOut();
  const double frozen = root->localTime();
  Desktop::spin(0.5);
  // Half a second went by while hidden; the layer's own time may have moved by 0.02 at most.
  EXPECT_NEAR(root->localTime(), frozen, 0.02);
  const double shown = Clock::media();
  panel->orderFront();
  Desktop::spin(0.3);
  // Time goes on from where it stopped, without the hidden span. The elapsed time is measured,
  // since a spin may overrun its 0.3 s.
  EXPECT_NEAR(root->localTime(), frozen + (Clock::media() - shown), 0.15);
}

TEST_F(RuntimeDesktop, DockWindowIsFoundAtTheBottom) {
  DockGeometry::forgetDock();
  const auto frame = DockGeometry::listFrame();
  ASSERT_TRUE(frame);
  EXPECT_EQ(DockGeometry::side(), DockGeometry::Side::bottom);
  // Frames have y going up, so a small y means the bottom edge of the screen.
  EXPECT_LT(frame->y(), 10);
  EXPECT_GT(frame->width(), 48);
  // The bar itself is wanted, not a dock window as wide as the 1600-point screen.
  EXPECT_LT(frame->width(), 1600);
}

TEST_F(RuntimeDesktop, ASideDockThatReservesNothingIsFoundFromItsWindow) {
  // plank at the left or right in its default hide mode ("intelligent") reserves no strut.
  const std::string dock = "gsettings set net.launchpad.plank.dock.settings:/net/launchpad/plank/docks/dock1/ ";
  // plank moves in its own time, which on a loaded machine runs to many seconds: each test
  // after this one finds it back at the bottom.
  constexpr double kPlankMoves = 30;
  // Puts the dock back from a destructor, because a failed ASSERT returns from the test early and
  // would skip plain code at the end.
  struct Back {
    std::string dock;
    ~Back() {
      Desktop::sh(dock + "position bottom");
      Desktop::waitFor(
          [] {
            DockGeometry::forgetDock();
            const auto frame = DockGeometry::listFrame();
            return frame && DockGeometry::side() == DockGeometry::Side::bottom && frame->width() < 1600;
          },
          kPlankMoves);
    }
  } back{dock};
  for (const char* side : {"left", "right"}) {
    SCOPED_TRACE(side);
    const bool left = std::string(side) == "left";
    Desktop::sh(dock + "position " + side);
    std::optional<QRectF> bar;
    const auto screen = Screens::shared().all().at(0);
    ASSERT_TRUE(Desktop::waitFor(
        [&] {
          // Forgets the last reading on each look; a kept one would go on showing the dock where
          // it was.
          DockGeometry::resetForTesting();
          bar = DockGeometry::rest(Screens::shared().all().at(0)).bar;
          // Until plank has settled at the side, its window may still span the screen.
          return bar && DockGeometry::side() == (left ? DockGeometry::Side::left : DockGeometry::Side::right) &&
                 bar->width() < 150;
        },
        kPlankMoves));
    EXPECT_EQ(screen.visibleFrame.width(), 1600);  // nothing reserved
    // The bar has to touch its edge: x 0 at the left, or 1600 at the right.
    EXPECT_EQ(left ? bar->left() : bar->right(), left ? 0 : 1600);
    EXPECT_GT(bar->width(), 30);
    EXPECT_LT(bar->width(), 150);
    EXPECT_GT(bar->height(), 100);
  }
}

TEST_F(RuntimeDesktop, MovedOrRaisedWindowShowsInTheListWithinItsAgeLimit) {
  auto topOf = [] {
    // The list runs from front to back, so the first window at layer 0 that is not ours is the
    // topmost one of another app.
    for (const WindowInfo& w : WindowList::onScreen())
      if (!w.ours && w.layer == 0) return w.number;
    return 0u;
  };
  Desktop::sh("xdotool windowraise " + std::to_string(term1));
  EXPECT_TRUE(Desktop::waitFor([&] { return topOf() == term1; }, 0.5));
  Desktop::sh("xdotool windowmove " + std::to_string(term1) + " 160 140");
  auto moved = [&] {
    for (const WindowInfo& w : WindowList::onScreen())
      if (w.number == term1) return w.bounds.left() >= 155;
    return false;
  };
  // No wait for a fixed time: each look may get the kept list, but within 0.5 s one has to be read
  // anew and show the move.
  EXPECT_TRUE(Desktop::waitFor(moved, 0.5));
}

TEST_F(RuntimeDesktop, PanelRestackedAboveAWindowStaysJustAboveIt) {
  auto panel = DecorationPanel::make(Desktop::upRect(120, 120, 200, 100), true, WindowLevel::normal);
  panel->followsWindows = true;
  panel->setContentLayer(tint({200, 100}, QColor(180, 20, 120, 160)));
  panel->order(Panel::Ordering::above, term1);
  const auto frame1 = Desktop::frameOf(term1);
  auto justAbove = [&] { return Desktop::justAbove(panel->windowNumber(), frame1); };
  EXPECT_TRUE(Desktop::waitFor(justAbove));
  // Raising an unrelated window must not pull the panel up with it; the panel belongs directly
  // above term1, wherever that is in the stack.
  Desktop::sh("xdotool windowraise " + std::to_string(term3));
  Desktop::spin(0.3);
  EXPECT_TRUE(justAbove());
  Desktop::screenshot("decoration-restacked-above");
}

TEST_F(RuntimeDesktop, TheXScreenSaverHoldsRegisteredTimersAndItsEndReleasesThem) {
  int ticks = 0, once = 0;
  const double made = Clock::media();
  auto tick = Timer::make(0.1, true, [&](Timer&) { ++ticks; });
  auto single = Timer::make(3.0, false, [&](Timer&) { ++once; });
  Quiet::add(tick);
  Quiet::add(single);
  Desktop::sh("xset s activate");
  ASSERT_TRUE(Desktop::waitFor([] { return Quiet::shared().holding(); }, 2));
  ASSERT_EQ(once, 0) << "the desktop was too slow to blank before the timer's time";
  // Counted only once the hold is seen, since the repeating timer may have fired before the screen
  // saver started.
  const int held = ticks;
  // Spins until 3.5 s after the timers were made, and for at least 1 s. If the hold is seen at 0.4
  // s, that is 3.1 s, which takes it past the single timer's due time of 3 s.
  Desktop::spin(std::max(1.0, made + 3.5 - Clock::media()));  // held past the timer's time
  EXPECT_EQ(ticks, held);
  EXPECT_EQ(once, 0);
  Desktop::sh("xset s reset");
  ASSERT_TRUE(Desktop::waitFor([] { return !Quiet::shared().holding(); }, 2));
  // Overdue while held: it fires once, right after the release.
  EXPECT_TRUE(Desktop::waitFor([&] { return once == 1; }, 0.3));
  // At 0.1 s apart, three more ticks need about 0.3 s; the limit of 1 s allows for a busy machine.
  EXPECT_TRUE(Desktop::waitFor([&] { return ticks >= held + 3; }, 1));
  tick->invalidate();
}

}  // namespace
}  // namespace bk
