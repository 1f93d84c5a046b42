#pragma once
#include <gtest/gtest.h>

#include "platform/ProcessState.h"
#include "platform/Random.h"

namespace bk::test {

// Each test draws the same random numbers whatever ran before it, so a test in shuffled
// order sees what it sees alone.
class SeedEachTest : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { seedRandom(0x5eed); }
};

// Each test starts, and leaves the next, with the process as it started: no window list,
// Dock measures, kept bitmaps or installed fakes of another test (see ProcessState). Not
// for the desktop programs, whose suites share one application.
class FreshProcessEachTest : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { ProcessState::reset(); }
  void OnTestEnd(const ::testing::TestInfo&) override { ProcessState::reset(); }
};

// Sets up GoogleTest for every test program. Death tests run in a fresh copy of the program
// (threadsafe style): a plain fork copies only the calling thread, and a lock held by one of
// the threads earlier tests left behind (Qt's, the fonts') would hang the child.
inline void initTests(int& argc, char** argv) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new SeedEachTest);
}

}  // namespace bk::test
