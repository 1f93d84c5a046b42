#include <QApplication>

#include "platform/Defaults.h"
#include "store/AdventStore.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("BrambleknotChristmas");
  QApplication::setQuitOnLastWindowClosed(false);
  auto defaults = bk::Defaults::atPath(bk::Defaults::standardPath());
  bk::AdventStore store(*defaults);
  QObject::connect(&app, &QCoreApplication::aboutToQuit, [&] { defaults->flush(); });
  return app.exec();
}
