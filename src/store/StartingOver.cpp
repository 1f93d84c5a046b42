#include <QDir>
#include <QFile>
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

QString AdventStore::cacheFolder() { return cacheHome() + "/BrambleknotChristmas"; }

namespace {
// Our own folder inside `base`: never the home folder, nor anything a path leads out to.
bool oursIn(const QString& folder, const QString& base) {
  if (folder.isEmpty() || base.isEmpty() || !QDir::isAbsolutePath(folder)) return false;
  const QString clean = QDir::cleanPath(folder);
  return QFileInfo(clean).fileName() == "BrambleknotChristmas" && clean.startsWith(QDir::cleanPath(base) + "/") &&
         clean != QDir::cleanPath(QDir::homePath());
}

// Removes our folder with all it holds; a link in its place is removed as a link (removing
// the contents through it would reach elsewhere).
void erase(const std::optional<QString>& folder, const QString& base) {
  if (!folder || !oursIn(*folder, base)) return;
  const QFileInfo info(*folder);
  if (info.isSymLink())
    QFile::remove(*folder);
  else if (info.isDir())
    QDir(*folder).removeRecursively();
}
}  // namespace

// Only our own folder, a real one inside the user's data folder, is ever removed whole.
bool AdventStore::mayErase(const QString& folder) {
  const QFileInfo info(QDir::cleanPath(folder));
  return oursIn(folder, dataHome()) && info.isDir() && !info.isSymLink();
}

void AdventStore::eraseEverything(Defaults& defaults) {
  defaults.removeDomain();
  erase(dataFolder(), dataHome());
  erase(cacheFolder(), cacheHome());
}

}  // namespace bk
