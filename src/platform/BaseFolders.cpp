/*
 * Three folder lookups share one helper, which reads the environment again on each call.
 */
#include "platform/BaseFolders.h"

#include <QDir>

namespace bk {
namespace {
QString baseFolder(const char* variable, const char* inHome) {
  const QString value = qEnvironmentVariable(variable);
  // An unset variable reads as an empty string, which is not absolute.
  if (QDir::isAbsolutePath(value)) return QDir::cleanPath(value);
  return QDir::cleanPath(QDir::homePath() + "/" + inHome);
}
}  // namespace

QString configHome() { return baseFolder("XDG_CONFIG_HOME", ".config"); }

QString dataHome() { return baseFolder("XDG_DATA_HOME", ".local/share"); }

QString cacheHome() { return baseFolder("XDG_CACHE_HOME", ".cache"); }

}  // namespace bk
