/*
 * Builds the countdown's settings: a header bound to whether the calendar is shown, a small
 * picture of today's page, and three segmented controls. CountdownPage asks the store for today's
 * number and words and hands them to CountdownPreview, which takes the date line from the clock
 * itself. The controls are bound straight to the store's target, words and size, so no state is
 * kept here between calls.
 */
#include "desk/CountdownPage.h"

#include <QLocale>
#include <QObject>

#include "components/Chrome.h"
#include "components/DayHeader.h"
#include "components/Rows.h"
#include "components/Segmented.h"
#include "components/StoreBindings.h"
#include "platform/Clock.h"
#include "runtime/Fonts.h"
#include "store/AdventStore.h"
#include "store/Dates.h"
#include "store/Day.h"

namespace bk {
namespace {

const ui::Color kRed{0.698, 0.227, 0.188};
const ui::Color kPaper{0.984, 0.961, 0.91};
const ui::Color kBrown{0.431, 0.353, 0.227};

// The pattern is fixed, so the month's name follows the locale but the month comes before the day
// everywhere. The calendar's own page asks ICU for the locale's order when ICU is built in, so the
// two date lines can differ.
QString dateLine() {
  const QLocale locale;
  return locale.toString(toDateTime(Clock::now(), Clock::zone()).date(), QStringLiteral("MMMM d")).toUpper();
}

}  // namespace

ui::View CountdownPreview(const QString& number, const QString& phrase) {
  const ui::View page = ui::VStack(ui::HAlign::center, 0,
                                   {ui::Text(dateLine())
                                        .font(Fonts::text(7.5, Fonts::TextWeight::bold))
                                        .tracking(0.5)
                                        .foreground(kPaper)
                                        .lineLimit(1)
                                        .minimumScaleFactor(0.7)
                                        .padding(ui::kVertical, 3)
                                        .frame(ui::Frame().maxWidth(ui::infinity))
                                        .background(kRed),
                                    ui::Text(number).font(Fonts::heading(28)).foreground(kRed).padding(ui::kTop, 2),
                                    ui::Text(phrase)
                                        .font(Fonts::text(7.5, Fonts::TextWeight::bold))
                                        .foreground(kBrown)
                                        .multilineTextAlignment(ui::TextAlignment::center)
                                        .lineLimit(2)
                                        .minimumScaleFactor(0.8)
                                        .padding(ui::kHorizontal, 4)
                                        .padding(ui::kBottom, 5)})
                            .frame(72, std::nullopt)
                            .background(kPaper)
                            .clipShape(ui::RoundedRectangle(6))
                            .shadow(ui::Color(0, 0, 0).opacity(0.15), 3, 0, 1);
  // The three texts are hidden from screen readers and one label stands in for them, with number
  // and phrase joined by a space. The date line is not part of what is read.
  return page.accessibilityElement(ui::AccessibilityChildren::ignore)
      .accessibilityLabel(QObject::tr("Today it says ") + number + " " + phrase)
      .frame(ui::Frame().maxWidth(ui::infinity))
      .padding(ui::kVertical, 10);
}

ui::Children CountdownPage(AdventStore& store) {
  const ui::Binding<bool> showCountdown = showing(store, Day::countdown);
  const std::vector<std::pair<CountdownTarget, QString>> targets{{CountdownTarget::eve, QObject::tr("Christmas Eve")},
                                                                 {CountdownTarget::day, QObject::tr("Christmas Day")}};
  const auto words = capitalisedChoices<CountdownWords>();
  const auto sizes = capitalisedChoices<CountdownSize>();
  // Read once while the page is being built. The preview gets the finished number and words and
  // does not follow the clock, so a new day shows only when this function runs again.
  const AdventStore::CountdownPage today = store.countdownPageToday(Clock::now());
  return {
      DayHeader(Day::countdown, QObject::tr("Countdown"),
                QObject::tr("A tear-off calendar counting down to Christmas. Hover for a festive note."),
                showCountdown),
      SectionTitle(QObject::tr("What it says")),
      Rows({CountdownPreview(today.number, today.words),
            LabeledControl(QObject::tr("Count to"),
                           Segmented<CountdownTarget>(targets, bind(store.countdownTarget), 13)),
            LabeledControl(QObject::tr("Count in"), Segmented<CountdownWords>(words, bind(store.countdownWords), 13)),
            LabeledControl(QObject::tr("Size"), Segmented<CountdownSize>(sizes, bind(store.countdownSize), 13))}),
  };
}

}  // namespace bk
