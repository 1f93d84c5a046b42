#include <QApplication>
#include <QIcon>
#include <QPixmap>

#include "platform/Defaults.h"
#include "platform/Log.h"
#include "platform/x11/X11Desktop.h"
#include "platform/x11/X11HotKey.h"
#include "runtime/Art.h"
#include "shell/AppDelegate.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("BrambleknotChristmas");
  QApplication::setQuitOnLastWindowClosed(false);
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
