#include "platform/LoginItem.h"

#include <cerrno>
#include <cstring>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/AtomicWrite.h"
#include "platform/BaseFolders.h"

namespace bk {

LoginItem::LoginItem(QString program, std::optional<QString> folder) : program_(std::move(program)) {
  folder_ = folder ? *folder : configHome() + "/autostart";
}

QString LoginItem::entryPath() const { return folder_ + "/brambleknot.desktop"; }

// As the desktop reads it: the entry (through a link) unless it is hidden or switched off.
bool LoginItem::isEnabled() const {
  QFile file(entryPath());
  if (!QFileInfo(file).isFile() || !file.open(QIODevice::ReadOnly)) return false;
  bool inEntry = false;
  while (!file.atEnd()) {
    const QByteArray line = file.readLine(64 * 1024).trimmed();
    if (line.startsWith('[')) {
      inEntry = line == "[Desktop Entry]";
      continue;
    }
    const qsizetype equals = line.indexOf('=');
    if (!inEntry || equals < 0) continue;
    const QByteArray key = line.left(equals).trimmed(), value = line.mid(equals + 1).trimmed();
    if ((key == "Hidden" && value == "true") || (key == "X-GNOME-Autostart-enabled" && value == "false")) return false;
  }
  return true;
}

// The Exec line quotes the path as the desktop entry format asks: inside double quotes,
// `"`, `` ` ``, `$` and `\` take a backslash, and every backslash of the result is then
// doubled by the string escapes; a `%` is written `%%`. A line break cannot be written.
// The desktop looks for the program as written, `%%` and all, before it expands the
// line: a path with a `%` is therefore started through `env`.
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
             "Exec=%1\"%2\"\n"
             "Terminal=false\n"
             "X-GNOME-Autostart-enabled=true\n")
      .arg(program.contains('%') ? QStringLiteral("env ") : QString(), quoted);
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
  // Replaces a link at the path: its target is not ours to write.
  if (!writeAtomically(path, text->toUtf8(), 0644)) return QString::fromLocal8Bit(std::strerror(errno));
  return std::nullopt;
}

}  // namespace bk
