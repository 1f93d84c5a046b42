#pragma once
#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/Defaults.h"
#include "platform/Log.h"
#include "store/Day.h"
#include "store/Json.h"
#include "store/PhotoItem.h"
#include "store/Records.h"
#include "store/SavedSetup.h"
#include "store/Snowman.h"

namespace bk {

// The kinds of value the store's properties hold.
using DaySet = std::set<Day::Id>;
using DayId = std::optional<Day::Id>;
using TrimSet = std::set<WreathTrim>;
using OptionalDate = std::optional<Date>;
using OptionalText = std::optional<QString>;
using OptionalId = std::optional<QUuid>;
using Ornaments = std::vector<PlacedOrnament>;
using SavedTrees = std::vector<SavedTree>;
using Stockings = std::vector<Stocking>;
using Gifts = std::vector<GiftItem>;
using WreathSlots = std::vector<WreathSlot>;
using Photos = std::vector<PhotoItem>;
using Setups = std::vector<SavedSetup>;

// Every decoration id (the hidden set while everything is hidden).
inline DaySet everyDay() {
  DaySet all;
  for (int d = Day::tree; d <= Day::morning; ++d) all.insert(Day::Id(d));
  return all;
}

// Reads stored values by the load rules; remembers record lists that did not decode
// and those cut to their limit, whose stored data is then kept aside.
struct Loader {
  const Defaults& d;
  std::vector<std::string> unreadable;
  std::vector<std::string> tooLong;
  std::vector<std::string> cleaned;  // loaded other than stored (and then saved as loaded)
};

// Notes (and logs) a list where renewRepeatedIds() gave a record a new id.
void logRenewed(Loader& l, const char* key);
// Gives each record whose id an earlier one already has a new id: an edit addressed to
// one must never reach the other. True when any changed.
template <class T>
bool renewRepeatedIds(std::vector<T>& list) {
  if constexpr (requires(T r) { r.id = QUuid(); }) {
    std::set<QUuid> seen;
    bool renewed = false;
    for (auto& r : list) {
      if (seen.insert(r.id).second) continue;
      r.id = QUuid::createUuid();
      seen.insert(r.id);
      renewed = true;
    }
    return renewed;
  } else {
    return false;
  }
}

// The most records a stored list may hold, as the store's edits allow; none: no limit.
std::optional<std::size_t> recordLimit(std::string_view key);
// The most characters a stored text may hold: what its page lets a user type; texts no
// page edits (names of applications, zones, day stamps): `longestText`.
int textLimit(std::string_view key);
// The longest focus or wrapping timer a page offers.
inline constexpr int longestTimerMinutes = 60;
// The ornaments of one tree, on the desktop or saved.
inline constexpr std::size_t ornamentLimit = 50;
// Keeps the first `limit` records; true when there were more.
template <class T>
bool cutToLimit(std::vector<T>& list, std::size_t limit) {
  if (list.size() <= limit) return false;
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(limit), list.end());
  return true;
}

// The load rules, one function each; the store's table names one per property.
namespace loads {
template <class T>
T fixed(Loader&, const char*, const T& def) {
  return def;
}
template <class T>
T special(Loader&, const char*, const T& def) {
  return def;
}  // read by a rule of its own

inline bool flag(Loader& l, const char* key, bool) { return l.d.boolean(key); }
inline bool flagOnIfAbsent(Loader& l, const char* key, bool) { return !l.d.has(key) || l.d.boolean(key); }
inline bool boolOrOn(Loader& l, const char* key, bool) {
  const auto* v = l.d.object(key);
  return v && v->is<bool>() ? *v->get<bool>() : true;
}
template <OptionEnum E>
E option(Loader& l, const char* key, E def) {
  const auto s = l.d.string(key);
  return s ? optionFrom<E>(std::string_view(*s)).value_or(def) : def;
}
// A stored text loads no longer than its page lets a user type (the longest text: any
// other); a longer one is damage, kept aside as a list cut short is.
QString text(Loader& l, const char* key, const QString& def);
// A stored number its setting cannot use (not finite, or outside the setting's range) is
// damage, not a choice: it loads as the default, with one log line.
double number(Loader& l, const char* key, double def);
double numberOrDefault(Loader& l, const char* key, double def);
// The log line for a stored value under `key` that loads as `def` instead.
void refuse(const Defaults& d, const char* key, double def);
OptionalDate dateOrNone(Loader& l, const char* key, const OptionalDate&);
// The end of a running timer: none also when it is further away than the longest timer the pages offer.
OptionalDate timerEnd(Loader& l, const char* key, const OptionalDate&);
DaySet idSet(Loader& l, const char* key, const DaySet&);
QStringList textList(Loader& l, const char* key, const QStringList&);
// Saved setups are read one by one: one that cannot be read never takes the others with it.
Setups setupList(Loader& l, const char* key, const Setups&);

// The record list under `key`, or none (absent, not data, or not decodable).
template <class T>
std::optional<std::vector<T>> recordList(const Defaults& d, const std::string& key) {
  const auto data = d.data(key);
  if (!data) return std::nullopt;
  return json::decodeList<T>(QByteArray::fromStdString(data->bytes));
}
// A longer stored list keeps its first records: drawn whole, it could stall every frame.
template <class T>
std::vector<T> records(Loader& l, const char* key, const std::vector<T>&) {
  if (auto list = recordList<T>(l.d, key)) {
    if (const auto limit = recordLimit(key); limit && cutToLimit(*list, *limit)) l.tooLong.emplace_back(key);
    if (renewRepeatedIds(*list)) logRenewed(l, key);
    return std::move(*list);
  }
  if (l.d.has(key)) l.unreadable.emplace_back(key);
  return {};
}
}  // namespace loads

// Writes one value under its key in the form of its kind.
inline void saveValue(Defaults& d, const char* key, bool v) { d.set(key, v); }
inline void saveValue(Defaults& d, const char* key, int v) { d.set(key, v); }
void saveValue(Defaults& d, const char* key, double v);
inline void saveValue(Defaults& d, const char* key, const QString& v) { d.set(key, v.toStdString()); }
template <OptionEnum E>
void saveValue(Defaults& d, const char* key, E v) {
  d.set(key, std::string(rawValue(v)));
}
void saveValue(Defaults& d, const char* key, const DaySet& v);
void saveValue(Defaults& d, const char* key, const TrimSet& v);
void saveValue(Defaults& d, const char* key, const QStringList& v);
void saveValue(Defaults& d, const char* key, const OptionalDate& v);
void saveValue(Defaults& d, const char* key, const OptionalId& v);
void saveValue(Defaults& d, const char* key, const Snowman& v);
void saveEncoded(Defaults& d, const char* key, const std::optional<QByteArray>& bytes);
// A list is saved no longer than it may load.
template <class T>
requires requires(const T& r) { r.toJson(); }
void saveValue(Defaults& d, const char* key, const std::vector<T>& v) {
  if (const auto limit = recordLimit(key); limit && v.size() > *limit) {
    saveEncoded(d, key, json::encodeList(std::vector<T>(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(*limit))));
    return;
  }
  saveEncoded(d, key, json::encodeList(v));
}

}  // namespace bk
