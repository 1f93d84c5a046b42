#include "platform/LoginItem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace bk {

LoginItem::LoginItem(QString program, std::optional<QString> folder) : program_(std::move(program)) {
  folder_ = folder ? *folder : QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/autostart";
}

QString LoginItem::entryPath() const { return folder_ + "/brambleknot.desktop"; }

bool LoginItem::isEnabled() const {
  const QFileInfo info(entryPath());
  return info.exists() && info.isFile() && !info.isSymLink();
}

// The Exec line quotes the path as the desktop entry format asks: inside double quotes,
// `"`, `` ` ``, `$` and `\` take a backslash, and every backslash of the result is then
// doubled by the string escapes; a `%` is written `%%`. A line break cannot be written.
std::optional<QString> LoginItem::entry(const QString& program) {
  if (program.isEmpty() || program.contains('\n') || program.contains('\r') || !QDir::isAbsolutePath(program))
    return std::nullopt;
  QString quoted;
  for (const QChar c : program) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted.replace("\\", "\\\\");
  quoted.replace("%", "%%");
  return QStringLiteral(
             "[Desktop Entry]\n"
             "Type=Application\n"
             "Name=Brambleknot: Christmas\n"
             "Comment=An advent calendar of desktop decorations\n"
             "Exec=\"%1\"\n"
             "Terminal=false\n"
             "X-GNOME-Autostart-enabled=true\n")
      .arg(quoted);
}

std::optional<QString> LoginItem::setEnabled(bool on) {
  const QString path = entryPath();
  if (!on) {
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) return std::nullopt;
    QFile file(path);
    if (!file.remove()) return file.errorString();
    return std::nullopt;
  }
  const auto text = entry(program_);
  if (!text) return QStringLiteral("the program's path cannot be written in an autostart entry");
  if (!QDir().mkpath(folder_)) return QStringLiteral("cannot create ") + folder_;
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return file.errorString();
  file.write(text->toUtf8());
  if (!file.commit()) return file.errorString();
  return std::nullopt;
}

}  // namespace bk
