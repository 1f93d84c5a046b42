#include "store/SetupValues.h"

#include <QStringList>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>
#include <unordered_set>

#include "store/AdventStore.h"

namespace bk {

const std::array<const char*, 115> kSetupKeys = {
    "treeSize", "stockingSize", "focusMinutes", "wrapMinutes", "treeRibbon", "treeRibbonColour",
    "morningMessage", "morningName", "morningClear", "morningLights", "treeStar", "treeStarColour",
    "treeStarTwinkle", "treeSnow", "snowOnWindows", "snowOnCountdown", "snowOnDock", "cursorTrail",
    "wreathSize", "wreathCount", "lightsOnTop", "lightsAboveWindows", "lightsOnDock", "lightsColours",
    "lightsMode", "lightsShape", "lightsBulbScale", "sleighSize", "sleighSpeed", "garlandSize",
    "garlandWindows", "garlandBerries", "garlandLights", "garlandEnds", "snowmanScale", "fireOnTop",
    "fireSize", "santaEvery", "santaSize", "santaSpeed", "santaInFront", "santaTrail", "photoSize",
    "photoYarn", "photoSway", "photoLights", "photoOnMenuBar", "houseLamp", "lampSnow", "lampTogether",
    "houseSize", "houseRoof", "houseDoor", "houseGumdrops", "houseCanes", "houseMints", "housePlaque",
    "houseName", "giftPileSize", "giftPileNames", "giftPileBoxes", "auroraColours", "auroraBrightness",
    "auroraReach", "auroraPace", "auroraStars", "auroraNightSky", "auroraFlares", "auroraPointer",
    "auroraOverWindows", "dockGarlandSize", "dockGarlandBows", "dockGarlandBowColour",
    "dockGarlandBerries", "dockGarlandLights", "dockGarlandEnds", "wrapStyle", "wrapWhen", "wrapApps",
    "wrapChosen", "frostWindows", "frostAmount", "frostFog", "frostMelts", "villagePlace", "villageSize",
    "villageLights", "snowmanMound", "snowmanSnow", "snowmanScarf", "snowmanHat", "snowmanSpot",
    "potColour", "potRibbon", "treeLightColours", "treeLightShine", "treeLightSpeed", "treeLightAmount",
    "mistletoeSize", "mistletoeAboveWindows", "mistletoeHearts", "mistletoeNotes", "countdownTarget",
    "countdownWords", "countdownSize", "wreathRobin", "wreathBowOff", "snowOnWreath", "wreathBow",
    "wreathTrims", "cursorStyle", "cursorSize", "snowAmount", "snowDepth", "blizzardTime",
};

namespace {

QString text(bool v) { return v ? QStringLiteral("1") : QStringLiteral("0"); }
QString text(int v) { return QString::number(v); }
QString text(const QString& v) { return v; }
QString text(const QStringList& v) { return v.join('\n'); }

// The shortest text that reads back as the same number, always with a decimal point.
QString text(double v) {
  char buffer[64];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
  std::string s(buffer, end);
  if (std::isfinite(v) && s.find_first_of(".eE") == std::string::npos) s += ".0";
  return QString::fromStdString(s);
}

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

template <class T>
concept HasSetupText = requires(const T& v) { text(v); };

}  // namespace

SetupValues AdventStore::setupValues() {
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
