#include <QDir>
#include <QFileInfo>

#include "platform/BaseFolders.h"
#include "store/AdventStore.h"

namespace bk {

std::optional<QString> AdventStore::dataFolder() {
  const QString base = dataHome();
  if (base.isEmpty() || !QDir::isAbsolutePath(base)) return std::nullopt;
  return base + "/BrambleknotChristmas";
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

// Only our own folder, a real one inside the user's data folder, is ever removed: never
// the home folder, never through a link (removing the link's contents would reach elsewhere).
bool AdventStore::mayErase(const QString& folder) {
  const QString base = dataHome();
  if (folder.isEmpty() || base.isEmpty() || !QDir::isAbsolutePath(folder)) return false;
  const QString clean = QDir::cleanPath(folder);
  const QFileInfo info(clean);
  return info.fileName() == "BrambleknotChristmas" && clean.startsWith(QDir::cleanPath(base) + "/") &&
         clean != QDir::cleanPath(QDir::homePath()) && info.isDir() && !info.isSymLink();
}

void AdventStore::eraseEverything(Defaults& defaults) {
  defaults.removeDomain();
  if (const auto folder = dataFolder(); folder && mayErase(*folder)) QDir(*folder).removeRecursively();
}

}  // namespace bk
