#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <cstdlib>

#include "platform/Log.h"
#include "store/AdventStore.h"

namespace bk {

std::optional<QString> AdventStore::dataFolder() {
  const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  if (base.isEmpty() || !QDir::isAbsolutePath(base)) return std::nullopt;
  return QDir::cleanPath(base) + "/BrambleknotChristmas";
}

void AdventStore::closeAllDoors() {
  opened.set({});
  presentOpened.set(false);
  hideEverything.set(false);
  defaults_.remove("hiddenBeforeHideAll");
  hidden.set({});
  ornaments.set({});
  freshOrnament.set(QString());
  revealDay.set(std::nullopt);
  arriving.set(std::nullopt);  // a pending arrival then finds nothing to release
  defaults_.remove("countdownPageDay");
}

void AdventStore::eraseEverythingAndRelaunch(Defaults& defaults, const QString& executable) {
  defaults.removeDomain();
  // Only our own folder, by a path built here, is ever removed.
  if (const auto folder = dataFolder(); folder && QFileInfo(*folder).fileName() == "BrambleknotChristmas")
    QDir(*folder).removeRecursively();
  // The path goes to the shell as an argument, never into the script.
  if (!QProcess::startDetached("/bin/sh", {"-c", "sleep 0.8; exec \"$0\"", executable}))
    log("could not start the application again after erasing everything");
  std::_Exit(0);  // nothing may be written back now
}

}  // namespace bk
