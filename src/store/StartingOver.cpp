#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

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

void AdventStore::eraseEverything(Defaults& defaults) {
  defaults.removeDomain();
  // Only our own folder, by a path built here, is ever removed.
  if (const auto folder = dataFolder(); folder && QFileInfo(*folder).fileName() == "BrambleknotChristmas")
    QDir(*folder).removeRecursively();
}

}  // namespace bk
