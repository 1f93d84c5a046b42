/*
 * Builds the Santa settings page as a list of views and words its line about the next flight. The
 * controls are bound straight to the store, so the page has no save step of its own. Flying state,
 * interval and clock are read while the list is built, and the button and the flight line show
 * those values. Pressing the button launches nothing here: it asks for a flight by writing to the
 * store.
 */
#include "sky/SantaPage.h"

#include <QDateTime>
#include <QObject>

#include "components/ButtonStyles.h"
#include "components/Buttons.h"
#include "components/Chrome.h"
#include "components/ClockText.h"
#include "components/DayHeader.h"
#include "components/Rows.h"
#include "components/Segmented.h"
#include "components/StoreBindings.h"
#include "platform/Clock.h"
#include "runtime/Fonts.h"
#include "sky/SantaController.h"
#include "store/AdventStore.h"
#include "store/Day.h"

namespace bk {

QString nextFlightLine(SantaEvery every, Date now) {
  // The controller's own rule gives the time, so the page needs no second copy of the schedule.
  const Date next = SantaController::nextDue(now, every);
  // Seconds become milliseconds, 1.5 turning into 1500, and the cast drops any fraction left.
  // Clock::zone() sets the zone in which the hours and minutes are read.
  const QDateTime at = QDateTime::fromMSecsSinceEpoch(qint64(next.seconds * 1000), Clock::zone());
  return QObject::tr("Next flight at ") + hoursAndMinutes(at.time());
}

ui::Children SantaPage(AdventStore& store) {
  // Read once, so the label, the disabled state and the opacity agree within one build.
  const bool flying = store.santaFlying();
  auto fly = ui::Button(
      [&store] {
        store.bringBack({Day::santa});
        // A count rather than a flag: going from 4 to 5 is a change each time, so a repeated
        // request differs from the one before.
        store.santaFlights.set(store.santaFlights() + 1);
      },
      ui::Text(flying ? QObject::tr("On his way\u2026") : QObject::tr("Fly past now"))
          .frame(ui::Frame().maxWidth(ui::infinity)));
  return {
      DayHeader(Day::santa, QObject::tr("Santa flyby"),
                QObject::tr("Santa flies across your screen with a message, dropping presents along the way."),
                showing(store, Day::santa)),
      SectionTitle(QObject::tr("Santa")),
      Rows({
          ui::HStack(ui::VAlign::top, 12,
                     {
                         LabeledControl(QObject::tr("Size"), Segmented<SantaSize>(capitalisedChoices<SantaSize>(),
                                                                                  bind(store.santaSize), 11.5)),
                         LabeledControl(QObject::tr("Speed"), Segmented<SantaSpeed>(capitalisedChoices<SantaSpeed>(),
                                                                                    bind(store.santaSpeed), 11.5)),
                     }),
          SwitchRow(QObject::tr("Sparkle trail"), QObject::tr("Gold sparkles behind the sleigh"), {}, {}, {},
                    bind(store.santaTrail)),
          SwitchRow(QObject::tr("In front of windows"), QObject::tr("When off, your windows cover him"), {}, {}, {},
                    bind(store.santaInFront)),
      }),
      SectionTitle(QObject::tr("When he flies")),
      Rows({
          LabeledControl(QObject::tr("How often"),
                         Segmented<SantaEvery>({{SantaEvery::quarter, QObject::tr("15 min")},
                                                {SantaEvery::half, QObject::tr("30 min")},
                                                {SantaEvery::hour, QObject::tr("Hourly")},
                                                {SantaEvery::twoHours, QObject::tr("2 hours")}},
                                               bind(store.santaEvery), 13)),
          ui::HStack({
                         ui::Text(nextFlightLine(store.santaEvery(), Clock::now()))
                             .font(Fonts::text(12, Fonts::TextWeight::semibold))
                             .foreground(ui::Color::secondary()),
                         ui::Spacer(),
                     })
              .padding(ui::kTop, 4),
          fly.buttonStyle(FestiveButtonStyle())
              .disabled(flying)
              .opacity(flying ? 0.45 : 1)
              .animation(ui::Animation::easeInOut(0.2), flying)
              .padding(ui::kTop, 4),
      }),
  };
}

}  // namespace bk
