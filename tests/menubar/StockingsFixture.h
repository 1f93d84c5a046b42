#pragma once
// Stockings on a desktop of fakes: a 1440 by 900 screen whose top panel takes 24 points
// (so hooks hang at y 871), door 9 open, on virtual time.
#include <memory>
#include <vector>

#include "menubar/StockingsController.h"
#include "platform/Defaults.h"
#include "platform/layers/Layer.h"
#include "runtime/Displays.h"
#include "runtime/Fonts.h"
#include "runtime/RuntimeFixture.h"
#include "store/AdventStore.h"
#include "store/Day.h"

namespace bk::test {

class StockingsTest : public RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    static const bool fonts = [] {
      Fonts::registerFonts();
      return true;
    }();
    (void)fonts;
    defaults = Defaults::inMemory();
    Displays::useDefaults(defaults.get());
    screens.set({screen("main", {0, 0, 1440, 900}, 0)});
    store = std::make_unique<AdventStore>(*defaults);
    store->opened.set({Day::stockings});
    events.pointerAt = {700, 300};
  }
  void TearDown() override {
    overlays.clear();
    store.reset();
    Displays::useDefaults(nullptr);
    RuntimeTest::TearDown();
  }
  // n stockings of the shared size, none placed.
  void hang(int n, std::optional<StockingSize> size = std::nullopt) {
    Stockings list;
    for (int i = 0; i < n; ++i)
      list.push_back(Stocking{QUuid::createUuid(), "Kid " + QString::number(i), "st_classic", std::nullopt, size});
    store->stockings.set(list);
  }
  StockingsController& overlay(int display = 0) {
    while (int(overlays.size()) <= display)
      overlays.push_back(std::make_unique<StockingsController>(*store, int(overlays.size())));
    return *overlays[size_t(display)];
  }
  void refreshAll() {
    for (auto& o : overlays) o->refresh();
  }
  // Virtual time runs on in frame steps; the overlays tick on their pacers.
  static void run(double seconds) {
    for (double t = 0; t < seconds; t += 1.0 / 60) RunLoop::advance(1.0 / 60);
  }
  // A screen point on the middle of the body of rig i of the overlay of a display.
  QPointF onBody(int display, size_t i) {
    StockingsController& o = overlay(display);
    const StockingRig& rig = *o.rigs()[i];
    const QPointF local = rig.body->convertPointTo(QPointF(0.55, 0.5) * rig.side, o.root().get());
    return local + screens.all()[size_t(display)].frame.topLeft();
  }

  std::unique_ptr<Defaults> defaults;
  std::unique_ptr<AdventStore> store;
  std::vector<std::unique_ptr<StockingsController>> overlays;
};

}  // namespace bk::test
