// What every row of the registry must do, run over each row on its own: show while the
// store shows its door, go when its door is hidden or everything is, and (for the rows
// with copies) put a copy on a second display that leaves with it.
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
      w.pid = 4242;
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
    RunLoop::advance(3);
    decorations->refresh();
    RunLoop::advance(1);
  }
  int shown(int display) const {
    const auto all = DecorationPanel::all();
    return int(std::count_if(all.begin(), all.end(),
                             [display](const auto& p) { return p->isVisible() && p->displayIndex == display; }));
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
  EXPECT_EQ(shown(1) > 0, row().perDisplay);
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
