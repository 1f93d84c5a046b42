/*
 * Loads the list of setups and carries out the store's operations on it: taking, applying,
 * refreshing, deleting and comparing. setupOfNow makes the snapshot for both saveSetup and
 * updateSetup, while useSetup goes the other way and writes a snapshot into the hidden set and the
 * settings. setupInUse holds the id of the setup last saved, applied or updated, and deleteSetup
 * clears it when that one goes.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>
#include <algorithm>

#include "store/AdventStore.h"

namespace bk {

namespace {
constexpr std::size_t kMostSetups = 4;
}

Setups loads::setupList(Loader& l, const char* key, const Setups&) {
  const auto data = l.d.data(key);
  if (!data) {
    // A missing key is simply an empty list; a key that is there but gives no data is reported.
    if (l.d.has(key)) l.unreadable.emplace_back(key);
    return {};
  }
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(data->bytes));
  Setups list;
  bool whole = doc.isArray();
  for (const QJsonValue& item : doc.array()) {
    const auto setup = item.isObject() ? SavedSetup::fromJson(item.toObject()) : std::nullopt;
    if (setup)
      list.push_back(*setup);
    else
      whole = false;
  }
  // What could not be read stays in the file beside the list, never overwritten by a save.
  if (!whole) l.unreadable.emplace_back(key);
  if (cutToLimit(list, kMostSetups)) l.tooLong.emplace_back(key);
  // Ids must differ because useSetup and updateSetup take the first match, while deleteSetup
  // removes every match.
  if (renewRepeatedIds(list)) logRenewed(l, key);
  return list;
}

SavedSetup AdventStore::setupOfNow(const QString& name) {
  SavedSetup setup;
  setup.id = QUuid::createUuid();
  setup.name = name;
  setup.days.assign(opened().begin(), opened().end());  // a set: ascending already
  for (const Day::Id day : setup.days)
    if (hidden().count(day)) setup.off.push_back(day);
  setup.values = setupValues();
  return setup;
}

void AdventStore::saveSetup() {
  if (setups().size() >= kMostSetups) return;
  // Counting starts past the list size and skips names in use: with "Setup 1" and "Setup 3" left,
  // it tries 3, finds it taken and settles on "Setup 4".
  int n = static_cast<int>(setups().size()) + 1;
  const auto taken = [this](const QString& name) {
    return std::any_of(setups().begin(), setups().end(), [&](const SavedSetup& s) { return s.name == name; });
  };
  while (taken(QStringLiteral("Setup ") + QString::number(n))) ++n;
  SavedSetup setup = setupOfNow(QStringLiteral("Setup ") + QString::number(n));
  // Copied before the setup is moved into the list.
  const QUuid id = setup.id;
  setups.edit([&](Setups& list) { list.push_back(std::move(setup)); });
  setupInUse.set(id);
}

void AdventStore::useSetup(const QUuid& id) {
  const auto it = std::find_if(setups().begin(), setups().end(), [&](const SavedSetup& s) { return s.id == id; });
  if (it == setups().end()) return;
  const SavedSetup setup = *it;  // applying the values may rewrite the list
  // Starts from the present set so that decorations not yet opened keep their hidden state. An
  // opened one the setup does not know gets hidden.
  DaySet next = hidden();
  for (const Day::Id day : opened()) {
    if (setup.isOn(day))
      next.erase(day);
    else
      next.insert(day);
  }
  if (next != hidden()) hidden.set(std::move(next));
  applySetupValues(setup.values);
  if (setupInUse() != std::optional<QUuid>(id)) setupInUse.set(id);
}

void AdventStore::updateSetup(const QUuid& id) {
  const auto it = std::find_if(setups().begin(), setups().end(), [&](const SavedSetup& s) { return s.id == id; });
  if (it == setups().end()) return;
  const auto index = it - setups().begin();
  SavedSetup fresh = setupOfNow(it->name);
  // Keeping the old id makes this the same setup with new contents.
  fresh.id = id;
  setups.edit([&](Setups& list) { list[index] = std::move(fresh); });
  setupInUse.set(id);
}

void AdventStore::deleteSetup(const QUuid& id) {
  setups.edit([&](Setups& list) {
    list.erase(std::remove_if(list.begin(), list.end(), [&](const SavedSetup& s) { return s.id == id; }), list.end());
  });
  if (setupInUse() == std::optional<QUuid>(id)) setupInUse.set(std::nullopt);
}

bool AdventStore::differs(const SavedSetup& setup) {
  // Equal flags mean disagreement: on in the setup but hidden now, or off in the setup but showing
  // now.
  for (const Day::Id day : opened())
    if (setup.isOn(day) == bool(hidden().count(day))) return true;
  const SetupValues now = setupValues();
  for (const auto& [key, text] : setup.values)
    if (const auto it = now.find(key); it != now.end() && it->second != text) return true;
  return false;
}

}  // namespace bk
