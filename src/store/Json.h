#pragma once
#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QUuid>
#include <optional>
#include <vector>

#include "store/Option.h"

namespace bk::json {

// Identifiers as 36-character upper-case text, and back (either case is read).
QString uuidText(const QUuid& id);
std::optional<QUuid> parseUuid(QStringView text);

// Field readers in the manner of a strict keyed decoder: false when the key is
// missing, null or of the wrong kind. `optional` variants read missing and null as none.
bool read(const QJsonObject& o, const char* key, QString& out);
bool read(const QJsonObject& o, const char* key, double& out);
bool read(const QJsonObject& o, const char* key, int& out);
bool read(const QJsonObject& o, const char* key, bool& out);
bool read(const QJsonObject& o, const char* key, QUuid& out);
bool read(const QJsonObject& o, const char* key, std::vector<int>& out);
bool read(const QJsonObject& o, const char* key, QStringList& out);
template <OptionEnum E>
bool read(const QJsonObject& o, const char* key, E& out) {
  QString text;
  if (!read(o, key, text)) return false;
  const auto e = optionFrom<E>(text);
  if (!e) return false;
  out = *e;
  return true;
}
inline bool present(const QJsonObject& o, const char* key) {
  const auto v = o.value(QLatin1StringView(key));
  return !v.isUndefined() && !v.isNull();
}
template <class T>
bool readOptional(const QJsonObject& o, const char* key, std::optional<T>& out) {
  out.reset();
  if (!present(o, key)) return true;
  T value{};
  if (!read(o, key, value)) return false;
  out = std::move(value);
  return true;
}

// False when any number inside is not finite (such a value cannot be written).
bool allFinite(const QJsonValue& v);

// A whole list as the UTF-8 text of a JSON array; none when a number is not finite.
template <class T>
std::optional<QByteArray> encodeList(const std::vector<T>& list) {
  QJsonArray a;
  for (const auto& r : list) a.append(r.toJson());
  if (!allFinite(a)) return std::nullopt;
  return QJsonDocument(a).toJson(QJsonDocument::Compact);
}

// A whole list; none when the text is no array or any element fails to read.
template <class T>
std::optional<std::vector<T>> decodeList(const QByteArray& bytes) {
  const QJsonDocument doc = QJsonDocument::fromJson(bytes);
  if (!doc.isArray()) return std::nullopt;
  const QJsonArray a = doc.array();
  std::vector<T> out;
  out.reserve(a.size());
  for (const auto& v : a) {
    if (!v.isObject()) return std::nullopt;
    auto r = T::fromJson(v.toObject());
    if (!r) return std::nullopt;
    out.push_back(std::move(*r));
  }
  return out;
}

}  // namespace bk::json
