/*
 * Runs the GoogleTest suites, resetting process state before and after each test.
 */
#include "TestMain.h"

int main(int argc, char** argv) {
  bk::test::initTests(argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new bk::test::FreshProcessEachTest);
  return RUN_ALL_TESTS();
}
