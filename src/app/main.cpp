#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QSocketNotifier>
#include <csignal>

#include "platform/Defaults.h"
#include "platform/Log.h"
#include "platform/x11/X11Desktop.h"
#include "platform/x11/X11HotKey.h"
#include "runtime/Art.h"
#include "shell/AppDelegate.h"

namespace {
int quitPipe[2] = {-1, -1};

// A session that ends sends SIGTERM: leave through the event loop, so the settings are
// written before the process goes.
void quitOnSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const auto n = write(quitPipe[1], &byte, 1);
}

void quitCleanlyOnSignals(QApplication& app) {
  if (pipe2(quitPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  auto* notifier = new QSocketNotifier(quitPipe[0], QSocketNotifier::Read, &app);
  QObject::connect(notifier, &QSocketNotifier::activated, &app, [] { QApplication::quit(); });
  struct sigaction action {};
  action.sa_handler = quitOnSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
}
}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("BrambleknotChristmas");
  QApplication::setQuitOnLastWindowClosed(false);
  quitCleanlyOnSignals(app);
  if (bk::x11::installDesktop()) {
    bk::x11::X11HotKey::install();
  } else {
    bk::log("not running on X11: decorations cannot see the dock or other windows");
  }
  if (const bk::Art::Image icon = bk::Art::image("appicon")) QApplication::setWindowIcon(QIcon(QPixmap::fromImage(*icon)));

  auto defaults = bk::Defaults::atPath(bk::Defaults::standardPath());
  bk::AppDelegate delegate(*defaults);
  delegate.applicationDidFinishLaunching();
  QObject::connect(&app, &QCoreApplication::aboutToQuit, [&] { defaults->flush(); });
  return app.exec();
}
