#pragma once
// Santa on a desktop of fakes: a 1600 by 1000 screen with a bottom Dock, his door open,
// the flight's random draws fixed by the test, on virtual time.
#include <deque>

#include "platform/WindowLevel.h"
#include "platform/Workspace.h"
#include "platform/fake/FakePanel.h"
#include "platform/layers/Layer.h"
#include "runtime/DecorationPanel.h"
#include "runtime/RuntimeFixture.h"
#include "sky/SantaController.h"
#include "store/Day.h"

namespace bk::test {

class SantaTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    screens.set({screen("main", {0, 0, 1600, 1000}, 60)});
    dock.prefs.autohide = false;
    bottomDock(QRectF(400, 0, 800, 70));
    store->opened.set({Day::santa});
  }
  // A second screen to the right, decorations on every display.
  void twoScreens() {
    screens.set({screen("main", {0, 0, 1600, 1000}, 60), screen("side", {1600, 0, 1280, 800})});
    defaults->set("decorationDisplay", "every");
  }
  // A controller whose random draws come from `draws` (then 0.6 for ever: left to right).
  std::unique_ptr<SantaController> santa(int displayIndex = 0) {
    auto s = std::make_unique<SantaController>(*store, displayIndex);
    s->random = [this] {
      if (draws.empty()) return 0.6;
      const double d = draws.front();
      draws.pop_front();
      return d;
    };
    return s;
  }
  // A tree panel 300 by 420 whose bottom middle stands at `foot`.
  std::shared_ptr<DecorationPanel> tree(QPointF foot) {
    auto t = DecorationPanel::make(QRectF(foot.x() - 150, foot.y(), 300, 420), true, WindowLevel::desktopIcon + 1);
    t->orderFront();
    return t;
  }
  // Runs the store's change announcements into the controller, as the delegate does.
  void fly(SantaController& s) {
    store->santaFlights.set(store->santaFlights() + 1);
    s.refresh();
  }
  std::deque<double> draws;
};

}  // namespace bk::test
