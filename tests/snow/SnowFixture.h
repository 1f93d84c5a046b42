#pragma once
// A store with the snow shown on one 1440 x 900 display with a 60-point Dock band, and
// the snow controller of that display on virtual time.
#include <unistd.h>

#include "platform/Defaults.h"
#include "runtime/DecorationPanel.h"
#include "runtime/Displays.h"
#include "runtime/RuntimeFixture.h"
#include "runtime/WindowDressing.h"
#include "runtime/WindowList.h"
#include "snow/SnowController.h"
#include "store/AdventStore.h"

namespace bk::test {

class SnowTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    store->opened.set({Day::snow});
  }
  void TearDown() override {
    snows.clear();
    StoreTest::TearDown();
  }
  SnowController& makeSnow(int display = 0) {
    snows.push_back(std::make_unique<SnowController>(*store, SnowPerches{}, display));
    snows.back()->seed(7 + display);
    snows.back()->refresh();
    return *snows.back();
  }
  // Decorations on every display: a second one to the right.
  void twoDisplays() {
    Displays::useDefaults(defaults.get());
    defaults->set("decorationDisplay", std::string("every"));
    screens.set({screen("main", {0, 0, 1440, 900}, 60), screen("side", {1440, 0, 1280, 800})});
  }
  SnowController& snow() { return *snows.front(); }
  // A window of another application, bounds top-left and y down as the window list gives them.
  void addWindow(std::uint32_t number, QRectF bounds) {
    WindowInfo w;
    w.number = number;
    w.pid = getpid() + 4242;  // never this process: its own windows are skipped
    w.bounds = bounds;
    windows.windows.push_back(w);
    windows.hintsByNumber[number] = MainWindowHints{};
  }
  // Lets the window list be read anew at the next reading.
  void settle(double seconds = 0.3) { RunLoop::advance(seconds); }
  std::optional<SnowController::Surface> surface(std::int64_t key) const {
    const auto& all = snows.front()->surfaces();
    auto it = all.find(key);
    if (it == all.end()) return std::nullopt;
    return it->second;
  }
  static double total(const SnowController::Surface& s) {
    double sum = 0;
    for (double h : s.heights) sum += h;
    return sum;
  }
  std::vector<std::unique_ptr<SnowController>> snows;
};

}  // namespace bk::test
