#include "runtime/DecorationPanel.h"

#include <cmath>

#include "RuntimeFixture.h"
#include "platform/WindowLevel.h"
#include "platform/layers/Animation.h"
#include "platform/layers/Layer.h"
#include "runtime/Pacer.h"
#include "runtime/WindowList.h"
#include "runtime/WindowSwitchWatcher.h"
#include "store/AdventStore.h"

namespace bk {
namespace {

struct FakeMenu final : DecorationPanel::MenuWindow {
  bool isVisible() const override { return visible; }
  int level() const override { return lvl; }
  std::uint32_t windowNumber() const override { return number; }
  bool visible = false;
  int lvl = 101;
  std::uint32_t number = 0x990001;
};

class DecorationPanelTest : public test::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    DecorationPanel::setMenuWindow(menu);
    DecorationPanel::setWelcomeUntil(std::nullopt);
    panel = DecorationPanel::make({100, 100, 400, 120}, true, WindowLevel::floating);
  }
  void TearDown() override {
    DecorationPanel::setWelcomeUntil(std::nullopt);
    RuntimeTest::TearDown();
  }
  fake::FakePanel& fakeOf(DecorationPanel& p) { return fake::FakePanel::of(p.window()); }
  // A panel-sized yellow layer whose opacity loops forever.
  static std::shared_ptr<Layer> twinklingRoot() {
    auto root = Layer::make();
    root->setFrame({0, 0, 400, 120});
    root->setBackgroundColor(Qt::yellow);
    auto twinkle = BasicAnimation::make("opacity");
    twinkle->fromValue = 0.2;
    twinkle->toValue = 1.0;
    twinkle->duration = 0.5;
    twinkle->autoreverses = true;
    twinkle->repeatCount = INFINITY;
    root->addAnimation(twinkle, "twinkle");
    return root;
  }
  std::shared_ptr<FakeMenu> menu = std::make_shared<FakeMenu>();
  std::shared_ptr<DecorationPanel> panel;
};

TEST_F(DecorationPanelTest, AtTwiceTheScaleTheContentShowsWholeAndSharp) {
  fakeOf(*panel).scale = 2;
  auto root = Layer::make();
  root->setFrame({0, 0, 400, 120});
  auto square = Layer::make();
  square->setFrame({300, 0, 20, 20});  // y up: at the panel's bottom right
  square->setBackgroundColor(Qt::red);
  root->addSublayer(square);
  panel->setContentLayer(root);
  const QImage img = fakeOf(*panel).render();
  ASSERT_EQ(img.size(), QSize(800, 240));
  // 40 device pixels square, 600 from the left and 200 down.
  EXPECT_EQ(img.pixelColor(610, 230), QColor(Qt::red));
  EXPECT_EQ(img.pixelColor(638, 202), QColor(Qt::red));
  EXPECT_EQ(img.pixelColor(642, 230).alpha(), 0);
  EXPECT_EQ(img.pixelColor(610, 196).alpha(), 0);
}

TEST_F(DecorationPanelTest, CollectionBehaviourForEveryLiftAndFollowing) {
  EXPECT_EQ(panel->collectionBehavior(), 0x251u);
  panel->lift(true, 3);
  EXPECT_EQ(panel->collectionBehavior(), 0x151u);
  panel->followsWindows = true;
  panel->lift(true, 3);
  EXPECT_EQ(panel->collectionBehavior(), 0x149u);
  panel->lift(false, 3);
  EXPECT_EQ(panel->collectionBehavior(), 0x249u);
  EXPECT_EQ(panel->level(), 3);
}

TEST_F(DecorationPanelTest, LiftingOrdersOnceAndAgainstThePopoverByLevel) {
  panel->orderFront();
  auto& f = fakeOf(*panel);
  const int shown = f.orderCalls;
  panel->lift(true, 3);  // no popover: status level, to the front once
  EXPECT_EQ(panel->level(), WindowLevel::status);
  EXPECT_EQ(f.orderCalls, shown + 1);
  panel->lift(true, 3);
  EXPECT_EQ(f.orderCalls, shown + 1);
  EXPECT_TRUE(panel->isLifted());

  menu->visible = true;
  menu->lvl = 30;  // higher popover: levels differ, front of level 25
  panel->lift(true, 3);
  EXPECT_EQ(panel->level(), WindowLevel::status);
  EXPECT_EQ(f.lastOrdering, Panel::Ordering::above);
  EXPECT_EQ(f.orderCalls, shown + 2);

  menu->lvl = 8;  // lower popover: same level, just below it
  menu->number = 0x990002;
  panel->lift(true, 3);
  EXPECT_EQ(panel->level(), 8);
  EXPECT_EQ(f.lastOrdering, Panel::Ordering::below);
  EXPECT_EQ(f.orderedAgainst, 0x990002u);

  panel->lift(false, 3);
  EXPECT_FALSE(panel->isLifted());
  EXPECT_EQ(panel->level(), 3);
}

TEST_F(DecorationPanelTest, ClickingALiftedPanelKeepsItBehindThePopover) {
  menu->visible = true;
  menu->lvl = 8;
  panel->orderFront();
  panel->lift(true, 3);
  auto& f = fakeOf(*panel);
  f.orderFront();  // the window manager raised it on the click
  f.mouse.send(Panel::MouseEvent{Panel::MouseEvent::Type::down, 1, {}, {}, 1});
  EXPECT_EQ(f.lastOrdering, Panel::Ordering::below);
  EXPECT_EQ(f.orderedAgainst, menu->number);
}

TEST_F(DecorationPanelTest, OrderFrontOnAVisiblePanelNeitherFadesNorReorders) {
  panel->orderFront();
  DecorationPanel::setWelcomeUntil(Clock::now() + 1.5);
  auto& f = fakeOf(*panel);
  const int calls = f.orderCalls;
  panel->orderFront();
  EXPECT_EQ(f.orderCalls, calls);
  EXPECT_DOUBLE_EQ(panel->alpha(), 1);
  panel->orderFrontRegardless();  // reorders, still no fade
  EXPECT_EQ(f.orderCalls, calls + 1);
  EXPECT_DOUBLE_EQ(panel->alpha(), 1);
}

TEST_F(DecorationPanelTest, HiddenPanelShownWithinTheWelcomeWindowFadesInOverNineTenths) {
  DecorationPanel::setWelcomeUntil(Clock::now() + 1.5);
  panel->orderFront();
  EXPECT_NEAR(panel->alpha(), 0, 1e-9);
  RunLoop::advance(0.45);
  EXPECT_GT(panel->alpha(), 0.5);
  EXPECT_LT(panel->alpha(), 1);
  RunLoop::advance(0.5);
  EXPECT_DOUBLE_EQ(panel->alpha(), 1);
  // After the welcome window a panel simply appears.
  panel->orderOut();
  RunLoop::advance(1);
  panel->orderFront();
  EXPECT_DOUBLE_EQ(panel->alpha(), 1);
}

TEST_F(DecorationPanelTest, FadeInLeavesAlphaAloneWhileAWorkspaceSwitchRuns) {
  panel->followsWindows = true;
  DecorationPanel::setWelcomeUntil(Clock::now() + 1.5);
  panel->orderFront();
  RunLoop::advance(0.5);
  WindowSwitchWatcher::shared().spaceChanged();  // hides it at once
  RunLoop::advance(0.5);
  EXPECT_TRUE(WindowSwitchWatcher::shared().busy());
  EXPECT_DOUBLE_EQ(panel->alpha(), 0);
  RunLoop::advance(2);
  EXPECT_DOUBLE_EQ(panel->alpha(), 1);
}

TEST_F(DecorationPanelTest, CopiesStayClickThroughAndAnUnchangedFrameMakesNoCall) {
  panel->displayIndex = 2;
  panel->setIgnoresMouseEvents(false);
  EXPECT_TRUE(panel->ignoresMouseEvents());
  panel->displayIndex = 0;
  panel->setIgnoresMouseEvents(false);
  EXPECT_FALSE(panel->ignoresMouseEvents());
  auto& f = fakeOf(*panel);
  panel->setFrame(panel->frame());
  EXPECT_EQ(f.frameCalls, 0);
}

TEST_F(DecorationPanelTest, HiddenPanelFreezesItsLayerTimeWhenAsked) {
  auto root = Layer::make();
  root->setFrame({0, 0, 400, 120});
  auto fade = BasicAnimation::make("opacity");
  fade->fromValue = 0.0;
  fade->toValue = 1.0;
  fade->duration = 10;
  root->addAnimation(fade, "fade");
  panel->setContentLayer(root);
  panel->pausesWhenHidden = true;
  panel->orderFront();
  RunLoop::advance(2);
  const double shown = root->localTime();
  panel->orderOut();
  RunLoop::advance(5);
  EXPECT_NEAR(root->localTime(), shown, 1e-6);
  panel->orderFront();
  EXPECT_NEAR(root->localTime(), shown, 1e-6);
  RunLoop::advance(1);
  EXPECT_NEAR(root->localTime(), shown + 1, 1e-6);

  // Without the flag the layer keeps its own time.
  panel->pausesWhenHidden = false;
  panel->orderOut();
  RunLoop::advance(1);
  EXPECT_NEAR(root->localTime(), shown + 2, 1e-6);
}

// A loop's frames go on at a new loop rate, however often it changes.
TEST_F(DecorationPanelTest, ALoopKeepsDrawingAtEachNewLoopRate) {
  auto root = twinklingRoot();
  panel->setContentLayer(root, 1.0 / 20);
  panel->orderFront();
  RunLoop::advance(1);
  auto& fake = fakeOf(*panel);
  for (const double every : {0.1, 0.05, 0.2}) {
    SCOPED_TRACE(every);
    panel->setLoopInterval(every);
    RunLoop::advance(0.3);  // the pace settles
    const int drawn = fake.displays;
    int frames = 0;
    for (int i = 0; i < 80; ++i) {
      const int before = fake.displays;
      RunLoop::advance(0.025);
      frames += fake.displays != before;
    }
    EXPECT_GT(fake.displays, drawn);
    EXPECT_NEAR(frames, 2 / every, 2);
  }
}

// A twinkle loop and a pacer following the panel rest while nobody can see it: covered whole
// by an opaque window in front, or the screens asleep or locked; they go on when it shows.
TEST_F(DecorationPanelTest, LoopsRestWhileNobodyCanSeeThePanel) {
  auto root = twinklingRoot();
  panel->setContentLayer(root);
  panel->orderFront();
  int steps = 0;
  Pacer loop([&](Timer&) { ++steps; }, 1.0 / 30, 1.0 / 30, 0.25);
  loop.follow(panel);
  loop.start();
  auto& fake = fakeOf(*panel);
  // Goes on for a second, then tells whether anything was drawn or stepped.
  auto runs = [&] {
    const int drawn = fake.displays, stepped = steps;
    RunLoop::advance(1);
    return fake.displays > drawn && steps > stepped;
  };
  auto rests = [&] {
    const int drawn = fake.displays, stepped = steps;
    RunLoop::advance(1);
    return fake.displays == drawn && steps == stepped;
  };
  EXPECT_TRUE(runs());

  const QRectF ours(100, 500, 400, 120);  // the panel as the window list gives it: top-left points
  WindowInfo term{0x500001, 7, 0, QRectF(80, 480, 600, 300)};
  WindowInfo self{panel->windowNumber(), 1, 0, ours};
  self.ours = true;
  struct Case {
    const char* what;
    std::vector<WindowInfo> windows;  // front to back
    bool seen;
  } cases[] = {
      {"an opaque window in front covers it whole", {term, self}, false},
      {"the window behind it", {self, term}, true},
      {"a window covering part of it", {{0x500001, 7, 0, QRectF(80, 480, 300, 300)}, self}, true},
      {"two windows covering it together",
       {{0x500001, 7, 0, QRectF(80, 480, 300, 300)}, {0x500002, 7, 0, QRectF(380, 480, 300, 300)}, self},
       false},
      {"a translucent window", {{0x500001, 7, 0, QRectF(80, 480, 600, 300), 0.8}, self}, true},
      {"a dock", {{0x500001, 7, 20, QRectF(80, 480, 600, 300)}, self}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    windows.windows = c.windows;
    events.activeWindowChanged.send(0x500001);
    RunLoop::advance(0.5);
    EXPECT_EQ(panel->isSeen(), c.seen);
    EXPECT_TRUE(c.seen ? runs() : rests());
  }
  // Uncovered without any event (the window's program closed it): the slow look finds it.
  windows.windows = {term, self};
  DecorationPanel::lookAtWindows();
  ASSERT_FALSE(panel->isSeen());
  windows.windows = {self};
  RunLoop::advance(1.5);
  EXPECT_TRUE(panel->isSeen());
  EXPECT_TRUE(runs());

  for (bool locked : {false, true}) {
    SCOPED_TRACE(locked ? "locked" : "asleep");
    locked ? Workspace::shared().reportLocked(true) : Workspace::shared().reportScreensAsleep(true);
    EXPECT_FALSE(panel->isSeen());
    EXPECT_TRUE(rests());
    locked ? Workspace::shared().reportLocked(false) : Workspace::shared().reportScreensAsleep(false);
    EXPECT_TRUE(runs());
  }
}

TEST_F(DecorationPanelTest, ContentIsDrawnIntoThePanel) {
  auto root = Layer::make();
  root->setFrame({0, 0, 400, 120});
  root->setBackgroundColor(Qt::blue);
  panel->setContentLayer(root);
  panel->orderFront();
  RunLoop::advance(0.1);
  const QImage shown = fakeOf(*panel).render();
  EXPECT_EQ(shown.pixelColor(200, 60), QColor(Qt::blue));
  root->setBackgroundColor(Qt::green);
  RunLoop::advance(0.1);
  EXPECT_EQ(fakeOf(*panel).render().pixelColor(200, 60), QColor(Qt::green));
}

// A panel hidden for a while gives up its pixels; shown again, changed and resized while
// hidden, its first picture is already the whole of the new content.
TEST_F(DecorationPanelTest, AHiddenPanelLetsGoOfItsPixelsAndShowsWholeAgain) {
  auto root = Layer::make();
  root->setFrame({0, 0, 400, 120});
  root->setBackgroundColor(Qt::blue);
  panel->setContentLayer(root);
  panel->orderFront();
  RunLoop::advance(0.1);
  panel->orderOut();
  RunLoop::advance(1);
  EXPECT_EQ(fakeOf(*panel).render().pixelColor(200, 60), QColor(Qt::blue)) << "hidden for a moment: kept";
  RunLoop::advance(10);
  EXPECT_EQ(fakeOf(*panel).render().pixelColor(200, 60).alpha(), 0) << "hidden for long: let go";
  root->setBackgroundColor(Qt::green);
  root->setFrame({0, 0, 500, 150});
  panel->setFrame({100, 100, 500, 150});
  panel->orderFront();
  const QImage shown = fakeOf(*panel).render();
  ASSERT_EQ(shown.size(), QSize(500, 150));
  EXPECT_EQ(shown.pixelColor(450, 140), QColor(Qt::green));
  RunLoop::advance(10);
  EXPECT_EQ(fakeOf(*panel).render().pixelColor(200, 60), QColor(Qt::green)) << "shown: kept";
}

// On a 2x screen the panel shows the same picture as at 1x, at twice the pixels: four
// coloured corners and a dot that moves, every one where the 1x render has it.
TEST_F(DecorationPanelTest, ATwoTimesScreenShowsTheOneTimesPictureScaled) {
  auto draw = [](DecorationPanel& p, double scale) {
    fake::FakePanel::of(p.window()).scale = scale;
    auto root = Layer::make();
    root->setFrame({0, 0, 400, 120});
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
    for (int i = 0; i < 4; ++i) {
      auto corner = Layer::make();
      corner->setFrame({i % 2 ? 300.0 : 0.0, i / 2 ? 80.0 : 0.0, 100, 40});
      corner->setBackgroundColor(colours[i]);
      root->addSublayer(corner);
    }
    auto dot = Layer::make();
    dot->setFrame({180, 50, 20, 20});
    dot->setBackgroundColor(Qt::magenta);
    root->addSublayer(dot);
    p.setContentLayer(root);
    p.orderFront();
    RunLoop::advance(0.1);
    dot->setPosition({330, 60});  // over the right-hand corners: a repaint of part of the panel
    RunLoop::advance(0.1);
    return fake::FakePanel::of(p.window()).render();
  };
  const QImage one = draw(*panel, 1);
  auto other = DecorationPanel::make({100, 100, 400, 120}, true, WindowLevel::floating);
  const QImage two = draw(*other, 2);
  ASSERT_EQ(two.size(), one.size() * 2);
  for (int y = 5; y < 120; y += 10)
    for (int x = 5; x < 400; x += 10)
      ASSERT_EQ(two.pixelColor(2 * x + 1, 2 * y + 1), one.pixelColor(x, y)) << x << "," << y;
}

TEST_F(DecorationPanelTest, FramesRunOnlyWhileSomethingMovesAndLoopsRunAtTheLoopRate) {
  auto root = Layer::make();
  root->setFrame({0, 0, 400, 120});
  auto dot = Layer::make();
  dot->setFrame({10, 10, 10, 10});
  dot->setBackgroundColor(Qt::red);
  root->addSublayer(dot);
  panel->setContentLayer(root);
  panel->orderFront();
  RunLoop::advance(0.5);
  auto& fake = fakeOf(*panel);
  // Still: no frame and no timer for 10 s.
  fake.displays = 0;
  RunLoop::advance(10);
  EXPECT_EQ(fake.displays, 0);
  EXPECT_EQ(FrameClock::shared().timer(), nullptr);

  // A plain change draws once, then the clock stops again.
  dot->setBackgroundColor(Qt::green);
  RunLoop::advance(1);
  EXPECT_EQ(fake.displays, 1);
  EXPECT_EQ(FrameClock::shared().timer(), nullptr);

  // An endless twinkle settles to about 20 frames a second.
  auto twinkle = BasicAnimation::make("opacity");
  twinkle->fromValue = 1.0;
  twinkle->toValue = 0.2;
  twinkle->duration = 0.7;
  twinkle->autoreverses = true;
  twinkle->repeatCount = std::numeric_limits<double>::infinity();
  dot->addAnimation(twinkle, "twinkle");
  RunLoop::advance(1);
  fake.displays = 0;
  RunLoop::advance(2);
  EXPECT_NEAR(fake.displays, 40, 6);
  // A new loop rate holds from the next frame on, without a burst of quick frames.
  panel->setLoopInterval(1.0 / 10);
  fake.displays = 0;
  RunLoop::advance(2);
  EXPECT_NEAR(fake.displays, 20, 3);
  panel->setLoopInterval(1.0 / 20);

  // A finished one-off animation that holds its end value costs nothing more.
  dot->removeAllAnimations();
  auto slide = BasicAnimation::make("position.x");
  slide->fromValue = 15.0;
  slide->toValue = 200.0;
  slide->duration = 0.5;
  slide->fillMode = FillMode::Forwards;
  slide->removedOnCompletion = false;
  dot->addAnimation(slide, "slide");
  RunLoop::advance(1);
  fake.displays = 0;
  RunLoop::advance(10);
  EXPECT_EQ(fake.displays, 0);
  EXPECT_EQ(FrameClock::shared().timer(), nullptr);

  // One that waits for its begin time wakes the panel when it begins.
  auto later = BasicAnimation::make("position.y");
  later->fromValue = 15.0;
  later->toValue = 100.0;
  later->duration = 0.5;
  later->beginTime = dot->localTime() + 3;
  dot->addAnimation(later, "later");
  RunLoop::advance(2.5);
  fake.displays = 0;
  RunLoop::advance(1.5);
  EXPECT_GT(fake.displays, 10);
}

// Frames due in one tick are drawn once every step of it has run, so what a decoration
// changes in its step shows in that tick's frame, whatever the order of the steps.
// Through the painter, and put straight on the display, where both panels' frames of a tick
// go out in one write once both are put, with what a step put on the display itself.
class PanelsDrawnInOneTick : public DecorationPanelTest, public ::testing::WithParamInterface<bool> {};

TEST_P(PanelsDrawnInOneTick, ShowEveryStepOfIt) {
  const bool presents = GetParam();
  auto other = DecorationPanel::make({100, 300, 400, 120}, true, WindowLevel::floating);
  fakeOf(*panel).presents = fakeOf(*other).presents = presents;
  struct Shown {
    std::shared_ptr<Layer> root, dot;
  };
  auto content = [](DecorationPanel& p) {
    Shown s{Layer::make(), Layer::make()};
    s.root->setFrame({0, 0, 400, 120});
    s.dot->setFrame({10, 10, 10, 10});
    s.dot->setBackgroundColor(Qt::red);
    s.root->addSublayer(s.dot);
    // An endless loop keeps the panel's frames running every tick.
    auto spin = BasicAnimation::make("opacity");
    spin->fromValue = 1.0;
    spin->toValue = 1.0;
    spin->duration = 1;
    spin->repeatCount = std::numeric_limits<double>::infinity();
    s.root->addAnimation(spin, "loop");
    p.setContentLayer(s.root, 1.0 / 20, 1.0 / 20);
    p.orderFront();
    return s;
  };
  const Shown a = content(*panel), b = content(*other);
  // A panel a step puts straight on the display itself: its frame goes in the tick's one write.
  auto direct = Panel::create({100, 500, 40, 40}, true, WindowLevel::floating);
  auto& directFake = fake::FakePanel::of(*direct);
  directFake.presents = presents;
  direct->orderFront();
  QImage directFrame(40, 40, QImage::Format_ARGB32_Premultiplied);
  RunLoop::advance(0.5);
  int steps = 0;
  // Started after the panels' frames: each tick steps it after them.
  Pacer paint(
      [&](Timer&) {
        ++steps;
        const QColor c = steps % 2 ? Qt::green : Qt::blue;
        a.dot->setBackgroundColor(c);
        b.dot->setBackgroundColor(c);
        directFrame.fill(c);
        direct->present(directFrame, {directFrame.rect()});
      },
      1.0 / 20, 1.0 / 20, 10);
  paint.start();
  for (int k = 0; k < 6; ++k) {
    const int sends = fake::FakePanel::sends;
    RunLoop::advance(1.0 / 20);
    const QColor want = steps % 2 ? Qt::green : Qt::blue;
    ASSERT_GT(steps, 0);
    for (DecorationPanel* p : {panel.get(), other.get()}) {
      const QImage shown = presents ? fakeOf(*p).shown : fakeOf(*p).render();
      EXPECT_EQ(shown.pixelColor(15, 105), want) << "tick " << k;
    }
    if (!presents) continue;
    EXPECT_EQ(fake::FakePanel::sends - sends, 1) << "tick " << k;
    EXPECT_EQ(directFake.shown.pixelColor(20, 20), want) << "tick " << k;
  }
  paint.stop();
  if (!presents) return;
  // Outside a tick a present goes out at once.
  directFrame.fill(Qt::red);
  const int sends = fake::FakePanel::sends;
  direct->present(directFrame, {directFrame.rect()});
  EXPECT_EQ(fake::FakePanel::sends - sends, 1);
  EXPECT_EQ(directFake.shown.pixelColor(20, 20), QColor(Qt::red));
}

INSTANTIATE_TEST_SUITE_P(DecorationPanelTest, PanelsDrawnInOneTick, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Presented" : "Painted"; });

// A panel with nothing moving, changed by a decoration's step, shows the change as that
// tick ends: the frame clock keeps the step's pace instead of waking again a frame later.
TEST_F(DecorationPanelTest, AStillPanelShowsAStepInItsTick) {
  auto root = Layer::make();
  root->setFrame({0, 0, 400, 120});
  auto dot = Layer::make();
  dot->setFrame({10, 10, 10, 10});
  dot->setBackgroundColor(Qt::red);
  root->addSublayer(dot);
  panel->setContentLayer(root, 1.0 / 20);
  panel->orderFront();
  RunLoop::advance(0.5);
  int steps = 0;
  Pacer paint([&](Timer&) { dot->setBackgroundColor(++steps % 2 ? Qt::green : Qt::blue); }, 0.2, 0.2, 10);
  paint.start();
  for (int k = 0; k < 4; ++k) {
    const int displays = fakeOf(*panel).displays;
    RunLoop::advance(0.2);
    EXPECT_EQ(steps, k + 1);
    EXPECT_EQ(fakeOf(*panel).render().pixelColor(15, 105), QColor(steps % 2 ? Qt::green : Qt::blue)) << "step " << k;
    EXPECT_GT(fakeOf(*panel).displays, displays) << "step " << k;
    EXPECT_DOUBLE_EQ(FrameClock::shared().every(), 0.2) << "step " << k;
  }
  paint.stop();
}

TEST_F(DecorationPanelTest, SharingFlagReachesEveryPanel) {
  EXPECT_TRUE(panel->window().hiddenFromSharing());
  DecorationPanel::setHiddenFromSharing(false);
  auto later = DecorationPanel::make({0, 0, 10, 10}, true, 0);
  EXPECT_FALSE(panel->window().hiddenFromSharing());
  EXPECT_FALSE(later->window().hiddenFromSharing());
  DecorationPanel::setHiddenFromSharing(true);
  EXPECT_TRUE(later->window().hiddenFromSharing());
}

}  // namespace
}  // namespace bk
