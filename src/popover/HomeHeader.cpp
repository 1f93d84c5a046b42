/*
 * Builds the home page's top row and the texts in it. The status line is a chain of questions to
 * the store that ends in a countdown to midnight when no door is ready. Timeline reads the clock
 * on each build and keeps itself current with a repeating timer that raises a counter in its
 * state. The quit button needs a second press within three seconds, and the settings button just
 * calls back. The date follows the clock's zone, while the countdown uses the zone of the doors.
 */
#include <QCoreApplication>
#include <QLocale>
#include <QObject>
#include <cmath>

#include "platform/Clock.h"
#include "platform/RunLoop.h"
#include "popover/DoorGrid.h"
#include "popover/Look.h"
#include "runtime/Fonts.h"
#include "runtime/Timer.h"
#include "store/AdventStore.h"
#include "store/Dates.h"
#include "store/Day.h"

namespace bk::popover {
using W = Fonts::TextWeight;

QTimeZone doorZone(const AdventStore& store) { return store.doorZone(); }

QString untilMidnight(Date at, const QTimeZone& zone) {
  const QDateTime now = toDateTime(at, zone);
  // startOfDay gives the first moment that exists on the next day, which need not be 00:00 where
  // clocks change at midnight. Subtracting instants below, not wall-clock times, keeps the count
  // right on days of 23 or 25 hours.
  const QDateTime midnight = now.date().addDays(1).startOfDay(zone);
  // Worded to fit homeLine, which then reads "Next door in the morning."
  if (!midnight.isValid()) return QObject::tr("the morning");
  const double seconds = toDate(midnight).seconds - at.seconds;
  // Rounds up so that the text does not show less time than is left: 2 h 12 min 1 s is 7921 s,
  // becomes 133 minutes and shows as "2h 13m".
  const long long m = static_cast<long long>(std::ceil(seconds / 60));
  if (m <= 1) return QObject::tr("less than a minute");
  if (m >= 60) {
    const long long h = m / 60, k = m % 60;
    // A full hour drops its minutes: 120 gives "2h", 125 gives "2h 5m".
    return k ? QStringLiteral("%1h %2m").arg(h).arg(k) : QStringLiteral("%1h").arg(h);
  }
  return QStringLiteral("%1m").arg(m);
}

QString homeLine(const AdventStore& store, Date at) {
  const auto& opened = store.opened();
  // The order of the tests is their priority, and later ones rely on earlier ones having failed:
  // past the test for door 1, for example, at least that door is open and door 25 is not.
  if (store.hideEverything()) return QObject::tr("Everything is hidden for now.");
  if (opened.count(Day::morning))
    return AdventStore::calendarDay(Clock::now()) == 25
               ? QObject::tr("Merry Christmas! Every door is open.")
               : QObject::tr("All 25 doors are open. Keep them up all season.");
  if (!opened.count(Day::tree)) return QObject::tr("Open door 1 to begin.");
  const int ready = store.doorsReady();
  // Door 25 is known to be shut here, so with 24 doors open it is the one left. This has to come
  // before the general line for one ready door, which would match too.
  if (opened.size() == 24 && ready == 1) return QObject::tr("The final door is ready.");
  if (ready == 1) return QObject::tr("A new door is ready.");
  if (ready >= 2) return QString::number(ready) + QObject::tr(" doors are ready. Pick any one.");
  // Reached with no door ready. The full stop is added here, so the texts from untilMidnight carry
  // none.
  return QObject::tr("Next door in ") + untilMidnight(at, doorZone(store)) + ".";
}

namespace {

// Month and day in the user's locale, the day before or after the month as the
// locale's own dates have it ("December 10", "10 December", "10. Dezember").
QString monthDay(const QDate& day, const QLocale& locale) {
  const QString shortFormat = locale.dateFormat(QLocale::ShortFormat);
  // Only the order of the first d and the first M matters: "M/d/yy" keeps "MMMM d", while
  // "dd/MM/yyyy" gives "d MMMM". If either letter is missing, the month stays first.
  const qsizetype d = shortFormat.indexOf('d'), m = shortFormat.indexOf('M');
  QString pattern = QStringLiteral("MMMM d");
  // A dot right after a day of one or two letters, as in "d.M.yy" or "dd.MM.yy", means that the
  // locale writes the day with a dot, so the long form gets one as well.
  if (d >= 0 && m >= 0 && d < m)
    pattern = shortFormat.mid(d + 1, 1) == "." || shortFormat.mid(d + 2, 1) == "." ? "d. MMMM" : "d MMMM";
  return locale.toString(day, pattern);
}

// The handwriting face through the font lookup, with its fallbacks.
ui::Font scriptFont(double size) {
  const QFont f = Fonts::script(size);
  // Dividing by 0.75 scales the point size up, 22.5 to 30. The weight is clamped to 100 to 900
  // before the cast, since a QFont weight may lie outside that range.
  return ui::Font::custom(f.family(), f.pointSizeF() / 0.75,
                          static_cast<ui::Weight>(std::clamp(int(f.weight()), 100, 900)));
}

// Redraws itself every 30 seconds while the popover is open, so the countdown moves on its
// own; a closed popover is not rebuilt for it (opening it rebuilds it anyway). The view's
// state owns the timer; it is dropped when the view goes.
ui::View Timeline(AdventStore& store) {
  return ui::Component([&store](ui::Ctx& c) {
    auto tick = c.state<int>(0);
    auto timer = c.state<std::shared_ptr<Timer>>(nullptr);
    const bool dark = c.dark();
    // One reading of the clock serves the date, the greeting and the countdown, so these agree
    // even if midnight passes during a build.
    const Date now = Clock::now();
    const QString date = monthDay(toDateTime(now, Clock::zone()).date(), QLocale()).toUpper();
    const QString greeting = store.greeting(now);
    return ui::VStack(
               ui::HAlign::leading, 1,
               {
                   ui::Text(date)
                       .font(Fonts::text(11, W::bold))
                       .tracking(0.6)
                       .foreground(dark ? Brand::redOnDark : Brand::gold)
                       .padding(ui::kBottom, 2),
                   ui::If(!greeting.isEmpty(),
                          ui::Text(greeting).font(Fonts::text(14, W::semibold)).foreground(ui::Color::primary())),
                   ui::Text(homeLine(store, now))
                       .font(Fonts::text(13, W::semibold))
                       .foreground(ui::Color::secondary())
                       .monospacedDigit()
                       .id(QStringLiteral("status")),
               })
        .onAppear([&store, tick, timer] {
          // The callback holds the counter but not the timer, so the timer does not keep itself
          // alive. The counter's value is not shown anywhere; changing it is what brings on a
          // rebuild with a fresh reading of the clock.
          auto t = Timer::make(30, true, [&store, tick](Timer&) {
            if (store.popoverOpen()) tick.set(tick.get() + 1);
          });
          t->schedule();
          timer.set(t);
        })
        .onDisappear([timer] {
          // The check covers a view that goes away before a timer was stored. Invalidating ends
          // the repeats, which would otherwise go on changing the state of a view that is gone.
          if (timer.get()) timer.get()->invalidate();
        });
  });
}

ui::View QuitButton() {
  return ui::Component([](ui::Ctx& c) {
    auto armed = c.state<bool>(false);
    const auto ease = ui::Animation::easeOut(0.15);
    auto press = [armed, ease] {
      if (armed.get()) {
        QCoreApplication::quit();
        return;
      }
      ui::withAnimation(ease, [&] { armed.set(true); });
      // Disarms by itself after 3 seconds, so one stray click does not leave the button ready to
      // quit at the next.
      RunLoop::after(3, [armed, ease] { withAnimation(ease, [&] { armed.set(false); }); });
    };
    const ui::View label = armed.get() ? ui::Text(QObject::tr("Quit?"))
                                             .font(Fonts::text(12, W::bold))
                                             .foreground(ui::Color::white())
                                             .padding(ui::kHorizontal, 10)
                                             .frame(std::nullopt, 24.0)
                                             .background(ui::Capsule().fill(Brand::red).allowsHitTesting(false))
                                       : ui::Symbol("power")
                                             .font(ui::Font::system(11))
                                             .foreground(ui::Color::secondary().opacity(0.65))
                                             .frame(24.0, 30.0);
    // Both labels sit in the same height of 30, so the row does not jump when the capsule of 24
    // replaces the symbol. The rectangle makes the clear space around either of them clickable.
    return ui::Button(press, label.frame(std::nullopt, 30.0).contentShape(ui::Rectangle()))
        .help(armed.get() ? QObject::tr("Click again to quit") : QObject::tr("Quit Brambleknot"))
        .accessibilityLabel(QObject::tr("Quit Brambleknot"))
        .id(QStringLiteral("quit"));
  });
}

}  // namespace

ui::View HomeHeader(AdventStore& store, std::function<void()> onSettings) {
  return ui::Component([&store, onSettings](ui::Ctx& c) {
    const bool dark = c.dark();
    // Top alignment keeps the buttons level with the title, however tall the text block beside
    // them grows.
    return ui::HStack(
        ui::VAlign::top, 8,
        {
            ui::VStack(ui::HAlign::leading, 0,
                       {
                           ui::Text("Brambleknot").font(Fonts::heading(16)).foreground(ui::Color::primary()),
                           ui::Text("Christmas")
                               .font(scriptFont(30))
                               .foreground(dark ? Brand::gold : Brand::red)
                               .padding(ui::kTop, -4),
                           Timeline(store).padding(ui::kTop, 6),
                       }),
            ui::Spacer(0),
            QuitButton(),
            ui::Button(onSettings, ui::Symbol("gearshape")
                                       .font(ui::Font::system(15))
                                       .foreground(ui::Color::secondary())
                                       .frame(30.0, 30.0)
                                       .contentShape(ui::Rectangle()))
                .help(QObject::tr("Settings"))
                .accessibilityLabel(QObject::tr("Settings")),
        });
  });
}

}  // namespace bk::popover
