#include "platform/Defaults.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/AtomicWrite.h"
#include "platform/BaseFolders.h"
#include "platform/Clock.h"
#include "platform/Log.h"

namespace bk {
namespace {

QJsonValue encode(const DefaultsValue& v) {
  QJsonObject o;
  std::visit(
      [&](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, bool>)
          o["bool"] = x;
        else if constexpr (std::is_same_v<T, std::int64_t>)
          o["int"] = static_cast<qint64>(x);
        else if constexpr (std::is_same_v<T, double>)
          o["double"] = x;
        else if constexpr (std::is_same_v<T, std::string>)
          o["string"] = QString::fromStdString(x);
        else if constexpr (std::is_same_v<T, Data>)
          o["data"] = QString::fromLatin1(QByteArray::fromStdString(x.bytes).toBase64());
        else if constexpr (std::is_same_v<T, Date>)
          o["date"] = x.seconds;
        else {
          QJsonArray a;
          for (const auto& e : x) a.append(encode(e));
          o["array"] = a;
        }
      },
      v.value);
  return o;
}

std::optional<DefaultsValue> decode(const QJsonValue& j) {
  if (!j.isObject()) return std::nullopt;
  const QJsonObject o = j.toObject();
  if (o.size() != 1) return std::nullopt;
  const QString tag = o.begin().key();
  const QJsonValue v = o.begin().value();
  if (tag == "bool" && v.isBool()) return DefaultsValue(v.toBool());
  // A number the file could not hold again (out of range, not finite) does not read.
  if (tag == "int" && v.isDouble() && std::floor(v.toDouble()) == v.toDouble()) {
    const qint64 none = std::numeric_limits<qint64>::min();
    const qint64 i = v.toInteger(none);
    if (i == none && v.toDouble() != static_cast<double>(none)) return std::nullopt;
    return DefaultsValue(static_cast<std::int64_t>(i));
  }
  if (tag == "double" && v.isDouble() && std::isfinite(v.toDouble())) return DefaultsValue(v.toDouble());
  if (tag == "string" && v.isString()) return DefaultsValue(v.toString().toStdString());
  if (tag == "data" && v.isString()) {
    auto r = QByteArray::fromBase64Encoding(v.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!r) return std::nullopt;
    return DefaultsValue(Data{r.decoded.toStdString()});
  }
  if (tag == "date" && v.isDouble() && std::isfinite(v.toDouble())) return DefaultsValue(Date{v.toDouble()});
  if (tag == "array" && v.isArray()) {
    DefaultsArray a;
    for (const auto& e : v.toArray()) {
      auto d = decode(e);
      if (!d) return std::nullopt;
      a.push_back(std::move(*d));
    }
    return DefaultsValue(std::move(a));
  }
  return std::nullopt;
}

// One past the JSON string that starts at b[i] ('"'); -1 when it does not end on its line.
qsizetype stringEnd(const QByteArray& b, qsizetype i) {
  for (++i; i < b.size(); ++i) {
    if (b[i] == '\\')
      ++i;
    else if (b[i] == '"')
      return i + 1;
    else if (b[i] == '\n')
      return -1;
  }
  return -1;
}

qsizetype skipSpace(const QByteArray& b, qsizetype i) {
  while (i < b.size() && (b[i] == ' ' || b[i] == '\n' || b[i] == '\r' || b[i] == '\t')) ++i;
  return i;
}

// One past the bracket that closes the one at b[i]; -1 when the text ends first, or when
// more than `budget` bytes were looked at in all (so damaged text costs linear time).
qsizetype closingEnd(const QByteArray& b, qsizetype i, qsizetype& budget) {
  int depth = 0;
  for (; i < b.size() && --budget > 0; ++i) {
    const char c = b[i];
    if (c == '"') {
      const qsizetype end = stringEnd(b, i);
      if (end < 0) return -1;
      budget -= end - i;
      i = end - 1;
    } else if (c == '{' || c == '[') {
      ++depth;
    } else if ((c == '}' || c == ']') && --depth == 0) {
      return i + 1;
    }
  }
  return -1;
}

// The values of a settings file's text that does not parse whole (cut off, or corrupt in
// places): every member "key": {...} of "values" that parses on its own. After a member
// that does not, the search goes on inside it, so a lost quote or bracket costs only the
// values it touches. None when no value reads.
std::optional<Defaults::Contents> salvage(const QByteArray& b) {
  // A member's key starts at b[i]: where its value (an object) starts, or -1.
  const auto member = [&b](qsizetype i) -> qsizetype {
    const qsizetype keyEnd = stringEnd(b, i);
    if (keyEnd < 0) return -1;
    const qsizetype colon = skipSpace(b, keyEnd);
    if (colon >= b.size() || b[colon] != ':') return -1;
    const qsizetype value = skipSpace(b, colon + 1);
    return value < b.size() && b[value] == '{' ? value : -1;
  };
  qsizetype pos = -1;
  for (qsizetype at = b.indexOf("\"values\""); at >= 0; at = b.indexOf("\"values\"", at + 1)) {
    if (const qsizetype value = member(at); value >= 0) {
      pos = value + 1;
      break;
    }
  }
  if (pos < 0) return std::nullopt;
  Defaults::Contents contents;
  contents.damaged = true;
  qsizetype budget = 8 * b.size() + 65536;
  while (budget > 0) {
    const qsizetype i = b.indexOf('"', pos);
    if (i < 0) break;
    const qsizetype value = member(i);
    if (value < 0) {  // a string that is no key: skipped whole, so text inside it is never taken for one
      const qsizetype end = stringEnd(b, i);
      pos = end < 0 ? i + 1 : end;
      continue;
    }
    const qsizetype end = closingEnd(b, value, budget);
    std::optional<DefaultsValue> read;
    QString key;
    if (end > 0) {
      const QJsonDocument one = QJsonDocument::fromJson("{" + b.mid(i, end - i) + "}");
      if (one.isObject() && one.object().size() == 1) {
        key = one.object().begin().key();
        read = decode(one.object().begin().value());
      }
    }
    if (!read) {
      ++contents.unreadable;
      pos = value + 1;
      continue;
    }
    contents.values[key.toStdString()] = std::move(*read);
    pos = skipSpace(b, end);
    if (pos < b.size() && b[pos] == '}') break;  // the end of "values"
  }
  if (contents.values.empty()) return std::nullopt;
  return contents;
}

QString asideName(const QString& path) {
  const QString stamp =
      QDateTime::fromSecsSinceEpoch(static_cast<qint64>(Clock::now().seconds)).toString("yyyyMMdd-HHmmss");
  QString name = path + ".unreadable-" + stamp;
  for (int n = 2; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++n)
    name = path + ".unreadable-" + stamp + "-" + QString::number(n);
  return name;
}

std::string local(const QString& path) { return path.toStdString(); }

// The whole of a regular file, at most `limit` bytes; none with errno set otherwise
// (EFBIG when larger, EINVAL when not a regular file). Never blocks on a pipe or device.
std::optional<QByteArray> readRegularFile(const QString& path, qint64 limit) {
  const int fd = ::open(path.toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return std::nullopt;
  const auto fail = [fd](int error) -> std::optional<QByteArray> {
    ::close(fd);
    errno = error;
    return std::nullopt;
  };
  struct stat st {};
  if (::fstat(fd, &st) != 0) return fail(errno);
  if (!S_ISREG(st.st_mode)) return fail(EINVAL);
  if (st.st_size > limit) return fail(EFBIG);
  QByteArray bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    if (n == 0) break;
    if (bytes.size() + n > limit) return fail(EFBIG);  // grew while being read
    bytes.append(buffer, n);
  }
  ::close(fd);
  return bytes;
}

// What the settings path leads to, links followed one by one (never through a loop).
struct Place {
  enum Kind { absent, regular, other } kind = absent;
  QString file;          // the file itself; when absent, the file a save makes
  bool viaLink = false;  // reached through a symbolic link
  std::string what;      // other: what is there
};

Place locate(const QString& path) {
  Place place{Place::absent, path};
  for (int hop = 0; hop < 40; ++hop) {
    const QByteArray name = place.file.toLocal8Bit();
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0) {
      if (errno == ENOENT || errno == ENOTDIR) return place;
      place.kind = Place::other;
      place.what = std::string("cannot be looked at (") + std::strerror(errno) + ")";
      return place;
    }
    if (S_ISLNK(st.st_mode)) {
      char to[4096];
      const ssize_t n = ::readlink(name.constData(), to, sizeof to);
      if (n <= 0 || n == static_cast<ssize_t>(sizeof to)) break;
      const QString link = QString::fromLocal8Bit(to, n);
      // Not cleaned: "a/../b" must go through whatever "a" is, as the system would.
      place.file = link.startsWith('/') ? link : QFileInfo(place.file).absolutePath() + "/" + link;
      place.viaLink = true;
      continue;
    }
    if (S_ISREG(st.st_mode)) {
      place.kind = Place::regular;
      return place;
    }
    place.kind = Place::other;
    const std::string kind = S_ISDIR(st.st_mode) ? "a folder" : "no regular file";
    place.what = place.viaLink ? "is a link to " + kind + " (" + place.file.toStdString() + ")" : "is " + kind;
    return place;
  }
  place.kind = Place::other;
  place.what = "is a link that leads round in a loop";
  return place;
}

// What tells one version of a file from another without reading it; none when there is no file.
std::optional<Defaults::FileStamp> stampOf(const QString& file) {
  struct stat st {};
  if (::stat(QFile::encodeName(file).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return Defaults::FileStamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

std::string whyUnreadable(int error) {
  if (error == EFBIG) return "is larger than 16 MB";
  if (error == EINVAL) return "is not a regular file";
  return std::string("cannot be read (") + std::strerror(error) + ")";
}

bool isRunning(pid_t pid) { return pid != getpid() && (::kill(pid, 0) == 0 || errno == EPERM); }

template <class T>
std::optional<std::vector<T>> arrayOf(const std::optional<DefaultsArray>& a) {
  if (!a) return std::nullopt;
  std::vector<T> out;
  out.reserve(a->size());
  for (const auto& e : *a) {
    const T* x = e.get<T>();
    if (!x) return std::nullopt;
    out.push_back(*x);
  }
  return out;
}
}  // namespace

std::unique_ptr<Defaults> Defaults::inMemory() { return std::unique_ptr<Defaults>(new Defaults()); }

std::unique_ptr<Defaults> Defaults::atPath(const QString& path) {
  auto d = std::unique_ptr<Defaults>(new Defaults());
  d->path_ = path;
  d->load();
  return d;
}

QString Defaults::standardPath() { return configHome() + "/BrambleknotChristmas/defaults.json"; }

Defaults::~Defaults() {
  if (pendingFlush_) RunLoop::cancel(pendingFlush_);
  if (retry_) RunLoop::cancel(retry_);
  flush();
}

std::optional<Defaults::Contents> Defaults::parse(const QByteArray& bytes) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
  if (error.error != QJsonParseError::NoError) return salvage(bytes);
  if (!doc.isObject() || !doc.object().value("values").isObject()) return std::nullopt;
  Contents contents;
  const QJsonObject values = doc.object().value("values").toObject();
  for (auto it = values.begin(); it != values.end(); ++it) {
    if (auto v = decode(it.value()))
      contents.values[it.key().toStdString()] = std::move(*v);
    else
      ++contents.unreadable;
  }
  return contents;
}

void Defaults::load() {
  const Place place = locate(path_);
  if (place.kind == Place::other) {
    leaveAlone(place.what);
    return;
  }
  removeStaleTemporaries(place.file);
  if (place.kind == Place::absent) return;
  const auto bytes = readRegularFile(place.file, maxFileSize);
  if (!bytes) {
    setAside(place.file, place.viaLink, whyUnreadable(errno), "started from defaults");
    return;
  }
  auto contents = parse(*bytes);
  if (!contents) {
    setAside(place.file, place.viaLink, "is not a settings file", "started from defaults");
    return;
  }
  if (contents->unreadable > 0 || contents->damaged) keepCopy(*bytes, *contents, "took their defaults");
  values_ = std::move(contents->values);
  stamp_ = stampOf(place.file);
}

void Defaults::leaveAlone(const std::string& what) {
  readOnly_ = true;
  log("the settings file " + local(path_) + " " + what +
      "; it is left as it is, and the application runs from its defaults without saving anything in this run");
}

// A write killed half-way leaves its temporary file; one whose writer is gone is ours to clear.
void Defaults::removeStaleTemporaries(const QString& file) const {
  const QFileInfo info(file);
  const QString prefix = info.fileName() + temporarySuffix;
  QDir dir = info.absoluteDir();
  for (const QString& name : dir.entryList({prefix + "*"}, QDir::Files | QDir::Hidden | QDir::System)) {
    bool ok = false;
    const qint64 pid = name.mid(prefix.size()).toLongLong(&ok);
    if (!ok || pid <= 0 || pid > INT32_MAX || name.mid(prefix.size()) != QString::number(pid)) continue;
    if (!isRunning(static_cast<pid_t>(pid))) dir.remove(name);
  }
}

// The file is moved aside so that the next save cannot destroy it; when that fails,
// nothing is ever written over it in this run. A link's target is not the settings
// folder's to move: it is copied there instead, and saves then write through the link.
// `then` says what this run goes on with.
void Defaults::setAside(const QString& file, bool viaLink, const std::string& why, const std::string& then) {
  const QString aside = asideName(path_);
  const bool kept = viaLink ? QFile::copy(file, aside)
                            : ::rename(path_.toLocal8Bit().constData(), aside.toLocal8Bit().constData()) == 0;
  if (kept) {
    keptCopy_ = aside;
    log("the settings file " + local(file) + " " + why + "; kept it as " + local(aside) + " and " + then);
    return;
  }
  readOnly_ = true;
  log("the settings file " + local(file) + " " + why + " and could not be kept aside (" + std::strerror(errno) +
      "); nothing is saved in this run, so the file stays as it is");
}

// A copy of the file's bytes beside it, made once however often it is asked for: a copy
// already there holding the same bytes is that copy. Empty when none could be written;
// `made` says whether this call wrote it.
QString Defaults::copyOnce(const QByteArray& bytes, bool& made) const {
  made = false;
  const QFileInfo info(path_);
  const QDir dir = info.absoluteDir();
  for (const QString& name : dir.entryList({info.fileName() + ".unreadable-*"}, QDir::Files | QDir::NoSymLinks)) {
    const QString other = dir.filePath(name);
    if (QFileInfo(other).size() != bytes.size()) continue;
    if (const auto same = readRegularFile(other, maxFileSize); same && *same == bytes) return other;
  }
  const QString aside = asideName(path_);
  if (!writeAtomically(aside, bytes)) return {};
  made = true;
  return aside;
}

// One copy of a file some of whose values could not be read, however often it is read;
// `others` says what the values that did not read became.
void Defaults::keepCopy(const QByteArray& bytes, const Contents& contents, const std::string& others) {
  bool made = false;
  const QString kept = copyOnce(bytes, made);
  if (made) keptCopy_ = kept;
  const std::string what = contents.damaged ? "the settings file " + local(path_) +
                                                  " is damaged: " + std::to_string(contents.values.size()) +
                                                  " settings were read from it and the others " + others
                                            : std::to_string(contents.unreadable) + " unreadable settings " + others;
  if (kept.isEmpty())
    log(what + "; could not keep a copy of " + local(path_));
  else
    log(what + "; the file as it was is kept as " + local(kept));
}

void Defaults::keepOnly(std::function<bool(const std::string&)> known) {
  known_ = std::move(known);
  if (dropUnknown(values_)) markDirty();
}

// Keys no reader knows are left out of `values`, after the file that holds them is kept
// aside once (when it cannot be, they stay, so that nothing is lost). True when any went.
bool Defaults::dropUnknown(std::map<std::string, DefaultsValue>& values) {
  if (!known_) return false;
  std::size_t unknown = 0;
  for (const auto& [key, value] : values) unknown += !known_(key);
  if (unknown == 0) return false;
  std::string kept;
  if (!path_.isEmpty()) {
    const Place place = locate(path_);
    const auto bytes = place.kind == Place::regular ? readRegularFile(place.file, maxFileSize) : std::nullopt;
    bool made = false;
    const QString copy = bytes ? copyOnce(*bytes, made) : QString();
    if (copy.isEmpty()) {
      log("the settings file " + local(path_) + " holds " + std::to_string(unknown) +
          " settings this version does not know; no copy of it could be kept, so they stay in it");
      return false;
    }
    kept = "; the file as it was is kept as " + local(copy);
  }
  std::erase_if(values, [this](const auto& entry) { return !known_(entry.first); });
  log("the settings file " + local(path_) + " held " + std::to_string(unknown) +
      " settings this version does not know; they are left out of it from now on" + kept);
  return true;
}

std::optional<QString> Defaults::keepBeside(const std::string& name, const QByteArray& bytes) {
  if (path_.isEmpty()) {
    std::string key = name;
    for (int n = 2; beside_.count(key) && beside_[key] != bytes; ++n) key = name + "-" + std::to_string(n);
    beside_[key] = bytes;
    return QString::fromStdString(key);
  }
  if (readOnly_) return std::nullopt;
  const QString base = path_ + "." + QString::fromStdString(name);
  QString file = base;
  for (int n = 2; QFileInfo::exists(file) || QFileInfo(file).isSymLink(); ++n) {
    if (const auto same = readRegularFile(file, maxFileSize); same && *same == bytes) return file;
    file = base + "-" + QString::number(n);
  }
  if (!writeAtomically(file, bytes)) return std::nullopt;
  return file;
}

QByteArray Defaults::encoded(const DefaultsValue& value) {
  return QJsonDocument(encode(value).toObject()).toJson(QJsonDocument::Compact);
}

bool Defaults::has(const std::string& key) const { return values_.count(key) > 0; }

const DefaultsValue* Defaults::object(const std::string& key) const {
  auto it = values_.find(key);
  return it == values_.end() ? nullptr : &it->second;
}

bool Defaults::boolean(const std::string& key) const {
  const auto* v = object(key);
  if (!v) return false;
  if (auto b = v->get<bool>()) return *b;
  if (auto i = v->get<std::int64_t>()) return *i != 0;
  if (auto d = v->get<double>()) return *d != 0;
  if (auto s = v->get<std::string>()) return *s == "true" || *s == "YES" || *s == "yes" || *s == "1";
  return false;
}

std::int64_t Defaults::integer(const std::string& key) const {
  const auto* v = object(key);
  if (!v) return 0;
  if (auto i = v->get<std::int64_t>()) return *i;
  if (auto d = v->get<double>()) return std::isfinite(*d) && std::fabs(*d) < 9e18 ? static_cast<std::int64_t>(*d) : 0;
  if (auto b = v->get<bool>()) return *b ? 1 : 0;
  if (auto s = v->get<std::string>()) {
    bool ok = false;
    const qlonglong n = QString::fromStdString(*s).trimmed().toLongLong(&ok);
    return ok ? n : 0;
  }
  return 0;
}

double Defaults::number(const std::string& key) const { return finiteNumber(key).value_or(0); }

std::optional<double> Defaults::finiteNumber(const std::string& key) const {
  const auto* v = object(key);
  if (!v) return std::nullopt;
  std::optional<double> n;
  if (auto d = v->get<double>())
    n = *d;
  else if (auto i = v->get<std::int64_t>())
    n = static_cast<double>(*i);
  else if (auto b = v->get<bool>())
    n = *b ? 1 : 0;
  else if (auto s = v->get<std::string>()) {
    bool ok = false;
    const double read = QString::fromStdString(*s).trimmed().toDouble(&ok);
    if (ok) n = read;
  }
  if (n && !std::isfinite(*n)) return std::nullopt;  // "nan" or "inf" as text
  return n;
}

std::optional<std::string> Defaults::string(const std::string& key) const {
  const auto* v = object(key);
  if (!v) return std::nullopt;
  if (auto s = v->get<std::string>()) return *s;
  return std::nullopt;
}

std::optional<Data> Defaults::data(const std::string& key) const {
  const auto* v = object(key);
  if (!v) return std::nullopt;
  if (auto d = v->get<Data>()) return *d;
  return std::nullopt;
}

std::optional<Date> Defaults::date(const std::string& key) const {
  const auto* v = object(key);
  if (!v) return std::nullopt;
  if (auto d = v->get<Date>()) return *d;
  return std::nullopt;
}

std::optional<DefaultsArray> Defaults::array(const std::string& key) const {
  const auto* v = object(key);
  if (!v) return std::nullopt;
  if (auto a = v->get<DefaultsArray>()) return *a;
  return std::nullopt;
}

std::optional<std::vector<std::int64_t>> Defaults::integerArray(const std::string& key) const {
  return arrayOf<std::int64_t>(array(key));
}

std::optional<std::vector<std::string>> Defaults::stringArray(const std::string& key) const {
  return arrayOf<std::string>(array(key));
}

void Defaults::set(const std::string& key, DefaultsValue value) {
  values_[key] = std::move(value);
  changed_.insert(key);
  markDirty();
}

void Defaults::remove(const std::string& key) {
  if (values_.erase(key)) {
    changed_.insert(key);
    markDirty();
  }
}

void Defaults::removeDomain() {
  values_.clear();
  changed_.clear();
  stamp_.reset();
  dirty_ = false;
  if (pendingFlush_) RunLoop::cancel(pendingFlush_);
  if (retry_) RunLoop::cancel(retry_);
  pendingFlush_ = retry_ = 0;
  beside_.clear();
  keptCopy_.reset();
  if (path_.isEmpty()) return;
  // The path itself goes, a link included, never what a link leads to; so do the copies
  // kept beside it, which hold the user's data too.
  const QFileInfo info(path_);
  const QString name = info.fileName();
  static const QRegularExpression kept(QRegularExpression::anchoredPattern(
      R"(\.(unreadable-[0-9]{8}-[0-9]{6}(-[0-9]+)?|[^/]+\.(tooLong|unreadable)(-[0-9]+)?))"));
  QStringList doomed{name};
  const QDir dir = info.absoluteDir();
  for (const QString& other : dir.entryList({name + ".*"}, QDir::Files | QDir::System | QDir::Hidden))
    if (kept.match(other.mid(name.size())).hasMatch()) doomed << other;
  for (const QString& file : doomed) {
    const QByteArray local = QFile::encodeName(dir.filePath(file));
    struct stat st {};
    if (::lstat(local.constData(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)))
      ::unlink(local.constData());
  }
}

void Defaults::markDirty() {
  dirty_ = true;
  if (!pendingFlush_) {
    pendingFlush_ = RunLoop::nextTurn([this] {
      pendingFlush_ = 0;
      flush();
    });
  }
}

void Defaults::flush() {
  if (!dirty_) return;
  if (path_.isEmpty()) {
    dirty_ = false;
    changed_.clear();
    ++writes_;
    return;
  }
  if (readOnly_) return;
  const Place place = locate(path_);
  if (place.kind == Place::other) {  // became something else while running
    readOnly_ = true;
    log("the settings file " + local(path_) + " " + place.what +
        " now; it is left as it is, and nothing more is saved in this run");
    return;
  }
  const QString& file = place.file;
  mergeOutsideEdits(file, place.viaLink);
  if (readOnly_) return;
  QJsonObject values;
  for (const auto& [k, v] : values_) values[QString::fromStdString(k)] = encode(v);
  const QJsonObject root{{"format", "brambleknot-defaults"}, {"version", 1}, {"values", values}};
  // Laid out for a reader; without the layout when that would pass what loads (a long list
  // of numbers takes several times its compact size).
  QByteArray bytes = QJsonDocument(root).toJson(QJsonDocument::Indented);
  if (bytes.size() > maxFileSize) bytes = QJsonDocument(root).toJson(QJsonDocument::Compact);
  if (bytes.size() > maxFileSize) {
    // The next start would refuse the file and begin as a first launch: the file as it is stays.
    if (!failing_)
      log("did not save settings to " + local(file) + ": they would take " + std::to_string(bytes.size() >> 20) +
          " MB, more than a settings file may hold; the file keeps what it had");
    failing_ = true;
    return;
  }
  if (!place.viaLink) QDir().mkpath(QFileInfo(file).absolutePath());
  if (writeAtomically(file, bytes)) {
    dirty_ = false;
    changed_.clear();
    stamp_ = stampOf(file);
    ++writes_;
    if (retry_) RunLoop::cancel(retry_);
    retry_ = 0;
    if (failing_) log("settings are saved to " + local(file) + " again");
    failing_ = false;
    return;
  }
  if (!failing_)
    log("could not save settings to " + local(file) + " (" + std::strerror(errno) +
        "); the changes are kept and saved as soon as that works");
  failing_ = true;
  // Tried again now and then, so a folder that becomes writable gets the changes soon.
  if (!retry_) {
    retry_ = RunLoop::after(30, [this] {
      retry_ = 0;
      flush();
    });
  }
}

// Another program may have written the file since this domain read or wrote it: its
// values are taken, but for those this domain changed since, which win. Only a whole,
// readable file can say that a key is gone: from a damaged one just the values that read
// are taken, and a file of which nothing reads is kept aside as at launch.
void Defaults::mergeOutsideEdits(const QString& file, bool viaLink) {
  const auto now = stampOf(file);
  if (!now || now == stamp_) return;
  const auto bytes = readRegularFile(file, maxFileSize);
  const int error = errno;
  auto contents = bytes ? parse(*bytes) : std::nullopt;
  if (!contents) {
    const std::string why = bytes ? "is not a settings file" : whyUnreadable(error);
    setAside(file, viaLink, why + " since another program changed it", "saved the settings this application has");
    stamp_.reset();
    return;
  }
  const bool whole = !contents->damaged && contents->unreadable == 0;
  if (!whole) keepCopy(*bytes, *contents, "keep the values this application has");
  std::map<std::string, DefaultsValue> merged = whole ? std::move(contents->values) : values_;
  if (!whole)
    for (auto& [key, value] : contents->values) merged[key] = std::move(value);
  for (const std::string& key : changed_) {
    if (const auto it = values_.find(key); it != values_.end())
      merged[key] = it->second;
    else
      merged.erase(key);
  }
  dropUnknown(merged);
  values_ = std::move(merged);
  stamp_ = now;
  log("the settings file " + local(file) + " was changed by another program; its values are kept but for the " +
      std::to_string(changed_.size()) + " this application changed since");
}

}  // namespace bk
