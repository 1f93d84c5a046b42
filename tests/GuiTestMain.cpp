#include <QApplication>

#include "TestMain.h"

// Tests that draw text or host widgets need an application object before the first test runs.
int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  bk::test::initTests(argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new bk::test::FreshProcessEachTest);
  return RUN_ALL_TESTS();
}
