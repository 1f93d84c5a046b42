/*
 * Checks that launches on one X display find each other through a shared folder, while launches on
 * different displays stay apart. Each instance is built from a display name and a folder; the
 * first runs, and a later one can ask it to open its popover. A temporary folder for each test
 * keeps these instances apart from a real session's.
 */
#include "shell/SingleInstance.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <atomic>
#include <thread>

#include "platform/Log.h"

namespace bk {
namespace {

TEST(SingleInstanceTest, OneNameForEachDisplayAndNothingThatLeavesTheFolder) {
  // The screen number after the dot is dropped, and dots, slashes and the colon become
  // underscores: ../x/:2 gives display___x__2, which cannot climb out of a folder.
  const std::pair<QString, QString> cases[] = {
      {":0", "display_0"},
      {":0.0", "display_0"},
      {"localhost:10.1", "displaylocalhost_10"},
      {"host.example.org:1", "displayhost_example_org_1"},
      {"../x/:2", "display___x__2"},
  };
  for (const auto& [display, name] : cases) EXPECT_EQ(SingleInstance::nameFor(display), name) << display.toStdString();
}

TEST(SingleInstanceTest, ALaterLaunchOnTheSameDisplayAsksTheFirstToOpenItsPopover) {
  QTemporaryDir dir;
  auto first = std::make_unique<SingleInstance>(":5", dir.path());
  ASSERT_FALSE(first->another());
  int asked = 0;
  auto sub = first->openRequested.connect([&] { ++asked; });
  EXPECT_FALSE(SingleInstance(":6", dir.path()).another());

  SingleInstance second(":5.0", dir.path());
  ASSERT_TRUE(second.another());
  std::atomic<bool> done = false, answered = false;
  // askToOpen waits for a reply that the first instance gives from this thread's event loop, so it
  // needs a thread of its own.
  std::thread ask([&] {
    answered = second.askToOpen(3000);
    done = true;
  });
  while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  ask.join();
  // Deliver what is still queued before the count is read.
  QCoreApplication::processEvents();
  EXPECT_TRUE(answered);
  EXPECT_EQ(asked, 1);

  // Once the first is gone, the next launch runs.
  first.reset();
  EXPECT_FALSE(SingleInstance(":5", dir.path()).another());
}

TEST(SingleInstanceTest, AFolderOthersCanEnterIsNotTrustedAndTheCopyRunsAlone) {
  QTemporaryDir dir;
  ASSERT_EQ(::chmod(dir.path().toLocal8Bit().constData(), 0755), 0);
  std::vector<std::string> lines;
  setLogSink([&](const std::string& l) { lines.push_back(l); });
  SingleInstance first(":7", dir.path());
  SingleInstance second(":7", dir.path());
  setLogSink({});
  EXPECT_FALSE(second.another());
  EXPECT_FALSE(second.askToOpen(100));
  EXPECT_EQ(lines.size(), 2u);
}

}  // namespace
}  // namespace bk
