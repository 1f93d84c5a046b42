#pragma once
// A store with the gingerbread house's door open, on one 1440 by 900 screen whose dock
// takes 60 points, at 10:00 in London.
#include "platform/Defaults.h"
#include "platform/Workspace.h"
#include "runtime/Displays.h"
#include "runtime/RuntimeFixture.h"
#include "store/AdventStore.h"

namespace bk::test {

class DeskTest : public RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    Workspace::shared().reportAppearance(false, false);
    screens.set({screen("main", {0, 0, 1440, 900}, 60)});
    defaults = Defaults::inMemory();
    Displays::useDefaults(defaults.get());
    store = std::make_unique<AdventStore>(*defaults);
    store->opened.set({23});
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
