/*
 * Converts a setup to and from JSON and answers two questions about it: whether a decoration
 * counts as showing, and which symbol suits its name. Reading checks the required fields first,
 * then tidies both day lists, then copies the setting texts through storedText. A required field
 * that fails gives no setup at all, so the caller gets a whole record or none.
 */
#include "store/SavedSetup.h"

#include <QJsonArray>
#include <algorithm>

#include "store/Json.h"
#include "store/Text.h"

namespace bk {

bool SavedSetup::isOn(Day::Id day) const {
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
  // The groups are tried in order and match inside words, so "Birthday party" gets the sun through
  // "day" before "party" is looked at.
  for (const auto& g : groups)
    for (const char* w : g.words)
      if (lower.contains(QLatin1StringView(w))) return QString::fromLatin1(g.symbol);
  return QStringLiteral("snowflake");
}

QJsonObject SavedSetup::toJson() const {
  QJsonArray d, o;
  for (const Day::Id x : days) d.append(int(x));
  for (const Day::Id x : off) o.append(int(x));
  QJsonObject v;
  for (const auto& [k, text] : values) v[k] = text;
  return {{"id", json::uuidText(id)}, {"name", name}, {"days", d}, {"off", o}, {"values", v}};
}

std::optional<SavedSetup> SavedSetup::fromJson(const QJsonObject& o) {
  SavedSetup s;
  std::vector<int> days, off;
  if (!json::read(o, "id", s.id) || !json::read(o, "name", s.name) || !json::read(o, "days", days) ||
      !json::read(o, "off", off))
    return std::nullopt;
  // Decoration ids, each once and ascending, as a setup is taken.
  for (auto [numbers, ids] : {std::pair{&days, &s.days}, std::pair{&off, &s.off}}) {
    // A number that is no decoration id is dropped; it does not fail the record.
    for (const int n : *numbers)
      if (const auto day = Day::fromNumber(n)) ids->push_back(*day);
    std::sort(ids->begin(), ids->end());
    // unique only removes equal neighbours, hence the sort first: 5, 3, 5 becomes 3, 5.
    ids->erase(std::unique(ids->begin(), ids->end()), ids->end());
  }
  const auto v = o.value("values");
  if (!v.isObject()) return std::nullopt;
  const QJsonObject values = v.toObject();
  for (auto it = values.begin(); it != values.end(); ++it) {
    // One value that is not text rejects the whole setup.
    if (!it.value().isString()) return std::nullopt;
    s.values[it.key()] = storedText(it.value().toString(), longestText);
  }
  return s;
}

}  // namespace bk
