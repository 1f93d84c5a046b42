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
#include <QStandardPaths>
#include <cmath>
#include <cstring>

#include "platform/Clock.h"
#include "platform/Log.h"

namespace bk {
namespace {

QJsonValue encode(const DefaultsValue& v) {
  QJsonObject o;
  std::visit(
      [&](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, bool>) o["bool"] = x;
        else if constexpr (std::is_same_v<T, std::int64_t>) o["int"] = static_cast<qint64>(x);
        else if constexpr (std::is_same_v<T, double>) o["double"] = x;
        else if constexpr (std::is_same_v<T, std::string>) o["string"] = QString::fromStdString(x);
        else if constexpr (std::is_same_v<T, Data>)
          o["data"] = QString::fromLatin1(QByteArray::fromStdString(x.bytes).toBase64());
        else if constexpr (std::is_same_v<T, Date>) o["date"] = x.seconds;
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
  if (tag == "int" && v.isDouble() && std::floor(v.toDouble()) == v.toDouble())
    return DefaultsValue(static_cast<std::int64_t>(v.toInteger()));
  if (tag == "double" && v.isDouble()) return DefaultsValue(v.toDouble());
  if (tag == "string" && v.isString()) return DefaultsValue(v.toString().toStdString());
  if (tag == "data" && v.isString()) {
    auto r = QByteArray::fromBase64Encoding(v.toString().toLatin1(),
                                            QByteArray::AbortOnBase64DecodingErrors);
    if (!r) return std::nullopt;
    return DefaultsValue(Data{r.decoded.toStdString()});
  }
  if (tag == "date" && v.isDouble()) return DefaultsValue(Date{v.toDouble()});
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

QString asideName(const QString& path) {
  const QString stamp = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(Clock::now().seconds))
                            .toString("yyyyMMdd-HHmmss");
  QString name = path + ".unreadable-" + stamp;
  for (int n = 2; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++n)
    name = path + ".unreadable-" + stamp + "-" + QString::number(n);
  return name;
}

std::string local(const QString& path) { return path.toStdString(); }

// Temp file, fsync, rename, fsync of the folder: a crash leaves the old file or the new one.
// On failure errno tells why.
bool writeAtomically(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  const QByteArray tmp = (path + ".tmp-" + QString::number(getpid())).toLocal8Bit();
  const int fd = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const auto fail = [&] {
    const int error = errno;
    ::close(fd);
    ::unlink(tmp.constData());
    errno = error;
    return false;
  };
  qsizetype done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.constData() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail();
    }
    done += n;
  }
  if (::fsync(fd) != 0) return fail();
  ::close(fd);
  if (::rename(tmp.constData(), path.toLocal8Bit().constData()) != 0) {
    const int error = errno;
    ::unlink(tmp.constData());
    errno = error;
    return false;
  }
  const int dir = ::open(QFileInfo(path).absolutePath().toLocal8Bit().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

// The whole of a regular file, at most `limit` bytes; none with errno set otherwise
// (EFBIG when larger, EINVAL when not a regular file). Never blocks on a pipe or device.
std::optional<QByteArray> readRegularFile(const QString& path, qint64 limit) {
  const int fd = ::open(path.toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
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

QString Defaults::standardPath() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         "/BrambleknotChristmas/defaults.json";
}

Defaults::~Defaults() {
  if (pendingFlush_) RunLoop::cancel(pendingFlush_);
  if (retry_) RunLoop::cancel(retry_);
  flush();
}

std::optional<Defaults::Contents> Defaults::parse(const QByteArray& bytes) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject() || !doc.object().value("values").isObject())
    return std::nullopt;
  Contents contents;
  const QJsonObject values = doc.object().value("values").toObject();
  for (auto it = values.begin(); it != values.end(); ++it) {
    if (auto v = decode(it.value())) contents.values[it.key().toStdString()] = std::move(*v);
    else ++contents.unreadable;
  }
  return contents;
}

QString Defaults::target() const {
  const QFileInfo info(path_);
  if (!info.isSymLink()) return path_;
  const QString resolved = info.canonicalFilePath();
  return resolved.isEmpty() ? info.symLinkTarget() : resolved;  // a dangling link names the file to make
}

void Defaults::load() {
  const QString file = target();
  removeStaleTemporaries(file);
  if (!QFileInfo::exists(file)) return;
  const auto bytes = readRegularFile(file, maxFileSize);
  if (!bytes) {
    setAside(file, whyUnreadable(errno));
    return;
  }
  auto contents = parse(*bytes);
  if (!contents) {
    setAside(file, "is not a settings file");
    return;
  }
  values_ = std::move(contents->values);
  if (contents->unreadable > 0) keepCopy(file, *bytes, contents->unreadable);
}

// A write killed half-way leaves its temporary file; one whose writer is gone is ours to clear.
void Defaults::removeStaleTemporaries(const QString& file) const {
  const QFileInfo info(file);
  const QString prefix = info.fileName() + ".tmp-";
  QDir dir = info.absoluteDir();
  for (const QString& name : dir.entryList({prefix + "*"}, QDir::Files | QDir::Hidden | QDir::System)) {
    bool ok = false;
    const qint64 pid = name.mid(prefix.size()).toLongLong(&ok);
    if (!ok || pid <= 0 || pid > INT32_MAX || name.mid(prefix.size()) != QString::number(pid)) continue;
    if (!isRunning(static_cast<pid_t>(pid))) dir.remove(name);
  }
}

// The file is moved aside so that the first save cannot destroy it; when that fails,
// nothing is ever written over it in this run.
void Defaults::setAside(const QString& file, const std::string& why) {
  const QString aside = asideName(file);
  if (::rename(file.toLocal8Bit().constData(), aside.toLocal8Bit().constData()) == 0) {
    log("the settings file " + local(file) + " " + why + "; kept it as " + local(aside) +
        " and started from defaults");
    return;
  }
  readOnly_ = true;
  log("the settings file " + local(file) + " " + why + " and could not be kept aside (" + std::strerror(errno) +
      "); running from defaults, and no settings are saved until the application quits");
}

// One copy of a file whose bad values took their defaults, however often it is loaded.
void Defaults::keepCopy(const QString& file, const QByteArray& bytes, int unreadable) const {
  const QFileInfo info(file);
  const QDir dir = info.absoluteDir();
  QString kept;
  for (const QString& name : dir.entryList({info.fileName() + ".unreadable-*"}, QDir::Files)) {
    const QString other = dir.filePath(name);
    if (QFileInfo(other).size() != bytes.size()) continue;
    if (const auto same = readRegularFile(other, maxFileSize); same && *same == bytes) {
      kept = other;
      break;
    }
  }
  if (kept.isEmpty()) {
    const QString aside = asideName(file);
    if (QFile::copy(file, aside)) kept = aside;
  }
  const std::string what = std::to_string(unreadable) + " unreadable settings took their defaults";
  if (kept.isEmpty()) log(what + "; could not keep a copy of " + local(file));
  else log(what + "; the file as it was is kept as " + local(kept));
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
  if (auto d = v->get<double>())
    return std::isfinite(*d) && std::fabs(*d) < 9e18 ? static_cast<std::int64_t>(*d) : 0;
  if (auto b = v->get<bool>()) return *b ? 1 : 0;
  if (auto s = v->get<std::string>()) {
    bool ok = false;
    const qlonglong n = QString::fromStdString(*s).trimmed().toLongLong(&ok);
    return ok ? n : 0;
  }
  return 0;
}

double Defaults::number(const std::string& key) const {
  const auto* v = object(key);
  if (!v) return 0;
  if (auto d = v->get<double>()) return *d;
  if (auto i = v->get<std::int64_t>()) return static_cast<double>(*i);
  if (auto b = v->get<bool>()) return *b ? 1 : 0;
  if (auto s = v->get<std::string>()) {
    bool ok = false;
    const double n = QString::fromStdString(*s).trimmed().toDouble(&ok);
    return ok ? n : 0;
  }
  return 0;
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
  markDirty();
}

void Defaults::remove(const std::string& key) {
  if (values_.erase(key)) markDirty();
}

void Defaults::removeDomain() {
  values_.clear();
  dirty_ = false;
  if (pendingFlush_) RunLoop::cancel(pendingFlush_);
  if (retry_) RunLoop::cancel(retry_);
  pendingFlush_ = retry_ = 0;
  if (!path_.isEmpty()) QFile::remove(target());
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
    ++writes_;
    return;
  }
  if (readOnly_) return;
  QJsonObject values;
  for (const auto& [k, v] : values_) values[QString::fromStdString(k)] = encode(v);
  QJsonObject root{{"format", "brambleknot-defaults"}, {"version", 1}, {"values", values}};
  const QString file = target();
  if (writeAtomically(file, QJsonDocument(root).toJson(QJsonDocument::Indented))) {
    dirty_ = false;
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

}  // namespace bk
