#pragma once
// A store with the fire's door open, on one 1440 by 900 screen whose dock takes 60 points.
#include "runtime/RuntimeFixture.h"

namespace bk::test {

class FocusTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    store->opened.set({Day::fireplace});
  }
};

}  // namespace bk::test
