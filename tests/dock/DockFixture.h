#pragma once
// A store on a desktop of fakes: a 1600 by 1000 screen with a bottom Dock whose
// rectangle is chosen by the test, on virtual time.
#include "platform/Defaults.h"
#include "platform/RunLoop.h"
#include "platform/Workspace.h"
#include "runtime/Displays.h"
#include "runtime/RuntimeFixture.h"
#include "store/AdventStore.h"

namespace bk::test {

class DockTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    screens.set({screen("main", {0, 0, 1600, 1000}, 60)});
    dock.prefs.autohide = false;
  }
  // A Dock at the left edge, 40 wide and `length` tall, reserving 60 points, or nothing
  // (a dock that hides only when a window covers it).
  void leftDock(double length, bool reserves = true) {
    dock.prefs.orientation = "left";
    dock.info = DockInfo{QRectF(0, 500 - length / 2, 40, length),
                         std::nullopt,
                         DockInfo::Side::left,
                         reserves ? 60.0 : 0,
                         !reserves,
                         "main"};
    const double inset = reserves ? 60 : 0;
    screens.set({Screen{"main", {0, 0, 1600, 1000}, {inset, 0, 1600 - inset, 976}, 1, 0}});
    DockGeometry::resetForTesting();
  }
  void hidingDock() {
    dock.prefs.autohide = true;
    dock.info = DockInfo{QRectF(500, 0, 600, 60), std::nullopt, DockInfo::Side::bottom, 0, true, "main"};
    screens.set({screen("main", {0, 0, 1600, 1000}, 0)});
    DockGeometry::resetForTesting();
    DockHiding::resetForTesting();
  }
  // Snow on the Dock at a depth.
  void snowOnDock(SnowDepth depth) {
    store->opened.edit([](auto& o) { o.insert(Day::snow); });
    store->snowOnDock.set(true);
    store->snowDepth.set(depth);
  }
};

}  // namespace bk::test
