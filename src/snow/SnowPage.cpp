/*
 * Builds the snow settings page as a flat list of children from the state of the store at the
 * moment of the call. Bound controls read and write a published setting directly, while the two
 * buttons act through closures: one raises a blizzard counter, the other posts a notification. The
 * Dock's side, the blizzard's state and the opened days are sampled once and decide which rows and
 * labels exist, so a change in them shows only when the page is built again.
 */
#include "snow/SnowPage.h"

#include <QDateTime>
#include <QObject>

#include "components/AccessPermission.h"
#include "components/ButtonStyles.h"
#include "components/Buttons.h"
#include "components/Chrome.h"
#include "components/ClockText.h"
#include "components/DayHeader.h"
#include "components/Rows.h"
#include "components/Segmented.h"
#include "components/StoreBindings.h"
#include "platform/Clock.h"
#include "platform/Notifications.h"
#include "runtime/DockGeometry.h"
#include "runtime/Fonts.h"
#include "store/AdventStore.h"
#include "store/Day.h"
#include "store/Notices.h"

namespace bk {

namespace {

// A binding on one of the store's published settings.
template <class T>
ui::Binding<T> bound(Published<T>& property) {
  // Both closures hold the property itself by reference, so it must outlive every copy of the
  // binding. Reading happens when the getter is called, not when the binding is made.
  return {[&property] { return property(); }, [&property](T v) { property.set(std::move(v)); }};
}

}  // namespace

QString nextBlizzardLine(BlizzardTime time, Date now) {
  const auto next = nextAfter(time, now);
  if (!next) return QObject::tr("Its snow piles up deep and stays until you brush it off.");
  const QTimeZone zone = Clock::zone();
  // The multiplication comes before the cast, so a fraction of a second survives as milliseconds:
  // 1.5 becomes 1500, not 1000.
  const QDateTime at = QDateTime::fromMSecsSinceEpoch(qint64(next->seconds * 1000), zone);
  const QDateTime today = QDateTime::fromMSecsSinceEpoch(qint64(now.seconds * 1000), zone);
  // Calendar dates in the same zone are compared, not hours elapsed: at 20:00 a blizzard due at
  // 9:00 is "tomorrow", though only 13 hours away. Any date but today's reads as "tomorrow", so
  // this relies on the next time being at most one day ahead.
  const QString day = at.date() == today.date() ? QObject::tr("today") : QObject::tr("tomorrow");
  return QObject::tr("Next blizzard at ") + hoursAndMinutes(at.time()) + " " + day +
         QObject::tr(". Its snow stays until you brush it off.");
}

// The bindings and the blizzard button keep a reference to the store, so it must outlive the
// returned children.
ui::Children SnowPage(AdventStore& store, ui::Color cardColor) {
  ui::Binding<bool> showSnow = showing(store, Day::snow);
  const bool dockAtBottom = DockGeometry::side() == DockGeometry::Side::bottom;

  ui::Children whereRows{
      SwitchRow(QObject::tr("Windows"), QObject::tr("Along the top of each window"), {}, {}, {},
                bound(store.snowOnWindows)),
      SwitchRow(QObject::tr("Dock"),
                dockAtBottom ? QObject::tr("Piles up on the Dock and anything on it")
                             : QObject::tr("Your Dock is on the side, so it settles along the bottom"),
                {}, {}, {}, bound(store.snowOnDock)),
  };
  // Only a Dock along the bottom needs its width fitted. With a side Dock the snow lies along the
  // screen's edge, so the row would ask for access to no purpose.
  if (store.snowOnDock() && !AccessWatch::shared().trusted() && dockAtBottom)
    whereRows.push_back(AccessRow(QObject::tr("Needs Accessibility access to fit your Dock."),
                                  QObject::tr("Without it, the snow guesses the width.")));

  // Read once and captured by value, so the button's title and its action agree: one that says
  // "Stop" still stops, even if the blizzard has ended since the page was built.
  const bool blizzardOn = store.blizzardOn();
  auto blizzardButton = ui::Button(
      [&store, blizzardOn] {
        if (blizzardOn) {
          // A count rather than a flag: each press yields a new value, so repeated requests stay
          // distinct.
          store.blizzardStops.set(store.blizzardStops() + 1);
        } else {
          // Comes before the count is raised, so whatever reacts to the new count runs after the
          // snow day has been brought back.
          store.bringBack({Day::snow});
          store.blizzardStarts.set(store.blizzardStarts() + 1);
        }
      },
      ui::Text(blizzardOn ? QObject::tr("Stop the blizzard") : QObject::tr("Start a blizzard"))
          .frame(ui::Frame().maxWidth(ui::infinity)));
  // Read aloud by its title, as every other button of the page.
  blizzardButton = blizzardButton.accessibilityLabel(blizzardOn ? QObject::tr("Stop the blizzard")
                                                                : QObject::tr("Start a blizzard"));

  // The access row must already be in whereRows, which is moved from here and not usable
  // afterwards.
  ui::Children children{
      DayHeader(Day::snow, QObject::tr("Falling snow"),
                QObject::tr("Snow that settles on your windows, your Dock and the bottom of your screen."), showSnow),
      SectionTitle(QObject::tr("Snowfall")),
      Rows({
          LabeledControl(QObject::tr("How much falls"),
                         Segmented<SnowAmount>({{SnowAmount::light, QObject::tr("Light")},
                                                {SnowAmount::steady, QObject::tr("Steady")},
                                                {SnowAmount::heavy, QObject::tr("Heavy")}},
                                               bound(store.snowAmount), 13)),
          LabeledControl(QObject::tr("How deep it piles up"),
                         Segmented<SnowDepth>({{SnowDepth::dusting, QObject::tr("Dusting")},
                                               {SnowDepth::medium, QObject::tr("Blanket")},
                                               {SnowDepth::deep, QObject::tr("Deep")}},
                                              bound(store.snowDepth), 13)),
      }),
      SectionTitle(QObject::tr("Where it settles")),
      Rows(std::move(whereRows)),
      SectionTitle(QObject::tr("Blizzard")),
      Rows({
          LabeledControl(QObject::tr("Every day at"),
                         Segmented<BlizzardTime>({{BlizzardTime::off, QObject::tr("Off")},
                                                  {BlizzardTime::morning, QObject::tr("9 AM")},
                                                  {BlizzardTime::afternoon, QObject::tr("2 PM")},
                                                  {BlizzardTime::evening, QObject::tr("7 PM")}},
                                                 bound(store.blizzardTime), 13)),
          ui::HStack({
                         ui::Text(nextBlizzardLine(store.blizzardTime(), Clock::now()))
                             .font(Fonts::text(12, Fonts::TextWeight::semibold))
                             .foreground(ui::Color::secondary())
                             .fixedSize(false, true),
                         ui::Spacer(),
                     })
              .padding(ui::kTop, 4),
          blizzardButton.buttonStyle(FestiveButtonStyle()).padding(ui::kTop, 4),
      }),
  };

  const auto& opened = store.opened();
  // Keeps the title from standing over an empty section. Another decoration needs its test both
  // here and at its own row, or its row stays missing when it is the only one opened.
  if (opened.count(Day::tree) || opened.count(Day::wreath) || opened.count(Day::countdown)) {
    ui::Children others;
    if (opened.count(Day::tree))
      others.push_back(SwitchRow(QObject::tr("Tree"), QObject::tr("Settles on the branches"), QObject::tr("Day 1"), {},
                                 {}, bound(store.treeSnow)));
    if (opened.count(Day::wreath))
      others.push_back(SwitchRow(QObject::tr("Wreath"), QObject::tr("Settles along the top"), QObject::tr("Day 21"), {},
                                 {}, bound(store.snowOnWreath)));
    if (opened.count(Day::countdown))
      others.push_back(SwitchRow(QObject::tr("Countdown"), QObject::tr("Settles along the top"), QObject::tr("Day 3"),
                                 {}, {}, bound(store.snowOnCountdown)));
    children.push_back(SectionTitle(QObject::tr("On your other decorations")));
    children.push_back(Rows(std::move(others)));
  }
  // Captures nothing and changes no setting: the snow's amount, depth and places stay as chosen.
  children.push_back(ActionButton("wind", QObject::tr("Brush it all off"), cardColor, true, std::nullopt,
                                  [] { Notifications::post(kClearSnow); }));
  return children;
}

}  // namespace bk
