/*
 * Builds the settings page for wrapped windows as rows of controls tied to the store, and holds
 * the plain functions its timer card and application chips rest on. Those functions take and
 * return values without touching the store or the clock; the page and the card read both and pass
 * the results in. Two choices shape the page. The wrapping mode, together with the end date, picks
 * between the start controls, the running card and neither, and the application choice decides
 * whether the desktop is asked for windows and icons to make chips from.
 */
#include "focus/WrapPage.h"

#include <unistd.h>
#include <QObject>
#include <algorithm>
#include <cmath>

#include "components/ButtonStyles.h"
#include "components/Chrome.h"
#include "components/DayHeader.h"
#include "components/EverySecond.h"
#include "components/FlowLayout.h"
#include "components/PictureRow.h"
#include "components/Rows.h"
#include "components/Segmented.h"
#include "components/StoreBindings.h"
#include "focus/WrapController.h"
#include "platform/Clock.h"
#include "platform/WindowSource.h"
#include "runtime/Fonts.h"
#include "runtime/WindowList.h"
#include "store/AdventStore.h"
#include "store/Day.h"

namespace bk {
namespace {

// Applications with a main window on screen, other than this one, each with its frontmost
// main window, in the list's order.
std::vector<std::pair<QString, std::uint32_t>> runningApps() {
  // A vector rather than a map, because the order of the window list has to survive: the first
  // window met for a name is the one whose number is kept.
  std::vector<std::pair<QString, std::uint32_t>> apps;
  const auto self = static_cast<std::int64_t>(getpid());
  for (const WindowInfo& w : WindowList::onScreen()) {
    // This application's own windows are dropped both by their flag and by process id. Windows off
    // layer 0 are left out too, and so is a window without an owner's name, which would give a
    // chip with no label.
    if (w.ours || w.pid == self || w.layer != 0 || w.owner.isEmpty() || !MainWindows::isMain(w)) continue;
    // Applications are told apart by name alone. Windows A1, B1, A2 give A with A1 and B with B1,
    // and two processes that share an owner name share one entry.
    if (std::none_of(apps.begin(), apps.end(), [&](const auto& a) { return a.first == w.owner; }))
      apps.emplace_back(w.owner, w.number);
  }
  return apps;
}

// The running timer's card, drawn again every second while it shows.
ui::View WrapTimerCard(AdventStore& store, ui::Color cardColor) {
  return ui::Component([&store, cardColor](ui::Ctx& c) {
    // The end date is read again at each drawing. When none is set the current time stands in, so
    // an empty optional is not dereferenced. The one button serves both states of the card:
    // clearing the date stops a running timer and also dismisses a finished one.
    const WrapCard card = wrapCard(store.wrapEnd().value_or(Clock::now()), Clock::now());
    const ui::View body =
        ui::VStack(
            ui::HAlign::center, 8,
            {ui::Text(card.big).font(Fonts::heading(card.bigSize)).monospacedDigit(),
             ui::Text(card.under).font(Fonts::text(12, Fonts::TextWeight::regular)).foreground(ui::Color::secondary()),
             ui::Button(card.button, [&store] { store.wrapEnd.set(std::nullopt); }).buttonStyle(OutlineButtonStyle())})
            .frame(ui::Frame().maxWidth(ui::infinity));
    return everySecond(c, Card(cardColor, {body}));
  });
}

}  // namespace

WrapCard wrapCard(Date end, Date now) {
  // Rounding up counts a started second as a whole one: 1499.2 seconds left reads 25:00, and the
  // last count before the end is 0:01, not 0:00.
  double left = std::ceil(end - now);
  // After the rounding, a value below 1 means that the end has been reached or lies in the past.
  // The finite test sends an infinite or NaN difference here as well, before the cast below could
  // meet it.
  if (!std::isfinite(left) || left < 1)
    return {true, QObject::tr("Time is up"), 20, QObject::tr("Your windows are unwrapped again."), QObject::tr("Done")};
  // Casting a double that long long cannot hold is undefined, hence the cap before the cast.
  const auto s = static_cast<long long>(std::min(left, 1e12));  // a whole number only when it fits one
  // Minutes are not folded into hours, and only the seconds are padded: 3600 gives 60:00 and 65
  // gives 1:05.
  return {false, QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0')), 30,
          QObject::tr("Your other windows are wrapped until it ends."), QObject::tr("Stop and unwrap")};
}

QStringList wrapApps(const QStringList& running, const QStringList& chosen) {
  QStringList names;
  for (const QString& n : running)
    if (!n.isEmpty() && !names.contains(n)) names.push_back(n);
  // A chosen application that is not running still gets a chip, otherwise it could not be taken
  // out of the choice until it ran again.
  for (const QString& n : chosen)
    if (!names.contains(n)) names.push_back(n);
  // Sorting also frees the chips from the window order, so they do not change places when another
  // window comes to the front. Zeta, alpha, Beta becomes Beta, Zeta, alpha.
  std::sort(names.begin(), names.end());  // plain comparison: capitals first
  return names;
}

QStringList toggled(const QStringList& chosen, const QString& name) {
  // The caller's list stays as it was, and the result has to be stored by the caller. Toggling A
  // in A, B, A gives B; toggling it again gives B, A, so the old position is not restored.
  QStringList out = chosen;
  if (out.contains(name))
    out.removeAll(name);
  else
    out.push_back(name);
  return out;
}

ui::Children WrapPage(AdventStore& store, ui::Color cardColor) {
  const ui::Binding<bool> showWrap = showing(store, Day::wrap);
  const std::vector<std::pair<BowStyle, QString>> papers{
      {BowStyle::classic, QObject::tr("Red")},     {BowStyle::holly, QObject::tr("Green")},
      {BowStyle::snowflake, QObject::tr("Kraft")}, {BowStyle::candy, QObject::tr("Candy")},
      {BowStyle::blue, QObject::tr("Blue")},       {BowStyle::mix, QObject::tr("Mix")}};
  const std::vector<std::pair<WrapWhen, QString>> whens{{WrapWhen::focus, QObject::tr("During a focus timer")},
                                                        {WrapWhen::always, QObject::tr("All the time")}};
  const std::vector<std::pair<int, QString>> minutes{{15, QObject::tr("15 min")},
                                                     {25, QObject::tr("25 min")},
                                                     {45, QObject::tr("45 min")},
                                                     {60, QObject::tr("1 hour")}};
  const std::vector<std::pair<WrapApps, QString>> which{{WrapApps::others, QObject::tr("Every other app")},
                                                        {WrapApps::chosen, QObject::tr("Chosen apps")}};
  // In focus mode, no end date means the minutes and the start button, and a set one means the
  // timer card; in the other mode neither appears. An end date already past still counts as set,
  // so the card shows its finished text for as long as the store holds the date.
  const bool focus = store.wrapWhen() == WrapWhen::focus;
  const auto end = store.wrapEnd();

  ui::Children page{
      DayHeader(
          Day::wrap, QObject::tr("Wrapped windows"),
          QObject::tr("Wrap your other apps in paper and a bow while you focus. Wrap them all, or pick which ones."),
          showWrap),
      SectionTitle(QObject::tr("Paper")),
      Rows({PictureRow<BowStyle>(papers, bind(store.wrapStyle), [](const BowStyle& s) { return PaperSwatch(s); }),
            SwitchRow(QObject::tr("Paper trim when unwrapped"), QObject::tr("A thin band of paper around each window"),
                      {}, {}, {}, bind(store.wrapTrim))}),
      SectionTitle(QObject::tr("When")),
  };
  ui::Children when{LabeledControl(QObject::tr("Wrap them"), Segmented<WrapWhen>(whens, bind(store.wrapWhen), 13))};
  if (focus && !end)
    when.push_back(LabeledControl(QObject::tr("Focus timer"), Segmented<int>(minutes, bind(store.wrapMinutes), 13)));
  page.push_back(Rows(std::move(when)));
  if (focus && !end) {
    page.push_back(ui::Button(
                       [&store] {
                         store.bringBack({Day::wrap});
                         store.startWrapTimer();
                       },
                       ui::Text(QObject::tr("Start focusing")).frame(ui::Frame().maxWidth(ui::infinity)))
                       .buttonStyle(FestiveButtonStyle()));
    // The stored end may already have passed, so it is compared with the clock and the hint is
    // given only while that timer still has time left.
    if (const auto fire = store.focusEnd(); fire && *fire > Clock::now())
      page.push_back(Hints({QObject::tr("Starting this stops the fire\u2019s timer.")}));
  } else if (focus) {
    page.push_back(WrapTimerCard(store, cardColor));
  }
  page.push_back(SectionTitle(QObject::tr("Which apps")));
  ui::Children apps{Segmented<WrapApps>(which, bind(store.wrapApps), 13).padding(ui::kTop, 8)};
  if (store.wrapApps() == WrapApps::chosen) {
    const QStringList chosen = store.wrapChosen();
    ui::Children chips;
    // Windows and icons are read from the desktop in this branch alone, so the page does not ask
    // for them while every other app is to be wrapped.
    const auto running = runningApps();
    QStringList names;
    for (const auto& [name, window] : running) names.push_back(name);
    for (const QString& name : wrapApps(names, chosen)) {
      // Stays unset for a chosen application without a main window on screen, and when the icon
      // read comes back null. Names in the running list are unique, so the loop below matches at
      // most once.
      std::optional<QImage> icon;
      for (const auto& [app, window] : running)
        if (app == name) {
          if (QImage image = WrapController::windowIcon(window, 32); !image.isNull()) icon = std::move(image);
        }
      // The click reads the chosen list from the store again instead of using the copy above, so a
      // choice made since the page was built is not lost. The name can serve as the chip's
      // identity because wrapApps lets no duplicate through.
      chips.push_back(AppChip(name, icon, chosen.contains(name), [&store, name] {
                        store.wrapChosen.set(toggled(store.wrapChosen(), name));  // saved at once by the store
                      }).id(name));
    }
    apps.push_back(Flow(6, 6, std::move(chips)).padding(ui::kTop, 6));
    apps.push_back(ui::Text(chosen.isEmpty() ? QObject::tr("Click the apps to wrap.")
                                             : QObject::tr("Click an app again to leave it out."))
                       .font(Fonts::text(11, Fonts::TextWeight::regular))
                       .foreground(ui::Color::secondary()));
  }
  page.push_back(Rows(std::move(apps)));
  page.push_back(ui::Button(
                     [&store] {
                       store.bringBack({Day::wrap});
                       // The end is counted from the latest click and not added up: a second click
                       // after 5 seconds makes the preview last 13 seconds in all, not 16.
                       store.wrapPreviewUntil.set(Clock::now() + 8);
                     },
                     ui::Text(QObject::tr("Preview the wrapping")).frame(ui::Frame().maxWidth(ui::infinity)))
                     .buttonStyle(OutlineButtonStyle()));
  return page;
}

}  // namespace bk
