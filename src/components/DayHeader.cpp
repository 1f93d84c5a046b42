/*
 * Builds the top of a decoration page from what the context supplies: the store, the tips source
 * and the way back. The local flag `showTips` ties the parts together: the question mark toggles
 * it, the card's close callback and the back button clear it, and its value decides whether the
 * card is added below the title. Whether the decoration is on belongs to the caller and is reached
 * through the `isOn` binding, which the On/Off word and the switch share. When the header appears
 * it records the day as seen in the store.
 */
#include "components/DayHeader.h"

#include <QObject>
#include <algorithm>

#include "components/ArtImage.h"
#include "components/Chrome.h"
#include "components/Palette.h"
#include "components/StoreEnvironment.h"
#include "platform/RunLoop.h"
#include "runtime/Fonts.h"
#include "store/AdventStore.h"
#include "store/Day.h"

namespace bk {

using W = Fonts::TextWeight;

namespace dayheader {

bool isCloseUp(Day::Id day) { return day == Day::lights || day == Day::dockGarland; }

// The name is built from the id and not from doorNumber, so a picture stays with its decoration
// when the door order changes.
QString pictureName(Day::Id day) {
  return QStringLiteral("door") + QString::number(day) + (isCloseUp(day) ? QStringLiteral("_icon") : QString());
}

// The id at index 0 of the order is door 1 and the one at index 4 is door 5. The result is for
// display and must not be used as an id.
int doorNumber(Day::Id day) {
  const auto& order = AdventStore::doorOrder;
  auto it = std::find(order.begin(), order.end(), day);
  return it == order.end() ? day : int(it - order.begin()) + 1;
}

}  // namespace dayheader

ui::View DayHeader(Day::Id day, const QString& title, const QString& blurb, ui::Binding<bool> isOn) {
  return ui::Component([=](ui::Ctx& c) {
    const bool dark = c.dark();
    AdventStore* store = storeOf(c);
    const DayTipsSource source = c.env().get<DayTipsKey>();
    // A default-made source holds empty functions, and calling an empty std::function throws,
    // hence the test. Without a source there are no tips, so the question mark is left out too.
    const QStringList tips = source.lines ? source.lines(day) : QStringList();
    const bool hasTips = !tips.isEmpty();
    // Decided once, when the header comes into being; later visits find the id seen.
    auto showTips = c.state<bool>(hasTips && store && AdventStore::tipsDue(day, store->defaults()));
    const std::function<void()> goBack = c.env().goBack;
    const bool on = isOn.get();

    // Closing the tips first lets the page change on the next turn without their animation.
    auto leave = [showTips, goBack] {
      if (showTips.get()) {
        ui::withoutAnimation([&] { showTips.set(false); });
        // The delay applies just when the tips are open; with them closed there is nothing to take
        // away first and goBack runs at once. An empty goBack leaves the button without a page to
        // go to, though it still closes the tips.
        if (goBack) RunLoop::nextTurn(goBack);
      } else if (goBack) {
        goBack();
      }
    };

    ui::Children top{Button(leave, BackLabel()), ui::Spacer()};
    if (hasTips) {
      const bool open = showTips.get();
      top.push_back(
          ui::Button(
              [showTips] { ui::withAnimation(ui::Animation::easeOut(0.2), [&] { showTips.set(!showTips.get()); }); },
              ui::Text("?")
                  .font(Fonts::text(13, W::bold))
                  .foreground(open ? Palette::pine : ui::Color::secondary())
                  .frame(24.0, 24.0)
                  .background(ui::Circle().fill(Palette::card(dark)))
                  .overlay(ui::Circle().strokeBorder(open ? Palette::pine.opacity(0.6) : Palette::line(dark), 0.75)))
              .help(QObject::tr("How it works"))
              .accessibilityLabel(QObject::tr("How %1 works").arg(title))
              .padding(ui::kTrailing, 4));
    }
    // The word is a second way to flip the switch. A word narrower than 22 points still takes up
    // 22, right-aligned, which limits how far the row shifts between On and Off.
    top.push_back(ui::Text(on ? QObject::tr("On") : QObject::tr("Off"))
                      .font(Fonts::text(12.5, W::semibold))
                      .foreground(on ? Palette::pine : ui::Color::secondary())
                      .frame(ui::Frame().minWidth(22), ui::Alignment::trailing())
                      .onTap([isOn] { ui::withoutAnimation([&] { isOn.set(!isOn.get()); }); }));
    top.push_back(ui::Toggle(QObject::tr("Show %1").arg(title), isOn).tint(Palette::pine));

    ui::View identity = ui::HStack(
        ui::VAlign::center, 14,
        {
            ArtImage(dayheader::pictureName(day))
                .padding(7)
                .frame(68.0, 68.0)
                .background(ui::RoundedRectangle(12).fill(Palette::card(dark)))
                .overlay(ui::RoundedRectangle(12).strokeBorder(Palette::line(dark), 0.75).allowsHitTesting(false)),
            ui::VStack(ui::HAlign::leading, 2,
                       {
                           ui::Text(QObject::tr("DAY %1").arg(dayheader::doorNumber(day)))
                               .font(Fonts::text(11, W::bold))
                               .tracking(0.6)
                               .foreground(Brand::gold),
                           ui::Text(title).font(DisplayFont(22)).foreground(ui::Color::primary()),
                           ui::Text(blurb)
                               .font(Fonts::text(13, W::regular))
                               .foreground(ui::Color::secondary())
                               .fixedSize(false, true),
                       })
                .frame(ui::Frame().maxWidth(ui::infinity), ui::Alignment::leading()),
        });

    ui::Children parts{HStack(std::move(top)), identity};
    // The card function is tested apart from the flag because a source may carry lines and no
    // card. Closing from inside the card clears the same flag as the question mark, so the two
    // stay in step.
    if (showTips.get() && source.card)
      parts.push_back(
          source
              .card(tips, [showTips] { ui::withAnimation(ui::Animation::easeOut(0.2), [&] { showTips.set(false); }); })
              .transition(ui::Transition::fade()));
    return ui::VStack(ui::HAlign::leading, 12, std::move(parts)).padding(ui::kBottom, 2).onAppear([store, day] {
      // Marking the day waits for the header to appear, after the flag above has taken its first
      // value, so a first visit still opens the tips. The count test spares the store an edit on
      // later visits.
      if (store && !store->tipsSeen().count(day)) store->tipsSeen.edit([day](DaySet& seen) { seen.insert(day); });
    });
  });
}

}  // namespace bk
