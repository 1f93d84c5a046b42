/*
 * Opens a calendar day. After the guards, open() records the day, hangs its ornament if autoHang
 * is on and settles which decoration gets the Dock. It then sets arriving, which the timer chain
 * that ends the arrival checks.
 */
#include "platform/Clock.h"
#include "platform/RunLoop.h"
#include "store/AdventStore.h"
#include "store/Day.h"

namespace bk {
namespace {
constexpr double arrivalDelay = 1.2;
constexpr double welcomeWindow = 1.5;
constexpr double snowmanDebutLength = 25;
}  // namespace

void AdventStore::openChecked(Day::Id day) {
  if (isUnlocked(day) && !opened().count(day)) open(day, false);
}

// With checked true the unlock test is skipped, but the morning still waits until all the others
// are open.
void AdventStore::open(Day::Id day, bool checked) {
  if (checked ? (day == Day::morning && !allOthersOpen()) : !isUnlocked(day)) return;
  if (opened().count(day)) return;
  opened.edit([day](DaySet& o) { o.insert(day); });
  // The double modulo keeps the index within 0 to 24: day 0 gives 24 and day 26 gives 0.
  const QString art = QString::fromLatin1(ornamentArt[((day - 1) % 25 + 25) % 25]);
  if (autoHang()) hang(art);

  if (const auto winner = dockDecorationFor(day); winner && dockDecorationOn(*winner)) {
    using enum DockDecoration;
    bool conflict = false;
    for (auto d : dockDecorations) {
      if (d == snow || *winner == snow || d == *winner) continue;
      if ((*winner == village && d == sleighs) || (*winner == sleighs && d == village)) continue;
      const Day::Id id = dayOf(d);
      if (opened().count(id) && !hidden().count(id) && sitsOnDock(d)) {
        conflict = true;
        break;
      }
    }
    // A new village that would meet another Dock decoration stands on the desktop instead.
    if (*winner == village && conflict)
      villagePlace.set(VillagePlace::desktop);
    else
      giveDock(*winner);
  }

  freshOrnament.set(art);
  revealDay.set(day);
  arriving.set(day);

  std::weak_ptr<int> alive = alive_;
  RunLoop::after(arrivalDelay, [this, alive, day] {
    // Opening another day within the 1.2 seconds replaces arriving, so the earlier day's timer
    // stops here.
    if (alive.expired() || arriving() != day) return;
    welcomeUntil_ = Clock::now() + welcomeWindow;
    if (day == Day::snowman) {
      snowmanDebut.set(true);
      snowmanBuilds.set(snowmanBuilds() + 1);
      RunLoop::after(snowmanDebutLength, [this, alive] {
        if (!alive.expired()) snowmanDebut.set(false);
      });
    }
    arriving.set(std::nullopt);
    // Counted from the arrival: 1.2 falls inside the 1.5-second welcome window, 3.0 after it.
    for (double later : {1.2, 3.0})
      RunLoop::after(later, [this, alive] {
        if (!alive.expired()) announce();
      });
  });
}

}  // namespace bk
