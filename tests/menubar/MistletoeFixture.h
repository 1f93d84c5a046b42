#pragma once
// The mistletoe's door open on one 1600 by 1000 screen whose top panel takes 24 points,
// at 10:00 in London, the pointer far away and the user active.
#include "menubar/MistletoeController.h"
#include "platform/RunLoop.h"
#include "runtime/DecorationPanel.h"
#include "runtime/RuntimeFixture.h"
#include "store/Day.h"

namespace bk::test {

class MistletoeTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    screens.set({screen("main", {0, 0, 1600, 1000}, 60)});
    store->opened.set({Day::tree, Day::mistletoe});
    events.pointerAt = {40, 40};
  }
  void TearDown() override {
    mistletoe.reset();
    StoreTest::TearDown();
  }
  MistletoeController& make() {
    mistletoe = std::make_unique<MistletoeController>(*store);
    return *mistletoe;
  }
  // Made, shown and grown in full.
  MistletoeController& grownIn() {
    make().refresh();
    RunLoop::advance(2.5);
    return *mistletoe;
  }
  // A second screen to the right with a notch and the free areas beside it.
  static Screen notched() {
    Screen s{"notched", {1600, 0, 1512, 982}, {1600, 0, 1512, 944}, 2, 38};
    s.auxiliaryTopLeftArea = QRectF(1600, 944, 700, 38);
    s.auxiliaryTopRightArea = QRectF(2480, 944, 632, 38);
    return s;
  }
  std::unique_ptr<MistletoeController> mistletoe;
};

}  // namespace bk::test
