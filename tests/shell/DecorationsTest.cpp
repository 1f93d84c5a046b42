// What every row of the registry must do, run over each row on its own: show while the
// store shows its door, go when its door is hidden or everything is, and (for the rows
// with copies) put a copy on a second display that leaves with it.
#include <unistd.h>

#include "shell/Decorations.h"

#include <algorithm>

#include "platform/Notifications.h"
#include "runtime/DecorationPanel.h"
#include "runtime/RuntimeFixture.h"
#include "runtime/WindowDressing.h"
#include "runtime/WindowList.h"
#include "store/Notices.h"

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
    WindowList::resetForTesting();
    MainWindows::resetForTesting();
    WindowGlide::resetForTesting();
    WindowDressing::resetForTesting();
    store->wrapWhen.set(WrapWhen::always);
    rows = {decorationRows()[GetParam()]};
    decorations = std::make_unique<Decorations>(*store, [] { return std::nullopt; }, rows);
  }
  void TearDown() override {
    decorations.reset();
    StoreTest::TearDown();
  }
  const DecorationRow& row() const { return rows.front(); }
  void settle() {
    WindowList::resetForTesting();
    decorations->refresh();
    // The blanket comes down only when asked.
    if (row().door == Door::blanket) Notifications::post(kDropBlanket);
    // Santa shows only while he flies: ask for a flight.
    if (row().door == Door::santa) store->santaFlights.set(store->santaFlights() + 1);
    // The morning show shows only while it plays: ask for one.
    if (row().door == Door::morning) store->morningShows.set(store->morningShows() + 1);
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

  std::vector<DecorationRow> rows;
  std::unique_ptr<Decorations> decorations;
};

TEST_P(DecorationContract, ShowsAndHidesWithItsDoor) {
  settle();
  EXPECT_EQ(shown(0), 0) << "closed door";
  store->opened.set({row().door});
  settle();
  EXPECT_GT(shown(0), 0) << "opened";
  // A Christmas-morning show, once begun, plays to its end whatever is hidden meanwhile.
  if (row().door == Door::morning) return;
  store->hidden.edit([&](DaySet& s) { s.insert(row().door); });
  settle();
  EXPECT_EQ(shown(0), 0) << "hidden";
  store->hidden.edit([&](DaySet& s) { s.erase(row().door); });
  settle();
  EXPECT_GT(shown(0), 0) << "shown again";
  store->hideEverything.set(true);
  settle();
  EXPECT_EQ(shown(0), 0) << "everything hidden";
}

TEST_P(DecorationContract, ACopyComesWithASecondDisplayAndLeavesWithIt) {
  store->opened.set({row().door});
  defaults->set("decorationDisplay", std::string("every"));
  setDisplays(2);
  settle();
  EXPECT_GT(shown(0), 0);
  // A row without copies may still cover every display itself (the lights, the northern lights).
  if (row().perDisplay) EXPECT_GT(shown(1), 0);
  setDisplays(1);
  settle();
  EXPECT_EQ(shown(1), 0);
  EXPECT_GT(shown(0), 0);
}

INSTANTIATE_TEST_SUITE_P(EveryRow, DecorationContract, testing::Range<std::size_t>(0, decorationRows().size()),
                         [](const testing::TestParamInfo<std::size_t>& info) {
                           return std::string(decorationRows()[info.param].name);
                         });

}  // namespace
}  // namespace bk::test
