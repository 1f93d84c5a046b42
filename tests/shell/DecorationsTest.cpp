// What every described decoration must do, run over each on its own: show while the
// store shows its door, go when its door is hidden or everything is, and (for those with
// copies) put a copy on a second display that leaves with it. And what the descriptors
// say together: one for each door, and which doors a changed setting brings back.
#include <unistd.h>

#include "shell/Decorations.h"

#include <algorithm>
#include <cmath>

#include "runtime/DecorationPanel.h"
#include "runtime/Pacer.h"
#include "runtime/RuntimeFixture.h"
#include "runtime/WindowDressing.h"
#include "runtime/WindowList.h"

namespace bk::test {
namespace {

class DecorationContract : public StoreTest, public testing::WithParamInterface<std::size_t> {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    DockInfo info;
    info.frame = QRectF(406, 5, 588, 60);
    info.reserved = 60;
    dock.info = info;
    DockGeometry::resetForTesting();
    // Two ordinary windows of another application, front first (y down).
    for (std::uint32_t n : {101u, 102u}) {
      WindowInfo w;
      w.number = n;
      w.pid = getpid() + 4242;  // never this process: its own windows are skipped
      w.bounds = QRectF(100 + 200 * (n - 101), 150, 800, 500);
      w.owner = "xterm";
      windows.windows.push_back(w);
    }
    forgetWindows();
    store->wrapWhen.set(WrapWhen::always);
    rows = {decorationDescriptors()[GetParam()]};
    decorations = std::make_unique<Decorations>(
        *store, [] { return std::nullopt; }, rows);
  }
  void TearDown() override {
    decorations.reset();
    StoreTest::TearDown();
  }
  const DecorationDescriptor& row() const { return *rows.front(); }
  void settle() {
    WindowList::resetForTesting();
    decorations->refresh();
    if (row().ask) row().ask(*store);
    RunLoop::advance(3);
    decorations->refresh();
    RunLoop::advance(1);
  }
  // Shown panels of a display; a mirrored copy may keep display 0's index to take the
  // mouse (the stockings), so those are counted by where they stand (the side display
  // starts at x 1440).
  int shown(int display) const {
    const auto all = DecorationPanel::all();
    return int(std::count_if(all.begin(), all.end(), [display](const auto& p) {
      if (!p->isVisible()) return false;
      if (!p->mirrorKey) return p->displayIndex == display;
      return (p->frame().center().x() >= 1440) == (display == 1);
    }));
  }
  void setDisplays(int count) {
    std::vector<Screen> list{screen("main", {0, 0, 1440, 900}, 60)};
    if (count > 1) list.push_back(screen("side", {1440, 0, 1280, 800}));
    screens.set(list);
  }

  std::vector<const DecorationDescriptor*> rows;
  std::unique_ptr<Decorations> decorations;
};

TEST_P(DecorationContract, ShowsAndHidesWithItsDoor) {
  settle();
  EXPECT_EQ(shown(0), 0) << "closed door";
  store->opened.set({row().day});
  settle();
  EXPECT_GT(shown(0), 0) << "opened";
  // A Christmas-morning show, once begun, plays to its end whatever is hidden meanwhile.
  if (row().day == Day::morning) return;
  store->hidden.edit([&](DaySet& s) { s.insert(row().day); });
  settle();
  EXPECT_EQ(shown(0), 0) << "hidden";
  store->hidden.edit([&](DaySet& s) { s.erase(row().day); });
  settle();
  EXPECT_GT(shown(0), 0) << "shown again";
  store->hideEverything.set(true);
  settle();
  EXPECT_EQ(shown(0), 0) << "everything hidden";
}

TEST_P(DecorationContract, ACopyComesWithASecondDisplayAndLeavesWithIt) {
  store->opened.set({row().day});
  defaults->set("decorationDisplay", std::string("every"));
  setDisplays(2);
  settle();
  EXPECT_GT(shown(0), 0);
  // A row without copies may still cover every display itself (the lights, the northern lights).
  if (row().perDisplay) {
    EXPECT_GT(shown(1), 0);
  }
  setDisplays(1);
  settle();
  EXPECT_EQ(shown(1), 0);
  EXPECT_GT(shown(0), 0);
}

// The descriptors that make a decoration of their own, by their place in the list.
std::vector<std::size_t> making() {
  std::vector<std::size_t> found;
  for (std::size_t i = 0; i < decorationDescriptors().size(); ++i)
    if (decorationDescriptors()[i]->make) found.push_back(i);
  return found;
}

std::string nameOf(const testing::TestParamInfo<std::size_t>& info) {
  return decorationDescriptors()[info.param]->name;
}

INSTANTIATE_TEST_SUITE_P(EveryRow, DecorationContract, testing::ValuesIn(making()), nameOf);

// A pointer resting beside a decoration moves nothing of it: the shared frame clock slows
// down as with the pointer far away. A move beside it brings quick ticks back at once; one
// far away does not.
class PointerPace : public DecorationContract {
 protected:
  void moveTo(QPointF p) {
    events.pointerAt = p;
    events.pointerMoved.send(p);
  }
  // The interval between ticks; none at all counts as the slowest.
  static double pace() {
    const double every = FrameClock::shared().every();
    return every > 0 ? every : INFINITY;
  }
  // The slowest pace over the next second: a short gesture of the decoration's own (the
  // snowman's blink, at random) quickens the clock for a moment wherever the pointer is.
  static double restingPace() {
    double slowest = pace();
    for (int i = 0; i < 10; ++i) {
      RunLoop::advance(0.1);
      slowest = std::max(slowest, pace());
    }
    return slowest;
  }
  // Just outside the decoration's largest panel on the main display, at half its height.
  static QPointF beside() {
    QRectF largest;
    for (const auto& p : DecorationPanel::all())
      if (p->isVisible() && p->displayIndex == 0 &&
          p->frame().width() * p->frame().height() > largest.width() * largest.height())
        largest = p->frame();
    const double x = largest.right() + 10 < 1440 ? largest.right() + 10 : largest.left() - 10;
    return {x, largest.center().y()};
  }
  // The corner of the screen furthest from `p`.
  static QPointF farFrom(QPointF p) { return {p.x() < 720 ? 1438.0 : 2.0, p.y() < 450 ? 898.0 : 2.0}; }
};

TEST_P(PointerPace, QuickOnlyWhileThePointerMovesBesideIt) {
  store->wreathRobin.set(false);  // a visit keeps the wreath quick whatever the pointer does
  store->opened.set({row().day});
  settle();
  const QPointF at = beside(), away = farFrom(at);
  moveTo(away);
  RunLoop::advance(40);  // past what a decoration does in its first half minute (the snowman's cover grows)
  const double far = restingPace();
  moveTo(at);
  const double quick = pace();
  EXPECT_LE(quick, far) << "moving beside it, at " << at.x() << "," << at.y();
  RunLoop::advance(8);
  const double resting = restingPace();
  EXPECT_GT(resting, quick) << "resting beside it";
  EXPECT_GE(resting, far) << "resting beside it";
  moveTo(at + QPointF(0, 3));
  EXPECT_EQ(pace(), quick) << "moving beside it again";
  RunLoop::advance(8);
  const double still = restingPace();
  EXPECT_GT(still, quick) << "resting beside it again";
  const double before = pace();
  moveTo(away);
  EXPECT_EQ(pace(), before) << "moving far away";
}

std::vector<std::size_t> rowsOf(std::initializer_list<Day::Id> doors) {
  std::vector<std::size_t> found;
  for (std::size_t i = 0; i < decorationDescriptors().size(); ++i)
    if (std::find(doors.begin(), doors.end(), decorationDescriptors()[i]->day) != doors.end()) found.push_back(i);
  return found;
}

INSTANTIATE_TEST_SUITE_P(NearThePointer, PointerPace,
                         testing::ValuesIn(rowsOf({Day::wreath, Day::lights, Day::mistletoe, Day::garland, Day::snowman,
                                                   Day::frost, Day::dockGarland, Day::aurora, Day::gifts})),
                         nameOf);

// Every door has one descriptor with a page; a door that is part of another names one
// that makes a decoration.
TEST(DecorationDescriptors, OneForEachDoorWithItsPage) {
  const auto& all = decorationDescriptors();
  for (int door = 1; door <= 25; ++door) {
    const auto count = std::count_if(all.begin(), all.end(), [door](const auto* d) { return d->day == door; });
    EXPECT_EQ(count, 1) << door;
  }
  for (const DecorationDescriptor* d : all) {
    EXPECT_TRUE(d->page) << d->name;
    EXPECT_TRUE(d->make || d->partOf) << d->name << " is drawn by nothing";
    if (!d->partOf) continue;
    const auto whole = std::find_if(all.begin(), all.end(), [d](const auto* o) { return o->day == d->partOf; });
    ASSERT_NE(whole, all.end()) << d->name;
    EXPECT_TRUE((*whole)->make) << d->name;
  }
}

// What a row needs is made by a row of the list, with a copy on every display the row
// serves, and is made before it.
TEST(DecorationDescriptors, EveryNeedIsMadeBeforeTheRowThatNeedsIt) {
  const auto& all = decorationDescriptors();
  const auto order = makingOrder(all);
  ASSERT_EQ(order.size(), all.size());
  for (const DecorationDescriptor* d : all)
    for (const Day::Id need : d->needs) {
      const auto maker = std::find_if(all.begin(), all.end(), [need](const auto* o) { return o->day == need; });
      ASSERT_NE(maker, all.end()) << d->name << " needs door " << need << ", which no row has";
      EXPECT_TRUE((*maker)->make) << d->name << " needs " << (*maker)->name << ", which makes nothing";
      EXPECT_TRUE(!d->perDisplay || (*maker)->perDisplay)
          << d->name << " needs " << (*maker)->name << " on every display";
      EXPECT_LT(std::find(order.begin(), order.end(), *maker), std::find(order.begin(), order.end(), d))
          << d->name << " is made before " << (*maker)->name;
    }
}

// Small rows of their own: what each is handed of the others.
struct Stub : Decoration {
  void refresh() override {}
  Decoration* tree = nullptr;
};
template <Day::Id... Asked>
std::unique_ptr<Decoration> asking(const DecorationContext& c) {
  auto stub = std::make_unique<Stub>();
  ((stub->tree = c.made(Asked)), ...);
  return stub;
}
const DecorationDescriptor treeRow{.day = Day::tree, .name = "tree", .make = asking<>};
const DecorationDescriptor fireRow{.day = Day::fireplace, .name = "fire", .make = asking<>};
const DecorationDescriptor countdownRow{.day = Day::countdown, .name = "countdown", .make = asking<>};
const DecorationDescriptor snowRow{
    .day = Day::snow, .name = "snow", .make = asking<Day::fireplace, Day::tree>, .needs = {Day::tree, Day::fireplace}};

TEST(DecorationDescriptors, ARowIsMadeAfterWhatItNeedsAndTheRestAsListed) {
  using Rows = std::vector<const DecorationDescriptor*>;
  struct Case {
    const char* what;
    Rows listed, made;
  } cases[] = {
      {"needs met as listed",
       {&treeRow, &countdownRow, &fireRow, &snowRow},
       {&treeRow, &countdownRow, &fireRow, &snowRow}},
      {"listed before its needs",
       {&countdownRow, &snowRow, &fireRow, &treeRow},
       {&countdownRow, &treeRow, &fireRow, &snowRow}},
      {"a need no row meets", {&snowRow, &countdownRow}, {&snowRow, &countdownRow}},
  };
  for (const Case& c : cases) EXPECT_EQ(makingOrder(c.listed), c.made) << c.what;
}

TEST(DecorationDescriptors, RowsThatNeedEachOtherAreRefused) {
  const DecorationDescriptor a{.day = Day::tree, .name = "a", .make = asking<>, .needs = {Day::snow}};
  const DecorationDescriptor b{.day = Day::snow, .name = "b", .make = asking<>, .needs = {Day::fireplace}};
  const DecorationDescriptor c{.day = Day::fireplace, .name = "c", .make = asking<>, .needs = {Day::tree}};
  const DecorationDescriptor self{.day = Day::tree, .name = "self", .make = asking<>, .needs = {Day::tree}};
  EXPECT_THROW(makingOrder({&a, &b, &c}), std::logic_error);
  EXPECT_THROW(makingOrder({&countdownRow, &self}), std::logic_error);
}

using DecorationsMade = StoreTest;

TEST_F(DecorationsMade, ARowListedBeforeWhatItNeedsIsHandedIt) {
  const std::vector<const DecorationDescriptor*> rows{&snowRow, &countdownRow, &treeRow, &fireRow};
  Decorations decorations(
      *store, [] { return std::nullopt; }, rows);
  const auto* snow = dynamic_cast<Stub*>(decorations.find(Day::snow, 0));
  ASSERT_TRUE(snow);
  EXPECT_TRUE(snow->tree);
  EXPECT_EQ(snow->tree, decorations.find(Day::tree, 0));
}

// A row that asks for a decoration it does not name among its needs fails at once, rather
// than being handed nothing when the other happens to come later.
TEST_F(DecorationsMade, ARowAskingForWhatItDoesNotNeedIsRefused) {
  const DecorationDescriptor sly{.day = Day::snow, .name = "snow", .make = asking<Day::tree>};
  const std::vector<const DecorationDescriptor*> rows{&treeRow, &sly};
  EXPECT_THROW(Decorations(
                   *store, [] { return std::nullopt; }, rows),
               std::logic_error);
}

TEST(DecorationDescriptors, AChangedSettingBringsBackItsDoorAndTheDoorItIsPartOf) {
  struct Case {
    Day::Id editing;
    std::vector<QString> changed;
    std::vector<Day::Id> back;
  } cases[] = {
      {Day::countdown, {"countdownSize"}, {Day::countdown}},
      {Day::countdown, {"snowOnCountdown"}, {Day::countdown, Day::snow}},
      {Day::wreath, {"snowOnWreath", "wreathCount"}, {Day::wreath, Day::snow}},
      {Day::tree, {"treeRibbon", "treeSnow"}, {Day::tree, Day::treeLights, Day::snow}},
      {Day::gifts, {}, {Day::gifts, Day::tree}},
      {Day::treeTop, {"treeStar"}, {Day::treeTop, Day::tree}},
  };
  for (const Case& c : cases) {
    auto back = doorsBroughtBack(decorationDescriptors(), c.editing, c.changed);
    auto want = c.back;
    std::sort(back.begin(), back.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(back, want) << c.editing;
  }
}

}  // namespace
}  // namespace bk::test
