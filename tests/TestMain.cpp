#include "TestMain.h"

int main(int argc, char** argv) {
  bk::test::initTests(argc, argv);
  return RUN_ALL_TESTS();
}
