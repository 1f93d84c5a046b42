/*
 * Works out which doors may be opened and which decorations are on view, from the start date, the
 * clock and the opened and hidden sets. daysOwned turns the start date into a count of calendar
 * days in doorZone. Both isUnlocked and doorsReady measure the number of opened doors against that
 * count, so a change to the rule in one needs the same change in the other. The methods here read
 * state and change none.
 */
#include <QTimeZone>

#include "platform/Clock.h"
#include "store/AdventStore.h"
#include "store/Dates.h"
#include "store/Day.h"

namespace bk {

bool AdventStore::isKnownZone(const QString& id) {
  return !id.isEmpty() && QTimeZone::isTimeZoneIdAvailable(id.toUtf8());
}

QTimeZone AdventStore::doorZone() const {
  if (isKnownZone(startZone())) {
    const QTimeZone chosen(startZone().toUtf8());
    if (chosen.isValid()) return chosen;
  }
  return Clock::zone();
}

int AdventStore::daysOwned() const {
  const QTimeZone zone = doorZone();
  std::vector<int> parts;
  for (const auto& piece : startedOn().split(u'-', Qt::SkipEmptyParts)) {
    bool ok = false;
    const int n = piece.toInt(&ok);
    if (ok) parts.push_back(n);
  }
  // An empty start date, or one without three numbers, counts as the first day, which is enough to
  // open the tree.
  if (parts.size() != 3) return 1;
  const QDate first(parts[0], parts[1], parts[2]);
  if (!first.isValid()) return 1;
  // Calendar days in the door calendar, so a daylight-saving change does not shift the count.
  const QDate today = toDateTime(Clock::now(), zone).date();
  const qint64 count = first.daysTo(today);
  // Starting today gives 0 + 1 = 1 day; a start date that is still ahead is held at 1.
  return static_cast<int>(std::clamp<qint64>(count + 1, 1, INT32_MAX));
}

bool AdventStore::allOthersOpen() const {
  for (int d = Day::tree; d < Day::morning; ++d)
    if (!opened().count(Day::Id(d))) return false;
  return true;
}

int AdventStore::othersShut() const {
  int shut = 0;
  for (int d = Day::tree; d < Day::morning; ++d) shut += !opened().count(Day::Id(d));
  return shut;
}

bool AdventStore::isUnlocked(Day::Id day) const {
  if (!Day::fromNumber(day)) return false;
  if (opened().count(day)) return true;
  if (day != Day::tree && !opened().count(Day::tree)) return false;
  if (day == Day::morning) return allOthersOpen();
  // The days limit how many doors are open, not which: on day 3 with the tree and one more open, 2
  // < 3 lets any shut door but morning be next, and then 3 < 3 stops the rest.
  return static_cast<int>(opened().size()) < std::min(daysOwned(), 25);
}

int AdventStore::doorsReady() const {
  const int allowed = std::min(daysOwned(), 25);
  const int open = static_cast<int>(opened().size());
  if (!opened().count(Day::tree)) return open < allowed ? 1 : 0;
  if (allOthersOpen()) return opened().count(Day::morning) ? 0 : 1;
  // On day 5 with the tree and two more open, 21 others are shut and 5 - 3 = 2 are ready.
  return std::min(othersShut(), std::max(0, allowed - open));
}

bool AdventStore::isShowing(Day::Id day) const {
  return opened().count(day) && !hidden().count(day) && !hideEverything() && arriving() != day &&
         !pausedForFullScreen();
}

bool AdventStore::isLifted(Day::Id day) const { return editingDay() == day || morningPlaying(); }

bool AdventStore::isTreeLifted() const {
  return isLifted(Day::tree) || isLifted(Day::treeLights) || isLifted(Day::gifts) || isLifted(Day::treeTop);
}

int AdventStore::calendarDay(Date date) {
  const QDate day = toDateTime(date, Clock::zone()).date();
  // December 28 still counts as 25, and a date in another month gives 0. The zone is the clock's
  // own, not doorZone.
  return day.month() == 12 ? std::min(day.day(), 25) : 0;
}

bool AdventStore::tipsDue(Day::Id day, const Defaults& defaults) {
  const bool firstTime = !defaults.has("tipsFirstTime") || defaults.boolean("tipsFirstTime");
  const auto seen = defaults.integerArray("tipsSeen");
  const bool wasSeen = seen && std::find(seen->begin(), seen->end(), day) != seen->end();
  return firstTime && !wasSeen;
}

}  // namespace bk
