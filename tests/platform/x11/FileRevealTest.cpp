#include "platform/x11/FileReveal.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <optional>

namespace bk {
namespace {

// With no file manager on the bus, the desktop's opener shows the folder; its exit status
// says whether anything did, so the caller can say where the file is instead.
TEST(FileReveal, TheOpenersExitStatusSaysWhetherTheFolderShowed) {
  int argc = 1;
  char name[] = "x11_unit_tests";
  char* argv[] = {name, nullptr};
  const QCoreApplication* app = QCoreApplication::instance();
  std::optional<QCoreApplication> own;
  if (!app) own.emplace(argc, argv);
  const QByteArray path = qgetenv("PATH");
  struct Case {
    const char* opener;  // the script's last line; none: no opener on the path
    bool shown;
  };
  for (const Case c : {Case{"exit 0", true}, Case{"exit 3", false}, Case{nullptr, false}}) {
    SCOPED_TRACE(c.opener ? c.opener : "no opener");
    QTemporaryDir bin;
    if (c.opener) {
      QFile script(bin.filePath("xdg-open"));
      ASSERT_TRUE(script.open(QIODevice::WriteOnly));
      script.write(QByteArray("#!/bin/sh\necho \"$1\" > \"${0%/*}/asked\"\n") + c.opener + "\n");
      script.close();
      script.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    }
    qputenv("PATH", bin.path().toUtf8());
    std::optional<bool> shown;
    x11::revealInFileManager(QDBusConnection(QStringLiteral("not connected")), "/tmp/cards/Our card.png",
                             [&](bool s) { shown = s; });
    const QDeadlineTimer deadline(20000);
    while (!shown && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    qputenv("PATH", path);
    ASSERT_TRUE(shown);
    EXPECT_EQ(*shown, c.shown);
    if (c.opener) {
      QFile asked(bin.filePath("asked"));
      ASSERT_TRUE(asked.open(QIODevice::ReadOnly));
      EXPECT_EQ(asked.readAll().trimmed(), "file:///tmp/cards");
    }
  }
}

}  // namespace
}  // namespace bk
