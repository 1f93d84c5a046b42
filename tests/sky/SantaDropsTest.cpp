/*
 * Follows the presents Santa drops during a flight: what they are, where they come to rest and
 * when they go. A test sets up a fake screen, Dock or tree, calls refresh so the controller reads
 * the store, and then bumps the flight count and lets virtual time pass. Drops fall while he
 * crosses and end up either in the ground list or in the tree list. The saved run count decides
 * when coal comes, so several tests set or clear it first.
 */
#include <limits>
#include <set>

#include "SantaFixture.h"
#include "platform/Defaults.h"
#include "platform/layers/EmitterLayer.h"
#include "sky/SantaPresent.h"

namespace bk {
namespace {

using test::SantaTest;

class SantaDropsTest : public SantaTest {
 protected:
  // One whole flight, to after its landing.
  void flyPast(SantaController& s) {
    fly(s);
    // Just longer than the 12 s that a flight lasts with normal motion.
    RunLoop::advance(12.1);
    // A failed ASSERT returns from this helper only; the calling test carries on.
    ASSERT_FALSE(s.flying());
  }
  static double twinkle(const SantaPresent& p) {
    // std::get throws if the emitter's value is held as another type than double.
    return std::get<double>(p.sparkles->value("emitterCells.twinkle.birthRate"));
  }
};

TEST_F(SantaDropsTest, EveryThirdRunBringsCoalButNeverOnChristmasDay) {
  auto s = santa();
  s->refresh();
  for (int run = 1; run <= 3; ++run) {
    flyPast(*s);
    EXPECT_EQ(defaults->integer("santaPresentRuns"), run);
    EXPECT_EQ(s->coalRun(), run == 3);
  }
  // The three flights leave three presents each in the order they fell, so indexes 6 to 8 belong
  // to the third, the coal run.
  ASSERT_EQ(s->groundPresents().size(), 9u);
  for (size_t i = 0; i < 9; ++i) {
    const auto& p = *s->groundPresents()[i];
    EXPECT_EQ(p.paper == "coal", i >= 6);
    EXPECT_EQ(twinkle(p), i >= 6 ? 0 : 2.2);
  }
  startAt("2025-12-25T10:00:00", "Europe/London");
  // The next run is the sixth, a multiple of three that would bring coal on another day. It is
  // still counted.
  defaults->set("santaPresentRuns", 5);
  auto christmas = santa();
  christmas->refresh();
  flyPast(*christmas);
  EXPECT_EQ(defaults->integer("santaPresentRuns"), 6);
  EXPECT_FALSE(christmas->coalRun());

  // A count from a damaged file, at the end of its range or below zero, starts again.
  for (const std::int64_t stored : {std::numeric_limits<std::int64_t>::max(), std::int64_t{-7}}) {
    // Adding one to the largest value would overflow, so the count has to be checked before it is
    // raised.
    defaults->set("santaPresentRuns", stored);
    auto again = santa();
    again->refresh();
    flyPast(*again);
    EXPECT_EQ(defaults->integer("santaPresentRuns"), 1);
  }
}

TEST_F(SantaDropsTest, GroundPresentsStandOnAnAlwaysShownBottomDockApartInsideItsOutline) {
  const struct {
    const char* name;
    QRectF outline;
  } docks[] = {
      {"wide", QRectF(400, 0, 800, 70)},
      // Room for three boxes and the gaps between them, but not for their aim's spread.
      {"short", QRectF(690, 0, 220, 70)},
  };
  for (const auto& d : docks) {
    bottomDock(d.outline);
    auto s = santa();
    s->refresh();
    flyPast(*s);
    ASSERT_EQ(s->groundPresents().size(), 3u) << d.name;
    std::vector<QRectF> boxes;
    std::set<QString> papers;
    for (const auto& p : s->groundPresents()) {
      const QRectF f = p->panel->frame();
      // The box is 431/408 of the side, about 1.056 times as wide, and is centred in its panel.
      // The panel's own width would be the wrong measure for gaps and edges.
      const double w = p->side * 431 / 408;
      boxes.push_back(QRectF(f.center().x() - w / 2, f.y(), w, w));
      EXPECT_EQ(f.y(), 70 - 6) << d.name;  // the box stands on the Dock's outline
      EXPECT_GE(boxes.back().left(), d.outline.left() + 6 - 0.01) << d.name;
      EXPECT_LE(boxes.back().right(), d.outline.right() - 6 + 0.01) << d.name;
      EXPECT_EQ(p->panel->level(), SantaController::dockLevel()) << d.name;
      papers.insert(p->paper);
    }
    // A set drops duplicates, so three entries mean three different papers.
    EXPECT_EQ(papers.size(), 3u) << d.name;
    for (size_t i = 0; i < boxes.size(); ++i)
      for (size_t j = i + 1; j < boxes.size(); ++j)
        EXPECT_FALSE(boxes[i].intersects(boxes[j])) << d.name << " " << i << " " << j;
  }
}

TEST_F(SantaDropsTest, GroundPresentsUnderAHidingDockStandOnTheScreenBottomAndFadeAwayAfterAMinute) {
  dock.prefs.autohide = true;
  dock.info->autohide = true;
  DockHiding::resetForTesting();
  auto s = santa();
  s->refresh();
  flyPast(*s);
  ASSERT_EQ(s->groundPresents().size(), 3u);
  // The screen's bottom is at 0, and the panel reaches 6 points below the line its box stands on.
  for (const auto& p : s->groundPresents()) EXPECT_EQ(p->panel->frame().y(), -6);
  RunLoop::advance(61.5);  // a minute after landing, then their fade
  EXPECT_TRUE(s->groundPresents().empty());
}

TEST_F(SantaDropsTest, OneDropAimsAtTheTreeAndAFourthTakesTheOldestSlot) {
  store->opened.set({Day::tree, Day::santa});
  const auto t = tree({1200, 100});
  auto s = santa();
  s->treeWindow = [t] { return t; };
  s->refresh();
  std::vector<SantaPresent*> byTree;
  for (int flight = 0; flight < 4; ++flight) {
    defaults->set("santaPresentRuns", 0);  // never a coal run
    flyPast(*s);
    // On this 1600 point screen 2W/3 is about 1067, which is 133 from the tree's foot at 1200.
    EXPECT_EQ(s->treeDrop(), std::optional<int>(2));  // 2W/3 lies nearest the tree
    byTree.push_back(s->treePresents().back().get());
  }
  RunLoop::advance(1.5);  // the oldest has faded away
  ASSERT_EQ(s->treePresents().size(), 3u);
  // The slots are 0, 1 and 2. The fourth present reuses slot 0 but joins the end of the list, so
  // slot 1 is now at the front.
  EXPECT_EQ(s->treePresents().back()->slot, 0);
  EXPECT_EQ(s->treePresents()[0]->slot, 1);
  // This reference is good only while the controller keeps the present, so it must not be used
  // once the list is emptied at the end.
  const auto& newest = *s->treePresents().back();
  const double size = 0.16 * 300;
  EXPECT_EQ(newest.side, size);
  // Positions are fractions of the 300 by 420 tree: 102 right of its foot gives 1302, and the
  // bottom edge comes to 100 + 5.04 - 6 = 99.04.
  EXPECT_EQ(newest.panel->frame().center().x(), 1200 + 0.34 * 300);
  EXPECT_EQ(newest.panel->frame().y(), 100 + 0.012 * 420 - 6);
  EXPECT_EQ(fake::FakePanel::of(newest.panel->window()).orderedAgainst, t->windowNumber());
  EXPECT_EQ(twinkle(newest), 0);
  // The tree dragged: its presents go with it at the next pointer motion.
  t->setFrame(t->frame().translated(-300, 50));
  events.pointerMoved.send(QPointF(900, 300));
  RunLoop::drain();
  EXPECT_EQ(newest.panel->frame().center().x(), 900 + 0.34 * 300);
  EXPECT_EQ(newest.panel->frame().y(), 150 + 0.012 * 420 - 6);
  t->orderOut();
  s->refresh();
  EXPECT_FALSE(newest.panel->isVisible());
  t->orderFront();
  s->refresh();
  EXPECT_TRUE(newest.panel->isVisible());
  // Opening the gifts door clears the presents by the tree, even though the tree itself is still
  // open.
  store->opened.set({Day::tree, Day::santa, Day::gifts});
  s->refresh();
  EXPECT_TRUE(s->treePresents().empty());
}

TEST_F(SantaDropsTest, NoDropNearAScreenEdgeNorOnAFurtherDisplay) {
  auto s = santa();
  s->refresh();
  fly(*s);
  s->dropPresent(0);  // the load is still off the left edge
  EXPECT_EQ(s->fallingDrops(), 0u);
  RunLoop::advance(12.1);

  twoScreens();
  // The first flight may have stored a count. Removing it lets the last check prove that the
  // further display records no run.
  defaults->remove("santaPresentRuns");
  auto side = santa(1);
  side->refresh();
  fly(*side);
  RunLoop::advance(5);
  EXPECT_EQ(side->fallingDrops(), 0u);
  EXPECT_FALSE(defaults->has("santaPresentRuns"));
}

TEST_F(SantaDropsTest, HidingTakesAwayPresentsByTheTreeAndOnTheGround) {
  auto s = santa();
  s->refresh();
  flyPast(*s);
  ASSERT_EQ(s->groundPresents().size(), 3u);
  auto first = std::weak_ptr<SantaPresent>(s->groundPresents()[0]);
  store->hidden.set({Day::santa});
  s->refresh();
  EXPECT_TRUE(s->groundPresents().empty());
  // An expired pointer shows that the present was destroyed and not merely hidden, so nothing else
  // may keep a share in it.
  EXPECT_TRUE(first.expired());
}

TEST_F(SantaDropsTest, ReduceMotionPresentsAppearInPlace) {
  reduceMotion(true);
  auto s = santa();
  s->refresh();
  fly(*s);
  // Each present shows where it lands 0.6 s after its drop, with no fall to wait for.
  size_t landed = 0;
  double lastChange = Clock::media();
  // A reduced motion flight lasts 12.6 + 3 = 15.6 s. Steps of 0.05 s set how closely a landing can
  // be timed, hence the tolerance of 0.051.
  for (double t = 0; t < 15.6; t += 0.05) {
    const size_t before = s->fallingDrops();
    RunLoop::advance(0.05);
    // Only the latest drop's time is kept, so the measure relies on each present landing before
    // the next one is let go.
    if (s->fallingDrops() > before) lastChange = Clock::media();
    if (s->groundPresents().size() > landed) {
      EXPECT_NEAR(Clock::media() - lastChange, 0.6, 0.051);
      landed = s->groundPresents().size();
    }
  }
  EXPECT_EQ(landed, 3u);
}

}  // namespace
}  // namespace bk
