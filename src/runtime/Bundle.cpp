/*
 * Finds the resource folder by trying a list of places in order, keeps the first hit for the life
 * of the process, and turns names into paths of files that exist inside it.
 */
#include "runtime/Bundle.h"

#include <QDir>
#include <QFileInfo>
#include <cstdlib>
#include <memory>

#include "platform/Log.h"

namespace bk {
namespace {
std::unique_ptr<Bundle>& overridden() {
  static std::unique_ptr<Bundle> b;
  return b;
}

QString programFolder() { return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath(); }

QStringList candidates() {
  const QString bundle = QString::fromLatin1(Bundle::kName) + QStringLiteral(".bundle");
  const QString program = programFolder();
  QStringList list;
  // The program's folder is empty when the /proc link cannot be resolved; the paths built on it
  // would then start at the root.
  if (!program.isEmpty()) {
    list << program + QStringLiteral("/../share/brambleknot/") + bundle << program + QStringLiteral("/") + bundle;
  }
#ifdef BK_BUILD_RESOURCES
  list << QStringLiteral(BK_BUILD_RESOURCES "/") + bundle;
#endif
  return list;
}
}  // namespace

const Bundle& Bundle::appResources() {
  // Asked on every call, ahead of the static, so a test folder set first avoids the search and its
  // possible exit.
  if (overridden()) return *overridden();
  static const Bundle found = firstOf(candidates());
  return found;
}

Bundle Bundle::firstOf(const QStringList& candidates) {
  for (const QString& c : candidates) {
    // The canonical path drops the "..": /usr/bin/../share becomes /usr/share.
    if (QFileInfo(c).isDir()) return Bundle(QDir(c).canonicalPath());
  }
  // The program cannot run without its pictures and fonts.
  std::string message = "unable to find bundle named ";
  log(message.append(kName));
  std::exit(EXIT_FAILURE);
}

QString Bundle::resource(const QString& name, const QString& ext, const QString& subfolder) const {
  // A name is one path component, so "../x" and ".x" find nothing.
  if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.'))) return {};
  QString file = path_;
  if (!subfolder.isEmpty()) file += QLatin1Char('/') + subfolder;
  file += QLatin1Char('/') + name;
  if (!ext.isEmpty()) file += QLatin1Char('.') + ext;
  return QFileInfo::exists(file) ? file : QString();
}

void Bundle::useForTesting(const QString& folder) {
  // Replacing or resetting the override destroys the old Bundle, and references to it with it.
  if (folder.isEmpty())
    overridden().reset();
  else
    overridden().reset(new Bundle(folder));
}

}  // namespace bk
