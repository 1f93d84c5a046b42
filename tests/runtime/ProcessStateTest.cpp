#include <gtest/gtest.h>

#include "RuntimeFixture.h"
#include "platform/ProcessState.h"
#include "platform/layers/KeptBitmaps.h"

namespace bk {
namespace {

class ProcessStateTest : public test::RuntimeTest {};

// What the process keeps outside any object goes back to as it started: the test programs
// reset it around every test, so no test sees another's windows, desktop or bitmaps.
TEST_F(ProcessStateTest, ResetPutsWhatTheProcessKeepsBackAsAtStart) {
  WindowInfo w;
  w.number = 7;
  w.pid = 4242;
  w.bounds = QRectF(10, 10, 300, 200);
  windows.windows = {w};
  screens.set({screen("main", {0, 0, 1440, 900}, 60)});
  ASSERT_EQ(WindowList::onScreen().size(), 1u);
  Workspace::shared().reportLocked(true);
  Workspace::shared().reportAppearance(true, true);
  KeptBitmaps::shared().turns.push_back({});
  KeptBitmaps::shared().scratch.resize(2);

  ProcessState::reset();
  EXPECT_TRUE(Screens::shared().all().empty());  // none installed
  EXPECT_TRUE(WindowSource::shared().onScreen().empty());
  windows.windows.clear();
  WindowSource::install(&windows);
  EXPECT_TRUE(WindowList::onScreen().empty());  // read afresh, not the list kept before
  EXPECT_FALSE(Workspace::shared().locked());
  EXPECT_EQ(Workspace::shared().reduceMotion(), std::nullopt);
  EXPECT_TRUE(KeptBitmaps::shared().turns.empty());
  EXPECT_TRUE(KeptBitmaps::shared().scratch.empty());
}

}  // namespace
}  // namespace bk
