#include "platform/Defaults.h"

#include <fcntl.h>
#include <unistd.h>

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
  for (int n = 2; QFile::exists(name); ++n) name = path + ".unreadable-" + stamp + "-" + QString::number(n);
  return name;
}

// Temp file, fsync, rename, fsync of the folder: a crash leaves the old file or the new one.
bool writeAtomically(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  const QByteArray tmp = (path + ".tmp-" + QString::number(getpid())).toLocal8Bit();
  const int fd = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  qsizetype done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.constData() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      ::unlink(tmp.constData());
      return false;
    }
    done += n;
  }
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  if (!ok || ::rename(tmp.constData(), path.toLocal8Bit().constData()) != 0) {
    ::unlink(tmp.constData());
    return false;
  }
  const int dir = ::open(QFileInfo(path).absolutePath().toLocal8Bit().constData(), O_RDONLY | O_DIRECTORY);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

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
  flush();
}

void Defaults::load() {
  QFile file(path_);
  if (!file.exists()) return;
  if (!file.open(QIODevice::ReadOnly)) {
    log("cannot read settings file " + path_.toStdString() + "; starting from defaults");
    return;
  }
  const QByteArray bytes = file.readAll();
  file.close();
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
  const QJsonObject values = doc.object().value("values").toObject();
  if (error.error != QJsonParseError::NoError || !doc.isObject() || !doc.object().value("values").isObject()) {
    const QString aside = asideName(path_);
    QFile::rename(path_, aside);
    log("settings file is unreadable; kept it as " + aside.toStdString() + " and started from defaults");
    return;
  }
  int bad = 0;
  for (auto it = values.begin(); it != values.end(); ++it) {
    if (auto v = decode(it.value())) values_[it.key().toStdString()] = std::move(*v);
    else ++bad;
  }
  if (bad > 0) {
    const QString aside = asideName(path_);
    QFile::copy(path_, aside);
    log(std::to_string(bad) + " unreadable settings took their defaults; kept the file as " +
        aside.toStdString());
  }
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
  pendingFlush_ = 0;
  if (!path_.isEmpty()) QFile::remove(path_);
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
  dirty_ = false;
  ++writes_;
  if (path_.isEmpty()) return;
  QJsonObject values;
  for (const auto& [k, v] : values_) values[QString::fromStdString(k)] = encode(v);
  QJsonObject root{{"format", "brambleknot-defaults"}, {"version", 1}, {"values", values}};
  if (!writeAtomically(path_, QJsonDocument(root).toJson(QJsonDocument::Indented)))
    log("could not save settings to " + path_.toStdString() + ": " + std::strerror(errno));
}

}  // namespace bk
