/*
 * Reads typed values out of JSON objects without converting between kinds, and turns ids into text
 * and back. The readers for single values write to their output after the checks have passed, so a
 * value the caller put there survives a failure. The list readers clear theirs first and give up
 * at the first bad element, which can leave a partly filled list behind a false result.
 */
#include "store/Json.h"

#include <cmath>

#include "store/Text.h"

namespace bk::json {
namespace {
QJsonValue field(const QJsonObject& o, const char* key) { return o.value(QLatin1StringView(key)); }

bool isHex(QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }
}  // namespace

QString uuidText(const QUuid& id) { return id.toString(QUuid::WithoutBraces).toUpper(); }

std::optional<QUuid> parseUuid(QStringView text) {
  if (text.size() != 36) return std::nullopt;
  // Checks the shape before Qt parses the text: hex digits in groups of 8, 4, 4, 4 and 12, with
  // dashes at exactly these four places.
  for (qsizetype i = 0; i < 36; ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? text[i] != u'-' : !isHex(text[i])) return std::nullopt;
  }
  return QUuid::fromString(text);
}

bool read(const QJsonObject& o, const char* key, QString& out) {
  const auto v = field(o, key);
  if (!v.isString()) return false;
  out = storedText(v.toString(), longestText);  // never a text that stalls its page
  return true;
}

bool read(const QJsonObject& o, const char* key, double& out) {
  const auto v = field(o, key);
  if (!v.isDouble()) return false;
  out = v.toDouble();
  return true;
}

bool read(const QJsonObject& o, const char* key, int& out) {
  const auto v = field(o, key);
  if (!v.isDouble()) return false;
  const double d = v.toDouble();
  // 3.0 passes and 3.5 does not. The range is tested before the cast because casting a double that
  // does not fit an int is undefined; NaN fails the first comparison, being unequal to itself.
  if (d != std::floor(d) || d < -2147483648.0 || d > 2147483647.0) return false;
  out = static_cast<int>(d);
  return true;
}

bool read(const QJsonObject& o, const char* key, bool& out) {
  const auto v = field(o, key);
  if (!v.isBool()) return false;
  out = v.toBool();
  return true;
}

bool read(const QJsonObject& o, const char* key, QUuid& out) {
  QString text;
  if (!read(o, key, text)) return false;
  const auto id = parseUuid(text);
  if (!id) return false;
  out = *id;
  return true;
}

bool read(const QJsonObject& o, const char* key, std::vector<int>& out) {
  const auto v = field(o, key);
  if (!v.isArray()) return false;
  out.clear();
  for (const auto& e : v.toArray()) {
    const double d = e.toDouble(0.5);
    if (!e.isDouble() || d != std::floor(d) || std::fabs(d) > 2147483647.0) return false;
    out.push_back(static_cast<int>(d));
  }
  return true;
}

bool read(const QJsonObject& o, const char* key, QStringList& out) {
  const auto v = field(o, key);
  if (!v.isArray()) return false;
  out.clear();
  for (const auto& e : v.toArray()) {
    if (!e.isString()) return false;
    out.push_back(storedText(e.toString(), longestText));
  }
  return true;
}

// Walks nested arrays and objects and stops at the first bad number; text, booleans, null and
// empty containers pass.
bool allFinite(const QJsonValue& v) {
  if (v.isDouble()) return std::isfinite(v.toDouble());
  if (v.isArray()) {
    for (const auto& e : v.toArray())
      if (!allFinite(e)) return false;
  } else if (v.isObject()) {
    for (const auto& e : v.toObject())
      if (!allFinite(e)) return false;
  }
  return true;
}

}  // namespace bk::json
