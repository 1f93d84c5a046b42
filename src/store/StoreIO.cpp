#include "store/StoreIO.h"

#include <cmath>
#include <map>

namespace bk {

std::optional<std::size_t> recordLimit(std::string_view key) {
  static const std::map<std::string_view, std::size_t> limits{
      {"ornaments", ornamentLimit}, {"savedTrees", 5}, {"photos", 8},
      {"stockings", 10},            {"setups", 4},     {"extraWreaths", 3}, {"gifts", 100}};
  const auto it = limits.find(key);
  return it == limits.end() ? std::nullopt : std::optional(it->second);
}

double loads::numberOrDefault(Loader& l, const char* key, double def) {
  const auto* v = l.d.object(key);
  if (!v) return def;
  if (const auto* d = v->get<double>()) return *d;
  if (const auto* i = v->get<std::int64_t>()) return static_cast<double>(*i);
  return def;
}

// A date outside the years a calendar can show (1 to 9999) is a damaged file, not a moment: it loads as none,
// so no page ever turns it into a count of minutes.
OptionalDate loads::dateOrNone(Loader& l, const char* key, const OptionalDate&) {
  const auto d = l.d.date(key);
  if (!d || !(d->seconds >= -62135596800.0 && d->seconds <= 253402300799.0)) return std::nullopt;
  return d;
}

DaySet loads::idSet(Loader& l, const char* key, const DaySet&) {
  const auto ids = l.d.integerArray(key);
  if (!ids) return {};
  DaySet set;
  for (auto id : *ids) {
    if (id < INT32_MIN || id > INT32_MAX) return {};
    set.insert(static_cast<int>(id));
  }
  return set;
}

QStringList loads::textList(Loader& l, const char* key, const QStringList&) {
  QStringList out;
  if (const auto list = l.d.stringArray(key))
    for (const auto& s : *list) out.push_back(QString::fromStdString(s));
  return out;
}

void saveValue(Defaults& d, const char* key, double v) {
  // A number the settings file cannot hold would make the whole file unreadable.
  if (!std::isfinite(v)) {
    log(std::string("did not save ") + key + ": the number is not finite");
    return;
  }
  d.set(key, v);
}

void saveValue(Defaults& d, const char* key, const DaySet& v) {
  DefaultsArray a;
  a.reserve(v.size());
  for (int id : v) a.emplace_back(id);
  d.set(key, std::move(a));
}

void saveValue(Defaults& d, const char* key, const TrimSet& v) {
  DefaultsArray a;
  for (auto t : v) a.emplace_back(std::string(rawValue(t)));
  d.set(key, std::move(a));
}

void saveValue(Defaults& d, const char* key, const QStringList& v) {
  DefaultsArray a;
  a.reserve(v.size());
  for (const auto& s : v) a.emplace_back(s.toStdString());
  d.set(key, std::move(a));
}

void saveValue(Defaults& d, const char* key, const OptionalDate& v) {
  if (v) d.set(key, *v);
  else d.remove(key);
}

void saveValue(Defaults& d, const char* key, const OptionalId& v) {
  if (v) d.set(key, json::uuidText(*v).toStdString());
  else d.remove(key);
}

void saveValue(Defaults& d, const char* key, const Snowman& v) { saveEncoded(d, key, v.encoded()); }

void saveEncoded(Defaults& d, const char* key, const std::optional<QByteArray>& bytes) {
  if (!bytes) {
    log(std::string("did not save ") + key + ": a number in it is not finite; the last saved value stays");
    return;
  }
  d.set(key, Data{bytes->toStdString()});
}

}  // namespace bk
