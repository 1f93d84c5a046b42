#pragma once
// Wreaths on a desktop of fakes: a 1600 by 1000 screen (visible from y 60 to 976), door
// 21 open, the window list filled by the test, on virtual time.
#include <unistd.h>
#include <memory>
#include <vector>

#include "platform/Defaults.h"
#include "runtime/Displays.h"
#include "runtime/RuntimeFixture.h"
#include "runtime/WindowDressing.h"
#include "runtime/WindowList.h"
#include "store/AdventStore.h"
#include "windows/WreathController.h"

namespace bk::test {

class WreathTest : public RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    WindowSource::install(&source);
    defaults = Defaults::inMemory();
    Displays::useDefaults(defaults.get());
    screens.set({screen("main", {0, 0, 1600, 1000}, 60)});
    store = std::make_unique<AdventStore>(*defaults);
    store->opened.set({Day::wreath});
  }
  void TearDown() override {
    wreaths.clear();
    store.reset();
    Displays::useDefaults(nullptr);
    RuntimeTest::TearDown();
  }
  // The four wreaths of a display.
  void makeWreaths(int display = 0) {
    for (int i = 0; i < 4; ++i) wreaths.push_back(std::make_unique<WreathController>(*store, display, i));
  }
  void refreshAll() {
    for (auto& w : wreaths) w->refresh();
  }
  // The four wreaths shown, and the first with the robin sitting on it (false: it never came).
  bool robinPerchedOnFirst() {
    makeWreaths();
    refreshAll();
    WreathController& w = *wreaths[0];
    for (int i = 0; i < 120 && w.robinState() != WreathController::RobinState::perched; ++i) run(0.5);
    return w.robinState() == WreathController::RobinState::perched;
  }
  // Another application's window, bounds in window-list coordinates (y down), in front of
  // those added before it.
  void addWindow(std::uint32_t number, const QString& owner, QRectF bounds) {
    bk::WindowInfo w;
    w.number = number;
    w.pid = getpid() + 1000 + number;  // never this process: its own windows are skipped
    w.bounds = bounds;
    w.owner = owner;
    windows.windows.insert(windows.windows.begin(), w);
    WindowList::resetForTesting();
  }
  void removeWindow(std::uint32_t number) {
    std::erase_if(windows.windows, [&](const bk::WindowInfo& w) { return w.number == number; });
    WindowList::resetForTesting();
  }
  // Drags a wreath by its hook so that the hook ends at `to` (screen coordinates).
  static void dropAt(WreathController& w, QPointF to) {
    w.beginDrag(w.hook());
    w.drag(to);
    w.endDrag();
  }
  // Virtual time runs on in frame steps; the shown wreaths tick on their pacers.
  static void run(double seconds) {
    for (double t = 0; t < seconds; t += 1.0 / 30) RunLoop::advance(1.0 / 30);
  }
  // The fake window list, plus windows that exist off screen (minimised): described but
  // not listed.
  struct Source final : WindowSource {
    explicit Source(fake::FakeWindowSource& listed) : listed(listed) {}
    std::vector<bk::WindowInfo> onScreen() override { return listed.onScreen(); }
    std::vector<bk::WindowInfo> describe(const std::vector<std::uint32_t>& numbers) override {
      auto out = listed.describe(numbers);
      for (auto n : numbers)
        for (const auto& w : offScreen)
          if (w.number == n) out.push_back(w);
      return out;
    }
    std::optional<MainWindowHints> hints(std::uint32_t number) override { return listed.hints(number); }
    void activate(std::uint32_t number) override { listed.activate(number); }
    fake::FakeWindowSource& listed;
    std::vector<bk::WindowInfo> offScreen;
  };
  Source source{windows};
  std::unique_ptr<Defaults> defaults;
  std::unique_ptr<AdventStore> store;
  std::vector<std::unique_ptr<WreathController>> wreaths;
};

}  // namespace bk::test
