#pragma once
// The snowman shown on one 1440 x 900 display with a 60-point Dock band, his controller
// on virtual time, and a fire whose warm rectangle the test sets.
#include "platform/Defaults.h"
#include "runtime/DecorationPanel.h"
#include "runtime/Displays.h"
#include "runtime/RuntimeFixture.h"
#include "snow/SnowmanController.h"
#include "store/AdventStore.h"

namespace bk::test {

class SnowmanTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    store->opened.set({Day::snowman});
  }
  void TearDown() override {
    controllers.clear();
    StoreTest::TearDown();
  }
  SnowmanController& make(int display = 0) {
    controllers.push_back(std::make_unique<SnowmanController>(*store, display));
    controllers.back()->setFire([this]() { return warmth; });
    controllers.back()->displayPresent = display < int(Displays::all().size());  // as the decorations tell it
    controllers.back()->refresh();
    return *controllers.back();
  }
  void twoDisplays() {
    Displays::useDefaults(defaults.get());
    defaults->set("decorationDisplay", std::string("every"));
    screens.set({screen("main", {0, 0, 1440, 900}, 60), screen("side", {1440, 0, 1280, 800})});
  }
  // Runs the life ticks for a while of virtual time, the pointer stirring where it is at
  // every half second, as a hand on the mouse does: near him, that keeps his ticks fast.
  void live(double seconds) {
    double left = seconds;
    while (left > 0) {
      events.pointerMoved.send(events.pointerAt);
      const double step = std::min(left, 0.5);
      RunLoop::advance(step);
      left -= step;
    }
  }
  // Lets the building scene asked for at showing run to its end (11.09 s).
  void finishBuilding() { live(12); }
  // The yard of a snowman shown and built, the pointer near him.
  SnowmanView& yard() {
    if (controllers.empty()) {
      make();
      events.pointerAt = controllers.back()->panel()->frame().center();
      finishBuilding();
    }
    return controllers.back()->yard();
  }

  std::vector<std::unique_ptr<SnowmanController>> controllers;
  std::optional<QRectF> warmth;
};

}  // namespace bk::test
