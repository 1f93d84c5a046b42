/*
 * Builds the fire's settings page and turns the focus timer's stored end into what its card shows.
 * The page has two forms, chosen by whether the store holds an end: a countdown card, or the
 * length choice with a start button. The card works out its text and bar afresh from the end, the
 * clock and the chosen minutes on each drawing, so it keeps no countdown of its own. Its button
 * clears the end, the same value that picks the form.
 */
#include "focus/FireplacePage.h"

#include <QObject>
#include <algorithm>
#include <cmath>

#include "components/ButtonStyles.h"
#include "components/Chrome.h"
#include "components/DayHeader.h"
#include "components/EverySecond.h"
#include "components/Palette.h"
#include "components/Rows.h"
#include "components/Segmented.h"
#include "components/StoreBindings.h"
#include "focus/FireplaceController.h"
#include "platform/Clock.h"
#include "runtime/Fonts.h"
#include "store/AdventStore.h"
#include "store/Day.h"

namespace bk {
namespace {

// A bar filled to `share` of its width, in the berry colour.
ui::View ProgressBar(double share) {
  return ui::Capsule()
      .fill(ui::Color::secondary().opacity(0.2))
      .frame(ui::Frame().maxWidth(ui::infinity).minHeight(6).maxHeight(6))
      .overlay(ui::PathShape([share](ui::Rect r) {
                 QPainterPath p;
                 const double w = std::clamp(share, 0.0, 1.0) * r.w;
                 // At zero width the path stays empty, so only the grey track shows; a share of
                 // 0.25 on a 200-point bar fills 50 points.
                 if (w > 0) p.addRoundedRect(QRectF(r.x, r.y, w, r.h), r.h / 2, r.h / 2);
                 return p;
               }).fill(Palette::berry),
               ui::Alignment::leading());
}

// The running timer's card, drawn again every second while it shows.
ui::View TimerCard(AdventStore& store, ui::Color cardColor) {
  // The store is captured by reference and must outlive this component and the button's action.
  return ui::Component([&store, cardColor](ui::Ctx& c) {
    const auto end = store.focusEnd();
    // A missing end is taken as now, which leaves about nothing on the clock.
    const FocusCard card = focusCard(end.value_or(Clock::now()), Clock::now(), store.focusMinutes());
    const ui::View big = ui::Text(card.big).font(Fonts::heading(card.bigSize)).monospacedDigit();
    const ui::View body =
        ui::VStack(
            ui::HAlign::center, 10,
            {big,
             ui::Text(card.under)
                 .font(Fonts::text(11.5, Fonts::TextWeight::regular))
                 .foreground(ui::Color::secondary())
                 .padding(ui::kTop, -6),
             ProgressBar(card.filled),
             ui::Button(card.button, [&store] { store.focusEnd.set(std::nullopt); }).buttonStyle(OutlineButtonStyle())})
            .frame(ui::Frame().maxWidth(ui::infinity));
    return everySecond(c, Card(cardColor, {body}));
  });
}

}  // namespace

// Works from its arguments alone, apart from translation, so the same end, clock and minutes give
// the same card. With 25 minutes set and 600 seconds left, the share left is 600 / 1500 = 0.4, the
// text "10:00" and the bar 0.6 full.
FocusCard focusCard(Date end, Date now, int minutes) {
  // At least one minute, so that "No limit", stored as 0, can't lead to a division by zero below.
  const double total = 60.0 * std::max(minutes, 1);
  double left = end - now;
  // An infinite or NaN difference counts as run out, as does an end already past.
  if (!std::isfinite(left) || left < 0) left = 0;
  // No timer runs longer than it was set for, or than the longest the page offers: an end
  // further off is a damaged file or a clock set back.
  left = std::min(left, std::max(total, 3600.0));
  // The time left can exceed the total: 2400 seconds left with 15 minutes set passes the cap
  // above, and without this limit the filled part, 1 - share, would be negative.
  const double share = std::min(left / total, 1.0);
  if (left <= 0)
    return {true, QObject::tr("Time for a break"), 20, QObject::tr("The fire has burnt out."),
            1,    QObject::tr("Relight the fire")};
  // Rounded up, so a running timer never reads "0:00": 0.4 seconds left shows "0:01". Minutes
  // aren't split into hours, so a full hour reads "60:00".
  const auto s = static_cast<long long>(std::ceil(std::min(left, 1e12)));  // a whole number only when it fits one
  return {false,     QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0')),
          34,        QObject::tr("until your break"),
          1 - share, QObject::tr("Stop the timer")};
}

ui::Children FireplacePage(AdventStore& store, ui::Color cardColor) {
  const ui::Binding<bool> showFire = showing(store, Day::fireplace);
  const auto sizes = capitalisedChoices<FireSize>();
  // The first of each pair is the value kept in `focusMinutes`; 0 means no timer, which the test
  // for less than 1 below relies on.
  const std::vector<std::pair<int, QString>> minutes{{15, QObject::tr("15 min")},
                                                     {25, QObject::tr("25 min")},
                                                     {45, QObject::tr("45 min")},
                                                     {60, QObject::tr("1 hour")},
                                                     {0, QObject::tr("No limit")}};

  ui::Children page{
      DayHeader(Day::fireplace, QObject::tr("Cozy fire"),
                QObject::tr("A crackling fire for your desktop. Set a focus timer and watch it burn down."), showFire),
      SectionTitle(QObject::tr("The fire")),
      Rows({LabeledControl(QObject::tr("Size"), Segmented<FireSize>(sizes, bind(store.fireSize), 13)),
            SwitchRow(QObject::tr("In front of windows"), QObject::tr("When off, your windows cover it"), {}, {}, {},
                      bind(store.fireOnTop))}),
      SectionTitle(QObject::tr("Focus timer")),
  };
  // Only the presence of an end counts, so a timer that has run out still shows its card, and the
  // length choice stays away until the end is cleared.
  if (store.focusEnd()) {
    page.push_back(TimerCard(store, cardColor));
    return page;
  }
  ui::View start = store.focusMinutes() < 1
                       ? ui::Text(QObject::tr("No timer: it just keeps burning."))
                             .font(Fonts::text(12, Fonts::TextWeight::regular))
                             .foreground(ui::Color::secondary())
                             .padding(ui::kTop, 6)
                       : Button(
                             [&store] {
                               store.bringBack({Day::fireplace});
                               store.startFocus();
                             },
                             ui::Text(QObject::tr("Start focusing")).frame(ui::Frame().maxWidth(ui::infinity)))
                             .buttonStyle(FestiveButtonStyle())
                             .padding(ui::kTop, 8);
  page.push_back(
      Rows({LabeledControl(QObject::tr("How long"), Segmented<int>(minutes, bind(store.focusMinutes), 13)), start}));
  // An end that has passed may still be in the store, so it is compared with the clock before the
  // hint is added.
  if (const auto wrap = store.wrapEnd(); wrap && *wrap > Clock::now())
    page.push_back(Hints({QObject::tr("Starting this stops the wrapped windows\u2019 timer.")}));
  return page;
}

}  // namespace bk
