/*
 * Keeps the hidden set, the hide-everything switch and the sharing of the dock in step. A change
 * to one of these settings is followed up by its matching "Changed" method, which may set the same
 * properties again. Two flags keep that from going round in circles: adjustingHideAll_ marks
 * changes made by the hide-all logic itself, and arrangingDock_ marks giveDock at work. When
 * hide-all is switched on directly, the earlier hidden set is stored in defaults_ so that
 * switching it off can restore it.
 */
#include "store/AdventStore.h"
#include "store/Day.h"

namespace bk {

void AdventStore::toggle(Day::Id day) {
  if (!opened().count(day)) return;
  hidden.edit([day](DaySet& h) {
    if (!h.erase(day)) h.insert(day);
  });
}

void AdventStore::bringBack(std::initializer_list<Day::Id> shown) {
  // Works on a copy and sets it once, so several days coming back count as a single change.
  DaySet h = hidden();
  bool changed = false;
  for (const Day::Id d : shown) changed |= h.erase(d) > 0;
  if (changed) hidden.set(std::move(h));
}

bool AdventStore::sitsOnDock(DockDecoration d) const {
  switch (d) {
    case DockDecoration::snow: return snowOnDock();
    case DockDecoration::lights: return lightsOnDock();
    case DockDecoration::village: return villagePlace() == VillagePlace::dock;
    case DockDecoration::sleighs:
    case DockDecoration::garland: break;
  }
  return true;
}

bool AdventStore::dockDecorationOn(DockDecoration d) const {
  const Day::Id day = dayOf(d);
  return opened().count(day) && !hidden().count(day) && sitsOnDock(d);
}

std::optional<DaySet> AdventStore::hiddenBeforeHideAll() const {
  Loader loader{defaults_, {}};
  if (!defaults_.integerArray("hiddenBeforeHideAll")) return std::nullopt;
  return loads::idSet(loader, "hiddenBeforeHideAll", {});
}

void AdventStore::hiddenChanged(const DaySet& old) {
  DaySet shownNow;
  std::set_difference(old.begin(), old.end(), hidden().begin(), hidden().end(),
                      std::inserter(shownNow, shownNow.end()));
  // Putting up the tree's lights or star puts up the tree they dress.
  const bool treeTrimShown = shownNow.count(Day::treeLights) || shownNow.count(Day::treeTop);
  if (!adjustingHideAll_ && treeTrimShown && hidden().count(Day::tree) && opened().count(Day::tree))
    hidden.edit([](DaySet& h) { h.erase(Day::tree); });
  // (Saved by the property itself before this runs; a nested run has saved the latest value.)

  using enum DockDecoration;
  // When several return together, the first in this order takes the dock: with garland and lights,
  // garland wins and giveDock takes the lights off it. A village placed elsewhere fails
  // dockDecorationOn and is passed over.
  for (auto d : {village, garland, lights, sleighs, snow}) {
    if (shownNow.count(dayOf(d)) && dockDecorationOn(d)) {
      giveDock(d);
      break;
    }
  }

  if (hideEverything() && !adjustingHideAll_ && hidden() != everyDay()) {
    // Hide-all ends by itself: what came back shows, the rest stays hidden.
    adjustingHideAll_ = true;
    defaults_.remove("hiddenBeforeHideAll");
    // The flag is still set here, so hideEverythingChanged returns at once and does not replace
    // the hidden set, which would undo the choice just made.
    hideEverything.set(false);
    adjustingHideAll_ = false;
  }
  // An empty opened set is contained in any set, so without the emptiness test a calendar with no
  // door open would switch to hide-all.
  if (!hideEverything() && !adjustingHideAll_ && !opened().empty() &&
      std::includes(hidden().begin(), hidden().end(), opened().begin(), opened().end())) {
    // The last shown decoration went: that is hiding everything.
    adjustingHideAll_ = true;
    // With no stored list, switching hide-all off later falls back to an empty hidden set, so the
    // decorations come back.
    defaults_.remove("hiddenBeforeHideAll");
    hidden.set(everyDay());
    hideEverything.set(true);
    adjustingHideAll_ = false;
  }
}

void AdventStore::hideEverythingChanged(const bool& old) {
  if (adjustingHideAll_ || old == hideEverything()) return;
  adjustingHideAll_ = true;
  if (hideEverything()) {
    // Saved first, because the next line overwrites the set that has to be restored later.
    saveValue(defaults_, "hiddenBeforeHideAll", hidden());
    hidden.set(everyDay());
  } else {
    hidden.set(hiddenBeforeHideAll().value_or(DaySet{}));
    defaults_.remove("hiddenBeforeHideAll");
  }
  adjustingHideAll_ = false;
}

void AdventStore::giveDock(DockDecoration winner) {
  if (arrangingDock_) return;
  arrangingDock_ = true;
  using enum DockDecoration;
  for (auto d : dockDecorations) {
    // Snow neither loses the dock nor takes it from others, and village and sleighs may stand
    // together. Otherwise the losers give way: lights are just taken off the dock, while village,
    // sleighs and garland are hidden.
    if (d == snow || winner == snow || d == winner) continue;
    if ((winner == village && d == sleighs) || (winner == sleighs && d == village)) continue;
    const Day::Id day = dayOf(d);
    if (!opened().count(day) || hidden().count(day)) continue;
    switch (d) {
      case lights:
        if (lightsOnDock()) lightsOnDock.set(false);
        break;
      case village:
        if (villagePlace() == VillagePlace::dock) hidden.edit([](DaySet& h) { h.insert(Day::village); });
        break;
      case sleighs:
      case garland: hidden.edit([day](DaySet& h) { h.insert(day); }); break;
      case snow: break;
    }
  }
  arrangingDock_ = false;
}

void AdventStore::snowOnDockChanged(const bool& old) {
  if (!old && snowOnDock() && dockDecorationOn(DockDecoration::snow)) giveDock(DockDecoration::snow);
}

void AdventStore::lightsOnDockChanged(const bool& old) {
  if (!old && lightsOnDock() && dockDecorationOn(DockDecoration::lights)) giveDock(DockDecoration::lights);
}

void AdventStore::villagePlaceChanged(const VillagePlace& old) {
  if (old != VillagePlace::dock && villagePlace() == VillagePlace::dock && dockDecorationOn(DockDecoration::village))
    giveDock(DockDecoration::village);
}

}  // namespace bk
