#pragma once
// The home page's calendar: the 25 door tiles in their mosaic, the cards laid over
// them, the header above and the ornament stack below.
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <functional>

#include "platform/Date.h"
#include "platform/ui/View.h"
#include "store/Day.h"

namespace bk {
class AdventStore;
}

namespace bk::popover {

// What a door shows, from the store.
enum class DoorState { open, ready, lockedLast, locked };
DoorState doorState(const AdventStore& store, Day::Id day);
// Door 25 waits for the others: door 1 is open but not every door from 1 to 24.
bool waitingForOthers(const AdventStore& store, Day::Id day);
// The door's tooltip (empty: none) and its accessibility label.
QString doorHint(const AdventStore& store, Day::Id day);
QString doorLabel(const AdventStore& store, Day::Id day);

// One door of the calendar for decoration `day`.
ui::View DoorTile(AdventStore& store, Day::Id day, std::function<bool(Day::Id)> openSettings,
                  std::function<void(Day::Id)> askEarly, bool quiet);

// The mosaic of 25 tiles at `width`, with the last-door and welcome cards over it.
// `welcomePending` shows the welcome card; the card lowers it through `setWelcomePending`.
struct WelcomeFlag {
  std::function<bool()> get;
  std::function<void(bool)> set;
};
ui::View DoorGrid(AdventStore& store, double width, std::function<bool(Day::Id)> openSettings, WelcomeFlag welcome);

ui::View LastDoorCard(AdventStore& store, Day::Id day, std::function<void()> onClose);
ui::View WelcomeCard(AdventStore& store, std::function<void()> onOpen, std::function<void()> onClose);
// The last-door card's sentence.
QString lastDoorNote(const AdventStore& store);

// The top row of the home page: title, date, greeting, status line, quit and settings.
ui::View HomeHeader(AdventStore& store, std::function<void()> onSettings);
// The status line for a moment.
QString homeLine(const AdventStore& store, Date at);
// Time left from `at` until the next midnight in `zone` ("2h 13m", "45m", ...).
QString untilMidnight(Date at, const QTimeZone& zone);
// The zone the door calendar counts in: the one it started in, else the system's.
QTimeZone doorZone(const AdventStore& store);

// The row of collected ornaments under the grid; the whole row is one button.
ui::View OrnamentStack(AdventStore& store, std::function<void()> action);
QString ornamentStackLabel(int count);
QStringList latestOrnaments(const AdventStore& store);

}  // namespace bk::popover
