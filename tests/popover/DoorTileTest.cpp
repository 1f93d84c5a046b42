// The door tiles: their states, tooltips and labels, and what a click does.
#include <gtest/gtest.h>
#include <QPainter>

#include "PopoverTest.h"
#include "popover/DoorGrid.h"
#include "popover/Look.h"

using namespace bk;
using namespace bk::popover;

namespace {

class DoorTileTest : public test::PopoverTest {};

TEST_F(DoorTileTest, StatesTooltipsAndLabelsUseTheDoorNumberNotTheId) {
  struct Case {
    const char* now;
    std::vector<Day::Id> opened;
    Day::Id day;
    DoorState state;
    const char* hint;
    const char* label;
  };
  const std::vector<Day::Id> first24 = test::idsUpTo(24);
  for (const Case& c : {
           Case{"2025-12-03T10:00:00", {}, Day::tree, DoorState::ready, "Open door 1", "Day 1, ready to open"},
           // Id 6 stands behind door 3.
           Case{
               "2025-12-03T10:00:00", {}, Day::countdown, DoorState::locked, "Open door 1 first", "Day 3, closed door"},
           Case{"2025-12-03T10:00:00",
                {},
                Day::morning,
                DoorState::lockedLast,
                "Open door 1 first",
                "Day 25, closed door"},
           Case{"2025-12-03T10:00:00",
                {Day::tree},
                Day::countdown,
                DoorState::ready,
                "Open door 3",
                "Day 3, ready to open"},
           Case{"2025-12-01T10:00:00", {Day::tree}, Day::countdown, DoorState::locked, "", "Day 3, closed door"},
           Case{"2025-12-03T10:00:00",
                {Day::tree, Day::countdown},
                Day::countdown,
                DoorState::open,
                "Day 3: Countdown",
                "Day 3, Countdown"},
           Case{"2025-12-03T10:00:00",
                {Day::tree},
                Day::morning,
                DoorState::lockedLast,
                "Opens once every other door is open",
                "Day 25, opens once every other door is open"},
           Case{"2025-12-24T10:00:00", first24, Day::morning, DoorState::ready, "Open door 25",
                "Day 25, ready to open"},
       }) {
    restart(c.now, c.opened);
    const QString title = QString::fromUtf8(bk::AdventStore::days[c.day - 1].title);
    EXPECT_EQ(doorState(*store, c.day), c.state) << c.day << " " << c.opened.size();
    EXPECT_EQ(doorHint(*store, c.day), QString(c.hint).replace("Countdown", title));
    EXPECT_EQ(doorLabel(*store, c.day), QString(c.label).replace("Countdown", title));
  }
}

TEST_F(DoorTileTest, ClickingAReadyDoorOpensItAndShowsTheRevealCard) {
  start("2025-12-01T10:00:00");
  clickDoor(1);
  EXPECT_TRUE(store->opened().count(Day::tree));
  EXPECT_EQ(store->revealDay(), Day::tree);
  EXPECT_TRUE(shows("reveal-1"));
  // "Back to doors" clears the reveal without touching the decoration.
  settle(2);
  click("back");
  settle(1);
  EXPECT_EQ(store->revealDay(), std::nullopt);
  EXPECT_FALSE(shows("reveal-1"));
  EXPECT_TRUE(store->hidden().empty());
  EXPECT_EQ(content().page(), PopoverPage::home);
}

TEST_F(DoorTileTest, ClickingAnOpenDoorGoesToItsPageWithoutHidingIt) {
  start("2025-12-03T10:00:00", {Day::tree, Day::countdown});
  clickDoor(3);
  EXPECT_EQ(content().page(), PopoverPage::of(Day::countdown));
  EXPECT_EQ(store->editingDay(), Day::countdown);
  EXPECT_TRUE(store->hidden().empty());
  EXPECT_TRUE(defaults->boolean("clickedOpenDoor"));
}

TEST_F(DoorTileTest, AnOpenDoorWithoutAPageHidesOrShowsItsDecoration) {
  start("2025-12-03T10:00:00", {Day::tree, Day::countdown});
  ui::Stage tile;
  tile.setRoot([this] {
    return DoorTile(
        *store, Day::countdown, [](Day::Id) { return false; }, [](Day::Id) {}, false);
  });
  tile.layout({60, 90});
  tile.pointerPressed({30, 45});
  tile.pointerReleased({30, 45});
  EXPECT_TRUE(store->hidden().count(Day::countdown));
}

TEST_F(DoorTileTest, LockedDoorsRattleUnlessMotionIsReduced) {
  // How far door 3 stands from its place, across.
  auto shift = [this] {
    // The tile with id 3 inside the grid (other views carry small ids too).
    const auto want = ui::Empty().id(3).node()->explicitId;
    std::vector<const ui::Node*> nodes{find("doors")};
    const ui::Node* n = nullptr;
    while (!nodes.empty() && !n) {
      const ui::Node* m = nodes.back();
      nodes.pop_back();
      if (m->explicitId == want) n = m;
      for (auto& c : m->children) nodes.push_back(c.get());
    }
    double dx = 0;
    for (; n; n = n->children.size() == 1 ? n->child() : nullptr) dx += n->transform(Clock::media()).dx();
    return dx;
  };
  for (bool reduceMotion : {false, true}) {
    env.reduceMotion = reduceMotion;
    restart("2025-12-01T10:00:00", {Day::tree});
    const auto opened = store->opened();
    const double rest = shift();
    clickDoor(3);  // id 6, locked on the first day once door 1 is open
    // A twelfth of the way into the shake, the door is near its widest swing.
    settle(0.035);
    if (reduceMotion)
      EXPECT_EQ(shift(), rest);
    else
      EXPECT_NEAR(shift() - rest, 4 * (1 - 1.0 / 12), 0.3);
    settle(0.5);
    EXPECT_EQ(shift(), rest);
    EXPECT_EQ(store->opened(), opened);
    EXPECT_EQ(store->revealDay(), std::nullopt);
    EXPECT_EQ(content().page(), PopoverPage::home);
  }
}

TEST_F(DoorTileTest, TheLastDoorCardClosesWithEscapeOrABackdropClick) {
  std::vector<Day::Id> opened;
  for (int i = 1; i <= 23; ++i) opened.push_back(Day::Id(i));
  for (bool escape : {true, false}) {
    restart("2025-12-03T10:00:00", opened);
    store->startedOn.set("2025-11-01");
    settle();
    clickDoor(25);
    ASSERT_TRUE(shows("last"));
    if (escape) {
      EXPECT_TRUE(stage.shortcut(ui::KeyboardShortcut::cancelAction));
    } else {
      const ui::Rect grid = stage.absoluteFrame(find("doors"));
      clickAt({grid.x + 6, grid.y + 6});  // on the dimmed doors, beside the card
    }
    settle(0.3);
    EXPECT_FALSE(shows("last")) << escape;
    EXPECT_FALSE(store->opened().count(Day::tree) == 0);
  }
}

TEST_F(DoorTileTest, DoorTwentyFiveAsksToWaitOnlyWhileAnotherDoorIsReady) {
  struct Case {
    const char* now;
    int opened;
    bool card;
    const char* note;
  };
  for (const Case& c : {Case{"2025-12-03T10:00:00", 23, true, "Open every other door first. 1 to go!"},
                        Case{"2025-12-22T10:00:00", 21, true, "Open every other door first. 3 to go."},
                        // Nothing else is ready on the first day: door 25 only rattles.
                        Case{"2025-12-01T10:00:00", 1, false, ""}}) {
    restart(c.now, test::idsUpTo(c.opened));
    if (c.opened == 23) store->startedOn.set("2025-11-01");  // one more door is owed
    settle();
    clickDoor(25);
    EXPECT_EQ(shows("last"), c.card) << c.opened;
    if (c.card) {
      EXPECT_EQ(lastDoorNote(*store), c.note);
    }
    EXPECT_FALSE(store->opened().count(Day::morning));
  }
}

}  // namespace

namespace {

class DoorSwingTest : public test::PopoverTest {
 protected:
  // The presented angle of the swinging leaf of decoration `day` (nullopt: no leaf).
  std::optional<double> leafAngle(int day) {
    const ui::Node* n = find(QStringLiteral("leaf-%1").arg(day));
    for (; n; n = n->children.empty() ? nullptr : n->child())
      if (n->model.size() == 1) return n->shown(Clock::media())[0];
    return std::nullopt;
  }
  // The share of door `door`'s width painted in `paint`, along the row `dy` points
  // below its top (default: across its lower part).
  double coverage(int door, ui::Color paint, std::optional<double> dy = std::nullopt) {
    stage.layout({460, 800});
    QImage img(460, 800, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter p(&img);
    stage.draw(p, 1, false);
    p.end();
    const ui::Point c = doorCentre(door);
    const ui::Rect d = popover::DoorLayout::frame(door, 412);
    const QColor want = paint.qcolor();
    const int y = int(dy ? c.y - d.h / 2 + *dy : c.y + d.h * 0.3);
    int hits = 0, n = 0;
    for (int x = int(c.x - d.w / 2) + 1; x < int(c.x + d.w / 2); ++x, ++n) {
      const QColor got = img.pixelColor(x, y);
      if (std::abs(got.red() - want.red()) < 8 && std::abs(got.green() - want.green()) < 8 &&
          std::abs(got.blue() - want.blue()) < 8)
        ++hits;
    }
    return double(hits) / n;
  }
};

TEST_F(DoorSwingTest, TheOpenedDoorSwingsItsLeafOpenWithAnEaseIn) {
  start("2025-12-02T10:00:00", {Day::tree});
  const ui::Color leaf = Brand::closed(2, false);  // door 2 carries the snow, id 2
  clickDoor(2);
  // Closed at the start: the leaf covers the whole door, and nothing above it.
  ASSERT_TRUE(leafAngle(2));
  EXPECT_NEAR(*leafAngle(2), 0, 1);
  EXPECT_GT(coverage(2, leaf), 0.9);
  EXPECT_EQ(coverage(2, leaf, -1.5), 0);
  // Half the time, less than half the turn (it eases in); the free edge comes
  // towards the viewer, so the leaf reaches out above the door's top.
  settle(0.375);
  ASSERT_TRUE(leafAngle(2));
  EXPECT_LT(*leafAngle(2), -15);
  EXPECT_GT(*leafAngle(2), -45);
  EXPECT_GT(coverage(2, leaf, -1.5), 0.2);
  // Near the end it is nearly edge-on: the doorway shows; then the leaf is gone.
  settle(0.3);
  ASSERT_TRUE(leafAngle(2));
  EXPECT_LT(*leafAngle(2), -60);
  EXPECT_LT(coverage(2, leaf), 0.6);
  settle(0.2);
  EXPECT_FALSE(leafAngle(2));
  EXPECT_LT(coverage(2, leaf), 0.1);
  EXPECT_EQ(coverage(2, leaf, -1.5), 0);
  // Setting the same reveal day again starts no second swing.
  store->revealDay.set(Day::snow);
  settle();
  EXPECT_FALSE(leafAngle(2));
}

TEST_F(DoorSwingTest, UnderReduceMotionTheDoorSimplyShowsOpen) {
  env.reduceMotion = true;
  start("2025-12-02T10:00:00", {Day::tree});
  clickDoor(2);
  EXPECT_FALSE(leafAngle(2));
  settle(0.4);  // the open face has faded in over the closed one
  EXPECT_LT(coverage(2, Brand::closed(2, false)), 0.1);
}

}  // namespace
