#include "platform/LoginItem.h"

#include <cerrno>
#include <cstring>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "platform/AtomicWrite.h"
#include "platform/BaseFolders.h"

namespace bk {

LoginItem::LoginItem(QString program, std::optional<QString> folder) : program_(std::move(program)) {
  folder_ = folder ? *folder : configHome() + "/autostart";
}

QString LoginItem::entryPath() const { return folder_ + "/brambleknot.desktop"; }

namespace {
// The words of an Exec line as the desktop splits them: the string escapes undone, then
// the words, double-quoted ones with their backslash escapes, and "%%" as one "%".
QStringList execWords(const QString& value) {
  QString line;
  for (qsizetype i = 0; i < value.size(); ++i) {
    const QChar c = value[i];
    if (c != '\\' || i + 1 == value.size()) {
      line += c;
      continue;
    }
    switch (const QChar next = value[++i]; next.unicode()) {
      case 's': line += ' '; break;
      case 'n': line += '\n'; break;
      case 't': line += '\t'; break;
      case 'r': line += '\r'; break;
      case '\\': line += '\\'; break;
      default: line += c; line += next;
    }
  }
  QStringList words;
  QString word;
  bool inWord = false, quoted = false;
  for (qsizetype i = 0; i < line.size(); ++i) {
    const QChar c = line[i];
    if (!quoted && c.isSpace()) {
      if (inWord) words << word;
      word.clear();
      inWord = false;
      continue;
    }
    inWord = true;
    if (c == '"') {
      quoted = !quoted;
    } else if (c == '\\' && i + 1 < line.size()) {
      word += line[++i];
    } else if (c == '%' && i + 1 < line.size() && line[i + 1] == '%') {
      word += c;
      ++i;
    } else {
      word += c;
    }
  }
  if (inWord) words << word;
  return words;
}

// The program an Exec line starts, looking through `env` and its settings.
QString execProgram(const QString& value) {
  QStringList words = execWords(value);
  if (!words.isEmpty() && QFileInfo(words.front()).fileName() == "env") {
    words.pop_front();
    while (!words.isEmpty() && (words.front().startsWith('-') || words.front().contains('='))) words.pop_front();
  }
  if (words.isEmpty()) return {};
  return QDir::isAbsolutePath(words.front()) ? words.front() : QStandardPaths::findExecutable(words.front());
}
}  // namespace

// As the desktop reads it: the entry (through a link) unless it is hidden or switched off,
// and only while it starts this program: an entry of another under our name is not ours.
bool LoginItem::isEnabled() const {
  QFile file(entryPath());
  if (!QFileInfo(file).isFile() || !file.open(QIODevice::ReadOnly)) return false;
  bool inEntry = false;
  QString program;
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
    if (key == "Exec") program = execProgram(QString::fromUtf8(value));
  }
  if (program.isEmpty()) return false;
  if (program == program_) return true;
  const QString canonical = QFileInfo(program).canonicalFilePath();
  return !canonical.isEmpty() && canonical == QFileInfo(program_).canonicalFilePath();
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
