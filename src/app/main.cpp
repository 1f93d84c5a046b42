#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QSocketNotifier>
#include <csignal>

#include "platform/Defaults.h"
#include "platform/Log.h"
#include "platform/x11/DesktopNotice.h"
#include "platform/x11/X11Desktop.h"
#include "platform/x11/X11HotKey.h"
#include "shell/AppDelegate.h"
#include "shell/SingleInstance.h"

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

// The decorations need X11 (other windows, the dock, input shapes): a Wayland session
// serves them through XWayland. Says in one line what is missing when no X display answers.
bool xDisplayAnswers() {
  const QByteArray display = qgetenv("DISPLAY");
  if (display.isEmpty()) {
    bk::log("an X11 display is needed (an X session, or XWayland under Wayland), and DISPLAY is not set");
    return false;
  }
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  const bool answers = !xcb_connection_has_error(c);
  xcb_disconnect(c);
  if (!answers) bk::log("an X11 display is needed, and the display \"" + display.toStdString() + "\" does not answer");
  return answers;
}
}  // namespace

int main(int argc, char** argv) {
  // Frames are painted on a pool thread and their bitmaps freed on the main thread; with an
  // arena per thread the freed pages stay pinned in both, and peak memory grows by tens of MiB.
  mallopt(M_ARENA_MAX, 1);
  if (!xDisplayAnswers()) return 1;
  // Qt would take its Wayland platform on a Wayland session; ours is X11, XWayland included.
  qputenv("QT_QPA_PLATFORM", "xcb");
  QApplication app(argc, argv);
  QApplication::setApplicationName("BrambleknotChristmas");
  QApplication::setQuitOnLastWindowClosed(false);

  bk::SingleInstance instance(qEnvironmentVariable("DISPLAY"));
  if (instance.another()) {
    if (instance.askToOpen()) return 0;
    bk::log("another copy runs on this display but does not answer");
    return 1;
  }

  quitCleanlyOnSignals(app);
  bk::x11::installDesktop();
  bk::x11::X11HotKey::install();

  auto defaults = bk::Defaults::atPath(bk::Defaults::standardPath());
  if (const auto& copy = defaults->keptCopy())
    bk::x11::showDesktopNotice(QObject::tr("Some settings could not be read"),
                               QObject::tr("Settings that could not be read are back to their defaults. "
                                           "The settings file as it was is kept as %1.")
                                   .arg(*copy));
  bk::AppDelegate delegate(*defaults);
  delegate.applicationDidFinishLaunching();
  auto secondLaunch = instance.openRequested.connect([&] { delegate.showPopover(); });
  QObject::connect(&app, &QCoreApplication::aboutToQuit, [&] { defaults->flush(); });
  return app.exec();
}
