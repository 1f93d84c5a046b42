/*
 * Draws one door and decides what a click on it does. State, tooltip and label are worked out from
 * the store on each call; DoorTile picks its face from the state, and a click asks the store again
 * before acting. The tile's own state holds only motion: the shake of a locked door, and the leaf
 * that swings when the store's revealDay becomes this day. Decoration ids and door numbers are
 * separate numberings, and doorOf leads from the first to the second.
 */
#include <QObject>
#include <QTransform>
#include <algorithm>
#include <cmath>

#include "platform/RunLoop.h"
#include "popover/DoorArt.h"
#include "popover/DoorGrid.h"
#include "popover/Look.h"
#include "store/AdventStore.h"
#include "store/Day.h"

namespace bk::popover {

namespace {

int doorOf(Day::Id day) {
  const auto& order = AdventStore::doorOrder;
  const auto it = std::find(order.begin(), order.end(), day);
  // The index counts from 0 and doors from 1. An id missing from the order stands for its own
  // number.
  return it == order.end() ? day : int(it - order.begin()) + 1;
}

QString titleOf(Day::Id day) {
  // Ids start at 1 and the table at 0; the range check keeps other ids out of the array and gives
  // them an empty title.
  return day >= 1 && day <= 25 ? QString::fromUtf8(AdventStore::days[day - 1].title) : QString();
}

bool isOpen(const AdventStore& s, Day::Id day) { return s.opened().count(day) > 0; }

ui::Color paintOf(int door, bool dark) {
  return door == 1 ? Brand::red : door == 25 ? Brand::green : Brand::closed(door, dark);
}
ui::Color numberOf(int door, bool dark) {
  return door == 1 || door == 25 ? ui::Color(1.0, 0.97, 0.92) : Brand::number(door, dark);
}

// Three side-to-side shakes per whole step of progress, dying away within it.
QTransform rattle(double progress, ui::Size) {
  // Only the fraction counts, so a whole number is rest and adding 1 plays one full shake. The
  // sine runs three cycles while (1 - t) shrinks it: at t = 1/12 the tile is about 3.7 off to the
  // side, at t = 3/4 only 1.
  const double t = progress - std::floor(progress);
  return QTransform::fromTranslate(std::sin(6 * M_PI * t) * (1 - t) * 4, 0);
}

}  // namespace

DoorState doorState(const AdventStore& s, Day::Id day) {
  // An open door is settled first, and the test for unlocked comes before the one for door 25, so
  // that door gets its special look only while it is locked.
  if (isOpen(s, day)) return DoorState::open;
  if (s.isUnlocked(day)) return DoorState::ready;
  if (day == Day::morning) return DoorState::lockedLast;
  return DoorState::locked;
}

bool waitingForOthers(const AdventStore& s, Day::Id day) {
  return day == Day::morning && !isOpen(s, Day::morning) && isOpen(s, Day::tree) && !s.allOthersOpen();
}

QString doorHint(const AdventStore& s, Day::Id day) {
  const QString door = QString::number(doorOf(day));
  if (isOpen(s, day)) return QObject::tr("Day %1: %2").arg(door, titleOf(day));
  if (s.isUnlocked(day)) return QObject::tr("Open door %1").arg(door);
  // Until door 1 is open this covers the locked doors, door 25 included; after that an ordinary
  // locked door has no tooltip.
  if (!isOpen(s, Day::tree)) return QObject::tr("Open door 1 first");
  if (waitingForOthers(s, day)) return QObject::tr("Opens once every other door is open");
  return {};
}

QString doorLabel(const AdventStore& s, Day::Id day) {
  const QString door = QString::number(doorOf(day));
  if (isOpen(s, day)) return QObject::tr("Day %1, %2").arg(door, titleOf(day));
  if (doorState(s, day) == DoorState::ready) return QObject::tr("Day %1, ready to open").arg(door);
  // The number is written out because waitingForOthers can hold for that door alone.
  if (waitingForOthers(s, day)) return QObject::tr("Day 25, opens once every other door is open");
  return QObject::tr("Day %1, closed door").arg(door);
}

ui::View DoorTile(AdventStore& store, Day::Id day, std::function<bool(Day::Id)> openSettings,
                  std::function<void(Day::Id)> askEarly, bool quiet) {
  return ui::Component([&store, day, openSettings, askEarly, quiet](ui::Ctx& c) {
    auto leafAngle = c.state<double>(0);
    auto leafShowing = c.state<bool>(false);
    auto rattles = c.state<double>(0);
    const bool dark = c.dark(), reduceMotion = c.env().reduceMotion;
    const int door = doorOf(day);
    const ui::Color paint = paintOf(door, dark), number = numberOf(door, dark);

    auto tap = [&store, day, openSettings, askEarly, rattles, reduceMotion] {
      // Door 25 explains itself only while some door is ready to open. If it is waiting and
      // nothing is ready, the click falls through to the shake.
      if (waitingForOthers(store, day) && store.doorsReady() > 0) {
        askEarly(day);
      } else if (isOpen(store, day)) {
        // openSettings answers whether it took the click; only if it did not does the click toggle
        // the decoration.
        if (!openSettings(day)) store.toggle(day);
      } else if (store.isUnlocked(day)) {
        store.openChecked(day);
      } else if (!reduceMotion) {
        // With reduced motion a click on a locked door does nothing.
        ui::withAnimation(ui::Animation::linear(0.42), [&] { rattles.set(rattles.get() + 1); });
      }
    };

    ui::View face;
    switch (doorState(store, day)) {
      case DoorState::open: {
        const bool all = store.hideEverything();
        // Takes the decoration id, since the open door shows its picture, where ClosedDoor takes
        // the painted number. Hiding everything dims the picture to 0.55 and overrides the 0.3 of
        // a decoration hidden on its own.
        face = AjarDoor(day, paint, dark, isOpen(store, Day::morning), all ? 0.75 : 1,
                        all                         ? 0.55
                        : store.hidden().count(day) ? 0.3
                                                    : 1)
                   .animation(ui::Animation::easeInOut(0.25), all);
        break;
      }
      case DoorState::ready: {
        const double opacity = day == Day::tree ? 1 : dark ? 0.55 : 0.8;
        // The rim ranks the ready doors: door 1 at 2.2, door 25 at 1.8, the others at 1.2.
        const double width = day == Day::tree ? 2.2 : day == Day::morning ? 1.8 : 1.2;
        face = ui::ZStack({ClosedDoor(door, paint, number, true, dark),
                           ui::RoundedRectangle(9).strokeBorder(Brand::gold.opacity(opacity), width),
                           If(day == Day::tree, StartHereTag())});
        break;
      }
      case DoorState::lockedLast:
        face = ClosedDoor(door, paint, number, false, dark).saturation(0.55).brightness(dark ? -0.08 : -0.03);
        break;
      case DoorState::locked: face = ClosedDoor(door, paint, number, false, dark); break;
    }
    // A closed door laid over the face, which is already open by then, so turning it about its
    // leading edge uncovers the picture. It lets clicks through to the button.
    const ui::View leaf =
        ui::If(leafShowing.get(), ClosedDoor(door, paint, number, true, dark)
                                      .rotation3DEffect(leafAngle.get(), 0, 1, 0, ui::UnitPoint::leading(), 0, 0.55)
                                      .allowsHitTesting(false)
                                      // It is there at once, whatever else animates meanwhile.
                                      .transition(ui::Transition::identity())
                                      .id(QStringLiteral("leaf-%1").arg(day)));
    const ui::View label = face.overlay(leaf).contentShape(ui::RoundedRectangle(9));
    return ui::Button(tap, label)
        .buttonStyle(PressableStyle())
        .geometryEffect(rattles.get(), rattle)
        .help(quiet ? QString() : doorHint(store, day))
        .accessibilityLabel(doorLabel(store, day))
        .onChange<DayId>(store.revealDay(), [day, reduceMotion, leafAngle, leafShowing](const DayId& v) {
          // revealDay also changes when another door is revealed or the reveal is closed, and
          // those changes are not for this tile.
          if (v != day || reduceMotion) return;
          ui::withoutAnimation([&] {
            leafAngle.set(0);
            leafShowing.set(true);
          });
          // The closed leaf is put in place first; the turn starts from it on the next
          // turn, so it swings rather than arriving edge-on.
          RunLoop::nextTurn([leafAngle, leafShowing] {
            ui::withAnimation(ui::Animation::easeIn(0.75), [&] { leafAngle.set(-90); });
            // The wait matches the 0.75 s turn: at -90 degrees the leaf is edge-on, so it can be
            // removed without a visible jump.
            RunLoop::after(0.75, [leafShowing] { leafShowing.set(false); });
          });
        });
  });
}

}  // namespace bk::popover
