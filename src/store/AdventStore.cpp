#include "store/AdventStore.h"

#include <QRegularExpression>
#include <set>

#include "platform/Clock.h"
#include "platform/Log.h"
#include "store/Dates.h"

namespace bk {
namespace {

// A table default as a value of its property's type (`{}` included).
template <class T>
T typed(T value) {
  return value;
}

// Stored data as it is kept in a file: a list's own JSON, any other value as the settings file holds it.
QByteArray bytesOf(const DefaultsValue& value) {
  if (const Data* data = value.get<Data>()) return QByteArray::fromStdString(data->bytes);
  return Defaults::encoded(value);
}

bool holdsAll(const DaySet& set) {
  for (int d = Day::tree; d <= Day::morning; ++d)
    if (!set.count(Day::Id(d))) return false;
  return true;
}
}  // namespace

AdventStore::AdventStore(Defaults& defaults) : defaults_(defaults) {
  Loader loader{defaults, {}};
#define BK_SETTING(T, name, def, load, observer) name.value_ = loads::load(loader, #name, typed<T>(def));
#define BK_STATE(T, name, start) name.value_ = typed<T>(start);
#define BK_PLAIN(T, name, def, load) name.value_ = loads::load(loader, #name, typed<T>(def));
#include "store/StoreProperties.def"
#undef BK_SETTING
#undef BK_STATE
#undef BK_PLAIN
  evening.value_ = isAfterDark(Clock::now());
  newVersionURL = Updates::downloadURL();
  loadSpecial(loader);
  keepAside(loader);
  defaults_.keepOnly(isKnownKey);
}

bool AdventStore::isKnownKey(const std::string& key) {
  static const std::set<std::string> keys = [] {
    std::set<std::string> k{
#define BK_SETTING(T, name, def, load, observer) #name,
#define BK_STATE(T, name, start)
#define BK_PLAIN(T, name, def, load) #name,
#include "store/StoreProperties.def"
#undef BK_SETTING
#undef BK_STATE
#undef BK_PLAIN
        // Read or written by loading besides the properties.
        "hiddenBeforeHideAll", "startedOn", "startZone", "lightsSize", "favouriteTree",
        // Kept by the popover and by decorations.
        "clickedOpenDoor", "closedUpdateNote", "namesAsked", "countdownPageDay", "garlandMidX", "garlandTop",
        "santaPresentRuns"};
    // Where a dragged piece was put down.
    for (const std::string piece : {"fire", "house", "snowman", "tree", "village"}) {
      k.insert(piece + "OriginX");
      k.insert(piece + "OriginY");
    }
    return k;
  }();
  // Stored data an earlier start could not move out to a file of its own (keepAside).
  static const QRegularExpression keptAside(R"(\.(tooLong|unreadable)(-[0-9]+)?$)");
  return keys.count(key) > 0 || keptAside.match(QString::fromStdString(key)).hasMatch();
}

void AdventStore::loadSpecial(Loader& loader) {
  const Defaults& d = defaults_;

  // Hide-all, with the repairs that keep it consistent with the hidden set.
  const DaySet storedOpened = opened.value_;  // loaded by its table rule
  const DaySet storedHidden = loads::idSet(loader, "hidden", {});
  const bool storedFlag = d.boolean("hideEverything");
  hidden.value_ = storedHidden;
  hideEverything.value_ = storedFlag && !storedOpened.empty();
  if (storedFlag && !storedOpened.empty() && !holdsAll(storedHidden)) {
    if (!d.array("hiddenBeforeHideAll")) saveValue(defaults_, "hiddenBeforeHideAll", storedHidden);
    hidden.value_ = everyDay();
    saveValue(defaults_, "hidden", hidden.value_);
  } else if (!storedFlag && !storedOpened.empty() &&
             std::includes(storedHidden.begin(), storedHidden.end(), storedOpened.begin(), storedOpened.end())) {
    defaults_.remove("hiddenBeforeHideAll");
    hidden.value_ = everyDay();
    hideEverything.value_ = true;
    saveValue(defaults_, "hidden", hidden.value_);
    defaults_.set("hideEverything", true);
  }

  if (const auto text = d.string("setupInUse")) setupInUse.value_ = json::parseUuid(QString::fromStdString(*text));

  // The calendar's first day, stamped at the first launch.
  startedOn.value_ = QString::fromStdString(d.string("startedOn").value_or(""));
  if (startedOn.value_.isEmpty()) {
    startedOn.value_ = dayStamp(Clock::now());
    defaults_.set("startedOn", startedOn.value_.toStdString());
  }
  // A zone the system does not list counts as absent, like any unreadable value.
  startZone.value_ = loads::text(loader, "startZone", {});
  if (!isKnownZone(startZone.value_)) startZone.value_.clear();

  // A timer longer than a day is no timer a page sets: damage, which loads as the default.
  focusMinutes.value_ = 25;
  if (const std::int64_t minutes = d.integer("focusMinutes"); d.has("focusMinutes") && minutes <= 24 * 60)
    focusMinutes.value_ = static_cast<int>(std::max<std::int64_t>(minutes, 0));
  else if (d.has("focusMinutes"))
    loads::refuse(d, "focusMinutes", 25);
  const std::int64_t wrap = d.integer(d.has("wrapMinutes") ? "wrapMinutes" : "focusMinutes");
  wrapMinutes.value_ = (wrap == 15 || wrap == 25 || wrap == 45 || wrap == 60) ? static_cast<int>(wrap) : 25;

  if (d.has("lightsBulbScale")) {
    const auto stored = d.finiteNumber("lightsBulbScale");
    if (!stored) loads::refuse(d, "lightsBulbScale", 1.0);
    lightsBulbScale.value_ = stored ? std::min(std::max(*stored, 0.7), 1.25) : 1.0;
  } else {
    lightsBulbScale.value_ = scale(loads::option(loader, "lightsSize", BulbSize::medium));
  }

  wreathCount.value_ = static_cast<int>(std::clamp<std::int64_t>(d.integer("wreathCount"), 1, 4));
  if (const auto names = d.stringArray("wreathTrims")) {
    wreathTrims.value_.clear();
    for (const auto& n : *names)
      if (const auto t = optionFrom<WreathTrim>(std::string_view(n))) wreathTrims.value_.insert(*t);
  }

  villagePlace.value_ = loads::option(loader, "villagePlace", VillagePlace::desktop);
  if (villagePlace.value_ == VillagePlace::window) villagePlace.value_ = VillagePlace::desktop;

  std::optional<Snowman> stored;
  if (const auto data = d.data("snowman")) stored = Snowman::decoded(QByteArray::fromStdString(data->bytes));
  if (!stored && d.has("snowman")) loader.unreadable.emplace_back("snowman");
  snowman.value_ = stored && stored->isFinished() ? std::move(*stored) : Snowman::built();

  if (auto trees = loads::recordList<SavedTree>(d, "savedTrees")) {
    bool cut = cutToLimit(*trees, *recordLimit("savedTrees"));
    bool renewed = renewRepeatedIds(*trees);
    for (auto& tree : *trees) {
      cut |= cutToLimit(tree.ornaments, ornamentLimit);
      renewed |= renewRepeatedIds(tree.ornaments);
    }
    if (cut) loader.tooLong.emplace_back("savedTrees");
    if (renewed) logRenewed(loader, "savedTrees");
    savedTrees.value_ = std::move(*trees);
  } else {
    if (d.has("savedTrees")) loader.unreadable.emplace_back("savedTrees");
    auto legacy = loads::recordList<PlacedOrnament>(d, "favouriteTree");
    if (legacy && !legacy->empty()) {
      cutToLimit(*legacy, ornamentLimit);
      savedTrees.value_ = {SavedTree{QUuid::createUuid(), QStringLiteral("My tree"), std::move(*legacy)}};
    }
  }
}

// A stored list that does not decode loads as empty, and a list or text longer than its limit
// loads cut short; either way its data is first kept in a file of its own beside the
// settings file, and the list as loaded is then saved, so the settings file stays as small
// as the lists it holds. Only when no such file can be written is the data kept under
// another key (and moved out to a file at a later start).
void AdventStore::keepAside(const Loader& loader) {
  static const QRegularExpression keptKey(R"(\.(tooLong|unreadable)(-[0-9]+)?$)");
  std::vector<std::string> keptKeys;
  for (const auto& [key, value] : defaults_.all())
    if (keptKey.match(QString::fromStdString(key)).hasMatch()) keptKeys.push_back(key);
  for (const auto& key : keptKeys)
    if (defaults_.keepBeside(key, bytesOf(*defaults_.object(key)))) defaults_.remove(key);

  const auto saveAsLoaded = [this](const std::string& key) {
    forEachPublished([&](auto& p) {
      if (p.isSaved() && key == p.key()) save(p.key(), p());
    });
  };
  const auto keep = [&](const std::string& key, const std::string& suffix, const std::string& what) {
    const DefaultsValue* value = defaults_.object(key);
    if (!value) return;
    if (const auto file = defaults_.keepBeside(key + suffix, bytesOf(*value))) {
      log("the stored " + key + " " + what + "; the data is kept in " + file->toStdString());
      saveAsLoaded(key);
      return;
    }
    std::string aside = key + suffix;
    for (int n = 2; defaults_.has(aside); ++n) {
      if (*defaults_.object(aside) == *value) return;  // kept at an earlier start
      aside = key + suffix + "-" + std::to_string(n);
    }
    defaults_.set(aside, *value);
    log("the stored " + key + " " + what + "; the data is kept under \"" + aside + "\"");
    if (suffix == ".tooLong") saveAsLoaded(key);  // or the file would carry both
  };
  for (const auto& key : loader.unreadable) keep(key, ".unreadable", "could not be read and start empty");
  for (const auto& key : loader.tooLong) keep(key, ".tooLong", "held more than it may hold and loads cut short");
  // After the keeping aside, which keeps the stored data as it was.
  for (const auto& key : loader.cleaned) saveAsLoaded(key);
}

Photos AdventStore::cardPhotos() const {
  const Photos& all = photos();
  if (!cardPhotosPicked()) return Photos(all.begin(), all.begin() + std::min<size_t>(4, all.size()));
  Photos out;
  for (const auto& text : cardPhotoIDs()) {
    for (const auto& p : all) {
      if (json::uuidText(p.id) == text) {
        out.push_back(p);
        break;
      }
    }
  }
  return out;
}

bool AdventStore::isAfterDark(Date date) {
  const int hour = toDateTime(date, Clock::zone()).time().hour();
  return hour < 8 || hour >= 16;
}

QString AdventStore::dayStamp(Date date) {
  const QDate day = toDateTime(date, Clock::zone()).date();
  return QStringLiteral("%1-%2-%3").arg(day.year()).arg(day.month()).arg(day.day());
}

void AdventStore::wreathCountChanged(const int&) {
  if (editingWreath() >= wreathCount()) editingWreath.set(wreathCount() - 1);
}

void AdventStore::dailyShuffleChanged(const bool&) {
  // The first daily rehang then comes on the next calendar day.
  if (dailyShuffle()) lastShuffleDay.set(dayStamp(Clock::now()));
}

}  // namespace bk
