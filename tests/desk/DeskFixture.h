#pragma once
// A store with the gingerbread house's door open, on one 1440 by 900 screen whose dock
// takes 60 points, at 10:00 in London.
#include "runtime/RuntimeFixture.h"

namespace bk::test {

class DeskTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    store->opened.set({Day::gingerHouse});
  }
};

}  // namespace bk::test
