/*
 * Moves values between the settings file and the store's types, checking them in both directions.
 * The loads functions fall back to a default or an empty value when a key is missing or cannot be
 * used; text, textList and idSet also note the key in the loader when they had to shorten or drop
 * something. The saveValue overloads hold back numbers that are not finite and ids that are no
 * decoration. recordLimit and textLimit supply the sizes, and textList and the list overload of
 * saveValue share the former.
 */
#include "store/StoreIO.h"

#include <cmath>
#include <map>

#include "platform/Clock.h"
#include "store/Text.h"

namespace bk {

// None means the list has no limit. The 4 for setups must stay equal to kMostSetups, which the
// setup code uses for loading and saving.
std::optional<std::size_t> recordLimit(std::string_view key) {
  // The card shows photos of the garland (a photo may be named twice); the wrapped
  // applications are a choice among those on screen.
  static const std::map<std::string_view, std::size_t> limits{
      {"ornaments", ornamentLimit}, {"savedTrees", 5}, {"photos", 8},        {"stockings", 10},  {"setups", 4},
      {"extraWreaths", 3},          {"gifts", 100},    {"cardPhotoIDs", 16}, {"wrapChosen", 256}};
  const auto it = limits.find(key);
  return it == limits.end() ? std::nullopt : std::optional(it->second);
}

int textLimit(std::string_view key) {
  // As the settings, house, and Christmas morning pages cut them.
  static const std::map<std::string_view, int> limits{{"yourName", 24},     {"lastName", 18},
                                                      {"houseName", 10},    {"morningMessage", 28},
                                                      {"morningNote", 110}, {"morningName", 24}};
  const auto it = limits.find(key);
  // A key without its own limit falls back to the common longest text.
  return it == limits.end() ? longestText : it->second;
}

namespace {
struct Range {
  double low, high;
};
// What each number setting can use. Places on the desktop are X11 coordinates, which are
// 16-bit; the snowman's measures are those its page offers.
Range rangeOf(std::string_view key) {
  static const Range place{-32768, 32767};
  static const std::map<std::string_view, Range> ranges{{"snowmanScale", {0.25, 0.62}}, {"snowmanSnow", {0.35, 1.0}}};
  const auto it = ranges.find(key);
  // Keys not in the table are treated as desktop places.
  return it == ranges.end() ? place : it->second;
}

double usable(const Defaults& d, const char* key, std::optional<double> value, double def) {
  const Range range = rangeOf(key);
  // A number out of range is replaced by the default, not clamped: a snowmanScale of 0.7 does not
  // become 0.62. NaN fails both comparisons and is refused as well.
  if (value && *value >= range.low && *value <= range.high) return *value;
  loads::refuse(d, key, def);
  return def;
}
}  // namespace

void loads::refuse(const Defaults& d, const char* key, double def) {
  const DefaultsValue* value = d.object(key);
  // Cut to 80 characters so that a long damaged value does not flood the log.
  const std::string text = value ? Defaults::encoded(*value).left(80).toStdString() : "nothing";
  log(std::string("the stored ") + key + " " + text + " is no number it can use; it loads as " +
      QString::number(def).toStdString());
}

void logRenewed(Loader& l, const char* key) {
  log(std::string("the stored ") + key + " held records with the same id; each repeat has a new id");
  l.cleaned.emplace_back(key);
}

double loads::number(Loader& l, const char* key, double def) {
  // A missing key is normal and returns quietly; past this point a value that gives no finite
  // number is logged by usable.
  if (!l.d.has(key)) return def;
  return usable(l.d, key, l.d.finiteNumber(key), def);
}

// Differs from number in that a value of another type, such as text, gives the default without a
// log line. Numbers of either stored type still go through the range check.
double loads::numberOrDefault(Loader& l, const char* key, double def) {
  const auto* v = l.d.object(key);
  if (!v) return def;
  if (const auto* d = v->get<double>()) return usable(l.d, key, *d, def);
  if (const auto* i = v->get<std::int64_t>()) return usable(l.d, key, static_cast<double>(*i), def);
  return def;
}

// A date outside the years a calendar can show (1 to 9999) is a damaged file, not a moment: it loads as none,
// so no page ever turns it into a count of minutes.
OptionalDate loads::dateOrNone(Loader& l, const char* key, const OptionalDate&) {
  const auto d = l.d.date(key);
  // Written as a negated range because NaN fails every comparison, so it too ends up as none.
  if (!d || !(d->seconds >= -62135596800.0 && d->seconds <= 253402300799.0)) return std::nullopt;
  return d;
}

OptionalDate loads::timerEnd(Loader& l, const char* key, const OptionalDate& def) {
  const auto end = dateOrNone(l, key, def);
  // Only the far side is limited. An end already past is returned as it is, so the caller can
  // still tell a timer that ran out from one that was not set.
  if (!end || end->seconds <= Clock::now().seconds + longestTimerMinutes * 60.0) return end;
  log(std::string("the stored ") + key + " is further away than any timer runs; it loads as none");
  return std::nullopt;
}

// Only decoration ids, each once: anything else in the list is dropped.
DaySet loads::idSet(Loader& l, const char* key, const DaySet&) {
  const auto ids = l.d.integerArray(key);
  if (!ids) return {};
  DaySet set;
  for (auto id : *ids) {
    if (id < INT32_MIN || id > INT32_MAX) return {};
    if (const auto day = Day::fromNumber(id)) set.insert(*day);
  }
  // The set drops repeats by itself, so the difference in size counts them together with the
  // unknown ids: five stored entries that leave three in the set log two.
  if (set.size() != ids->size()) {
    log(std::string("the stored ") + key + " held " + std::to_string(ids->size() - set.size()) +
        " entries that are no decoration id or repeat one; they are dropped");
    l.cleaned.emplace_back(key);
  }
  return set;
}

QString loads::text(Loader& l, const char* key, const QString& def) {
  const auto s = l.d.string(key);
  if (!s) return def;
  const QString whole = QString::fromStdString(*s);
  const QString cut = storedText(whole, textLimit(key));
  // Noted so that the loader knows the text in use is shorter than the stored one.
  if (cut.size() < whole.size()) l.tooLong.emplace_back(key);
  return cut;
}

QStringList loads::textList(Loader& l, const char* key, const QStringList&) {
  auto list = l.d.stringArray(key);
  if (!list) return {};
  bool cut = false;
  // The list is cut in place, so the loop below only sees the entries that are kept. Too many
  // entries and an entry too long share one flag, and the key is noted once.
  if (const auto limit = recordLimit(key); limit && cutToLimit(*list, *limit)) cut = true;
  QStringList out;
  for (const auto& s : *list) {
    const QString whole = QString::fromStdString(s);
    out.push_back(storedText(whole, longestText));
    cut |= out.back().size() < whole.size();
  }
  if (cut) l.tooLong.emplace_back(key);
  return out;
}

void saveValue(Defaults& d, const char* key, double v) {
  // A number the settings file cannot hold would make the whole file unreadable.
  if (!std::isfinite(v)) {
    log(std::string("did not save ") + key + ": the number is not finite");
    // Returning before the set leaves the earlier stored number in place.
    return;
  }
  d.set(key, v);
}

// Ids that are no decoration are left out here, so idSet does not find them at the next load.
void saveValue(Defaults& d, const char* key, const DaySet& v) {
  DefaultsArray a;
  a.reserve(v.size());
  for (const Day::Id id : v)
    if (Day::fromNumber(id)) a.emplace_back(int(id));
  d.set(key, std::move(a));
}

void saveValue(Defaults& d, const char* key, const TrimSet& v) {
  DefaultsArray a;
  for (auto t : v) a.emplace_back(std::string(rawValue(t)));
  d.set(key, std::move(a));
}

void saveValue(Defaults& d, const char* key, const QStringList& v) {
  DefaultsArray a;
  const auto n = static_cast<std::size_t>(v.size());
  a.reserve(n);
  // first must not be asked for more than the list holds, hence the smaller of size and limit. A
  // wrapChosen list of 300 is written as its first 256 entries; a key without a limit is written
  // whole.
  for (const auto& s : v.first(static_cast<qsizetype>(std::min(n, recordLimit(key).value_or(n)))))
    a.emplace_back(s.toStdString());
  d.set(key, std::move(a));
}

// None is stored as a missing key, which dateOrNone reads back as none.
void saveValue(Defaults& d, const char* key, const OptionalDate& v) {
  if (v)
    d.set(key, *v);
  else
    d.remove(key);
}

void saveValue(Defaults& d, const char* key, const OptionalId& v) {
  if (v)
    d.set(key, json::uuidText(*v).toStdString());
  else
    d.remove(key);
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
