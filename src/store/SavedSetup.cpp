#include "store/SavedSetup.h"

#include <QJsonArray>
#include <algorithm>

#include "store/Json.h"
#include "store/Text.h"

namespace bk {

bool SavedSetup::isOn(int day) const {
  return std::find(days.begin(), days.end(), day) != days.end() && std::find(off.begin(), off.end(), day) == off.end();
}

QString SavedSetup::symbol() const {
  struct Group {
    std::initializer_list<const char*> words;
    const char* symbol;
  };
  static const Group groups[] = {{{"night", "evening", "dark", "late"}, "moon.stars"},
                                 {{"morning", "day", "sun", "bright"}, "sun.max"},
                                 {{"focus", "work", "quiet", "calm"}, "flame"},
                                 {{"party", "full", "everything", "festive"}, "sparkles"}};
  const QString lower = name.toLower();
  for (const auto& g : groups)
    for (const char* w : g.words)
      if (lower.contains(QLatin1StringView(w))) return QString::fromLatin1(g.symbol);
  return QStringLiteral("snowflake");
}

QJsonObject SavedSetup::toJson() const {
  QJsonArray d, o;
  for (int x : days) d.append(x);
  for (int x : off) o.append(x);
  QJsonObject v;
  for (const auto& [k, text] : values) v[k] = text;
  return {{"id", json::uuidText(id)}, {"name", name}, {"days", d}, {"off", o}, {"values", v}};
}

std::optional<SavedSetup> SavedSetup::fromJson(const QJsonObject& o) {
  SavedSetup s;
  if (!json::read(o, "id", s.id) || !json::read(o, "name", s.name) || !json::read(o, "days", s.days) ||
      !json::read(o, "off", s.off))
    return std::nullopt;
  // Decoration ids, each once and ascending, as a setup is taken.
  for (auto* ids : {&s.days, &s.off}) {
    std::erase_if(*ids, [](int id) { return id < 1 || id > 25; });
    std::sort(ids->begin(), ids->end());
    ids->erase(std::unique(ids->begin(), ids->end()), ids->end());
  }
  const auto v = o.value("values");
  if (!v.isObject()) return std::nullopt;
  const QJsonObject values = v.toObject();
  for (auto it = values.begin(); it != values.end(); ++it) {
    if (!it.value().isString()) return std::nullopt;
    s.values[it.key()] = storedText(it.value().toString(), longestText);
  }
  return s;
}

}  // namespace bk
