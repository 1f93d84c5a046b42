/*
 * Turns the decoration settings into a map of texts and back. setupValues walks the published
 * properties and writes those named in kSetupKeys through the text overloads. applySetupValues
 * first builds a writer for each property, then walks the table; a writer parses with the matching
 * read, asks allowed, and sets the property only if the value differs. The bulb scale has its own
 * path in both directions. The text and read overloads of a type must agree, or a setup would not
 * restore what it recorded.
 */
#include "store/SetupValues.h"

#include <QStringList>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "store/AdventStore.h"

namespace bk {

// Adding or removing a key means changing the count here and in the header. Too few entries would
// leave null pointers at the end, and the string views made from the table cannot be built from
// those.
const std::array<const char*, 115> kSetupKeys = {
    "treeSize",
    "stockingSize",
    "focusMinutes",
    "wrapMinutes",
    "treeRibbon",
    "treeRibbonColour",
    "morningMessage",
    "morningName",
    "morningClear",
    "morningLights",
    "treeStar",
    "treeStarColour",
    "treeStarTwinkle",
    "treeSnow",
    "snowOnWindows",
    "snowOnCountdown",
    "snowOnDock",
    "cursorTrail",
    "wreathSize",
    "wreathCount",
    "lightsOnTop",
    "lightsAboveWindows",
    "lightsOnDock",
    "lightsColours",
    "lightsMode",
    "lightsShape",
    "lightsBulbScale",
    "sleighSize",
    "sleighSpeed",
    "garlandSize",
    "garlandWindows",
    "garlandBerries",
    "garlandLights",
    "garlandEnds",
    "snowmanScale",
    "fireOnTop",
    "fireSize",
    "santaEvery",
    "santaSize",
    "santaSpeed",
    "santaInFront",
    "santaTrail",
    "photoSize",
    "photoYarn",
    "photoSway",
    "photoLights",
    "photoOnMenuBar",
    "houseLamp",
    "lampSnow",
    "lampTogether",
    "houseSize",
    "houseRoof",
    "houseDoor",
    "houseGumdrops",
    "houseCanes",
    "houseMints",
    "housePlaque",
    "houseName",
    "giftPileSize",
    "giftPileNames",
    "giftPileBoxes",
    "auroraColours",
    "auroraBrightness",
    "auroraReach",
    "auroraPace",
    "auroraStars",
    "auroraNightSky",
    "auroraFlares",
    "auroraPointer",
    "auroraOverWindows",
    "dockGarlandSize",
    "dockGarlandBows",
    "dockGarlandBowColour",
    "dockGarlandBerries",
    "dockGarlandLights",
    "dockGarlandEnds",
    "wrapStyle",
    "wrapWhen",
    "wrapApps",
    "wrapChosen",
    "frostWindows",
    "frostAmount",
    "frostFog",
    "frostMelts",
    "villagePlace",
    "villageSize",
    "villageLights",
    "snowmanMound",
    "snowmanSnow",
    "snowmanScarf",
    "snowmanHat",
    "snowmanSpot",
    "potColour",
    "potRibbon",
    "treeLightColours",
    "treeLightShine",
    "treeLightSpeed",
    "treeLightAmount",
    "mistletoeSize",
    "mistletoeAboveWindows",
    "mistletoeHearts",
    "mistletoeNotes",
    "countdownTarget",
    "countdownWords",
    "countdownSize",
    "wreathRobin",
    "wreathBowOff",
    "snowOnWreath",
    "wreathBow",
    "wreathTrims",
    "cursorStyle",
    "cursorSize",
    "snowAmount",
    "snowDepth",
    "blizzardTime",
};

namespace {

QString text(bool v) { return v ? QStringLiteral("1") : QStringLiteral("0"); }
QString text(int v) { return QString::number(v); }
QString text(const QString& v) { return v; }
// Newlines rather than commas, so an entry with a comma in it stays whole.
QString text(const QStringList& v) { return v.join('\n'); }

// The shortest text that reads back as the same number, always with a decimal point.
QString text(double v) {
  char buffer[64];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
  std::string s(buffer, end);
  // 3.0 is printed as "3" and becomes "3.0"; "0.35" and "1e+30" stay as they are.
  if (std::isfinite(v) && s.find_first_of(".eE") == std::string::npos) s += ".0";
  return QString::fromStdString(s);
}

// Sorted by name so that the text does not depend on the order in which the set is walked.
QString text(const TrimSet& trims) {
  QStringList names;
  for (const auto trim : trims) names << rawText(trim);
  std::sort(names.begin(), names.end());
  return names.join(',');
}

template <OptionEnum E>
QString text(E v) {
  return rawText(v);
}

// Selects at compile time the property types that a text overload accepts. Both walks over the
// properties pass over the others, so a setting of a new type needs a text and a read overload
// before a setup can carry it.
template <class T>
concept HasSetupText = requires(const T& v) {
  text(v);
};

// Reading back: each kind has one rule; none means the text leaves the setting untouched.
std::optional<bool> read(const QString& t, bool*) { return t == QLatin1String("1"); }

// from_chars accepts a minus but no plus, so a leading plus is stepped over first. The whole text
// must be used up: "+25" gives 25, while "25 " and "2.5" give none.
std::optional<long long> wholeNumber(const QString& t) {
  const std::string s = t.toStdString();
  const char* begin = s.data();
  const char* end = begin + s.size();
  if (begin != end && *begin == '+') ++begin;
  if (begin == end || *begin == ' ') return std::nullopt;
  long long v = 0;
  const auto [ptr, ec] = std::from_chars(begin, end, v);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return v;
}

// The unnamed pointer only selects the overload; callers pass a null pointer cast to the wanted
// type.
std::optional<int> read(const QString& t, int*) {
  const auto v = wholeNumber(t);
  // Checked before narrowing: 3000000000 fits a long long but not an int, and gives none instead
  // of a wrapped number.
  if (!v || *v < INT32_MIN || *v > INT32_MAX) return std::nullopt;
  return static_cast<int>(*v);
}

// Only finite numbers: a setup never hands the decorations an infinite or undefined size.
std::optional<double> read(const QString& t, double*) {
  const std::string s = t.toStdString();
  const char* begin = s.data();
  const char* end = begin + s.size();
  if (begin != end && *begin == '+') ++begin;
  double v = 0;
  const auto [ptr, ec] = std::from_chars(begin, end, v);
  // from_chars reads "inf" and "nan" as numbers, so the isfinite test is what turns them away.
  // "1e999" already fails as out of range, and "0.5x" because text is left over.
  if (begin == end || ec != std::errc() || ptr != end || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<QString> read(const QString& t, QString*) { return t; }

std::optional<QStringList> read(const QString& t, QStringList*) {
  // Splitting an empty text would give a list with one empty entry, not an empty list.
  if (t.isEmpty()) return QStringList();
  return t.split('\n');
}

// Unknown names are skipped and the result is a set in every case, so a text without a known name
// clears the trims.
std::optional<TrimSet> read(const QString& t, TrimSet*) {
  TrimSet trims;
  for (const QString& piece : t.split(',', Qt::SkipEmptyParts))
    if (const auto trim = optionFrom<WreathTrim>(QStringView(piece))) trims.insert(*trim);
  return trims;
}

template <OptionEnum E>
std::optional<E> read(const QString& t, E*) {
  return optionFrom<E>(QStringView(t));
}

// The values the pages can give, beyond the rule of the kind; anything else is kept out.
bool allowed(std::string_view key, const auto& v) {
  using T = std::decay_t<decltype(v)>;
  // The type decides at compile time which keys are compared. A wrapMinutes of 25 passes and 30 is
  // refused; keys not named here pass with whatever value read gave.
  if constexpr (std::is_same_v<T, int>) {
    if (key == "wrapMinutes") return v == 15 || v == 25 || v == 45 || v == 60;
    if (key == "wreathCount") return v >= 1 && v <= 4;
    if (key == "focusMinutes") return v >= 0 && v <= 60;
  }
  if constexpr (std::is_same_v<T, double>) {
    if (key == "snowmanScale") return v >= 0.25 && v <= 0.62;
    if (key == "snowmanSnow") return v >= 0.35 && v <= 1.0;
  }
  return true;
}

// The bulb scale: clamped, or from the legacy size when the scale is missing or no number.
std::optional<double> bulbScale(const SetupValues& values) {
  // A readable scale wins over the legacy size and is clamped to 0.7 to 1.25, so "2" loads as
  // 1.25. With neither usable the result is none and the present scale stays.
  if (auto it = values.find(QStringLiteral("lightsBulbScale")); it != values.end())
    if (const auto v = read(it->second, static_cast<double*>(nullptr))) return std::min(std::max(*v, 0.7), 1.25);
  if (auto it = values.find(QStringLiteral("lightsSize")); it != values.end())
    if (const auto size = optionFrom<BulbSize>(QStringView(it->second))) return scale(*size);
  return std::nullopt;
}

}  // namespace

// A key missing from the map, a text that cannot be read and a value that is not allowed each
// leave their setting as it is, so an incomplete map applies in part.
void AdventStore::applySetupValues(const SetupValues& values) {
  // One writer per key, so the map is walked in table order: the Dock observers depend on it.
  std::unordered_map<std::string_view, std::function<void(const QString&)>> writers;
  forEachPublished([&](auto& property) {
    using T = std::decay_t<decltype(property())>;
    if constexpr (HasSetupText<T>) {
      const std::string_view key = property.key();
      // The value type is known only inside this generic lambda, so each writer closes over it and
      // offers a plain text signature that the loop below can call by key. It holds the property
      // by reference and lasts only for this call.
      writers[key] = [&property, key](const QString& text) {
        auto value = read(text, static_cast<T*>(nullptr));
        if (!value || !allowed(key, *value)) return;
        // Replaced before the comparison, so a village already on the desktop is not set again.
        if constexpr (std::is_same_v<T, VillagePlace>)
          if (*value == VillagePlace::window) value = VillagePlace::desktop;
        if (!(*value == property())) property.set(std::move(*value));
      };
    }
  });
  for (const char* key : kSetupKeys) {
    if (std::string_view(key) == "lightsBulbScale") {
      // Handled before the map lookup because the legacy size may supply a scale even when this
      // key is missing. The tolerance spares a scale that differs only by rounding: 0.8504 is kept
      // as "0.85", and applying that changes nothing.
      if (const auto v = bulbScale(values); v && std::abs(*v - lightsBulbScale()) > 0.001) lightsBulbScale.set(*v);
      continue;
    }
    const auto it = values.find(QString::fromLatin1(key));
    const auto writer = writers.find(key);
    if (it != values.end() && writer != writers.end()) writer->second(it->second);
  }
}

SetupValues AdventStore::setupValues() {
  // Built once, on the first call, so that each property costs one hash lookup and not a walk
  // through the table.
  static const std::unordered_set<std::string_view> keys(kSetupKeys.begin(), kSetupKeys.end());
  SetupValues map;
  forEachPublished([&](auto& property) {
    using T = std::decay_t<decltype(property())>;
    if constexpr (HasSetupText<T>) {
      if (keys.count(property.key())) map[QString::fromLatin1(property.key())] = text(property());
    }
  });
  // The bulb scale is set by a slider; two decimals are all a setup keeps of it.
  map[QStringLiteral("lightsBulbScale")] = QString::asprintf("%.2f", lightsBulbScale());
  return map;
}

}  // namespace bk
