#pragma once
// A desktop of fakes on virtual time: screens, dock, windows, pointer and panels.
#include "TestSupport.h"
#include "platform/Defaults.h"
#include "platform/Workspace.h"
#include "platform/fake/FakeDesktop.h"
#include "platform/fake/FakePanel.h"
#include "runtime/DecorationPanel.h"
#include "runtime/Displays.h"
#include "runtime/DockGeometry.h"
#include "runtime/DockHiding.h"
#include "runtime/WindowDressing.h"
#include "runtime/WindowList.h"
#include "store/AdventStore.h"

namespace bk::test {

class RuntimeTest : public VirtualTimeTest {
 protected:
  void SetUp() override {
    VirtualTimeTest::SetUp();
    fake::FakePanel::install();
    Screens::install(&screens);
    DockSource::install(&dock);
    Events::install(&events);
    WindowSource::install(&windows);
  }
  // Other apps' windows read afresh: the window list, their main windows, glides and
  // dressing forgotten.
  static void forgetWindows() {
    WindowList::resetForTesting();
    MainWindows::resetForTesting();
    WindowGlide::resetForTesting();
    WindowDressing::resetForTesting();
  }
  // A left-button drag on `panel` from `from` by `by`, in global points, in two moves.
  static void drag(DecorationPanel& panel, QPointF from, QPointF by) {
    using T = Panel::MouseEvent::Type;
    auto send = [&](T type, QPointF at) {
      panel.window().mouse.send(Panel::MouseEvent{type, 1, at - panel.frame().topLeft(), at});
    };
    send(T::down, from);
    send(T::dragged, from + by / 2);
    send(T::dragged, from + by);
    send(T::up, from + by);
  }
  // A bottom Dock on the screen "main" reserving 60 points, whose outline (its plate grown
  // by 6 sideways and 5 up and down) is `outline`.
  void bottomDock(const QRectF& outline) {
    dock.info = DockInfo{outline.adjusted(6, 5, -6, -5), std::nullopt, DockInfo::Side::bottom, 60, false, "main"};
    DockGeometry::resetForTesting();
  }
  // A screen from its y-up frame and the bottom band its dock reserves.
  static Screen screen(const char* name, QRectF frame, double bottomBand = 0, double topBar = 24) {
    QRectF visible = frame.adjusted(0, bottomBand, 0, -topBar);
    return Screen{name, frame, visible, 1, 0};
  }
  fake::FakeScreens screens;
  fake::FakeDockSource dock;
  fake::FakeEvents events;
  fake::FakeWindowSource windows;
};

// A store kept in memory on that desktop, in the light scheme, on one 1440 by 900 screen
// whose Dock takes 60 points (tests set other screens as they need).
class StoreTest : public RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    Workspace::shared().reportAppearance(false, false);
    screens.set({screen("main", {0, 0, 1440, 900}, 60)});
    defaults = Defaults::inMemory();
    Displays::useDefaults(defaults.get());
    store = std::make_unique<AdventStore>(*defaults);
  }
  void TearDown() override {
    store.reset();
    Displays::useDefaults(nullptr);
    RuntimeTest::TearDown();
  }
  void reduceMotion(bool on) { Workspace::shared().reportAppearance(on, false); }
  std::unique_ptr<Defaults> defaults;
  std::unique_ptr<AdventStore> store;
};

}  // namespace bk::test
