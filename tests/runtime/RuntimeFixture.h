#pragma once
// A desktop of fakes on virtual time: screens, dock, windows, pointer and panels.
#include "TestSupport.h"
#include "platform/Workspace.h"
#include "platform/fake/FakeDesktop.h"
#include "platform/fake/FakePanel.h"
#include "runtime/DockGeometry.h"
#include "runtime/DockHiding.h"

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
    Workspace::shared().reportLocked(false);
    Workspace::shared().reportPower(false, false);
    DockGeometry::resetForTesting();
    DockHiding::resetForTesting();
  }
  void TearDown() override {
    DockHiding::resetForTesting();
    DockGeometry::resetForTesting();
    Screens::install(nullptr);
    DockSource::install(nullptr);
    Events::install(nullptr);
    WindowSource::install(nullptr);
    VirtualTimeTest::TearDown();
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

}  // namespace bk::test
