/*
 * Shows the card for a freshly opened door: its picture, whether the decoration is up, and the
 * ornament that came with it. What it shows is read from the store on each build, and its buttons
 * write back to the store, so the wording follows from there. The card closes by clearing the
 * store's revealDay, not by hiding itself. Its own state only drives motion: arrived fades and
 * scales the card in, and swinging sets the ornament rocking.
 */
#include "popover/OrnamentReveal.h"
#include <QObject>

#include <algorithm>

#include "components/Chrome.h"
#include "popover/Look.h"
#include "runtime/Fonts.h"
#include "store/AdventStore.h"
#include "store/Day.h"

namespace bk::popover {
using W = Fonts::TextWeight;

namespace {
// At 50 ornaments the "Hang it" button gives way to a note; with 49 it is still offered. The note
// prints this same constant, so the text and the test cannot disagree.
constexpr int kTreeHolds = 50;

int doorNumber(Day::Id day) {
  const auto& order = AdventStore::doorOrder;
  const auto it = std::find(order.begin(), order.end(), day);
  // The "DAY" caption uses the number painted on the door, while the title and the pictures go by
  // decoration id. An id that is not in the order is shown as it is.
  return it == order.end() ? day : int(it - order.begin()) + 1;
}
}  // namespace

ui::View OrnamentReveal(AdventStore& store, Day::Id day, bool hasSettings, std::function<void()> onSee) {
  return ui::Component([&store, day, hasSettings, onSee](ui::Ctx& c) {
    auto swinging = c.state<bool>(false);
    auto arrived = c.state<bool>(false);
    const bool dark = c.dark(), reduceMotion = c.env().reduceMotion;
    // An id outside 1 to 25 gets an empty title instead of a read past the table.
    const QString title = day >= 1 && day <= 25 ? QString::fromUtf8(AdventStore::days[day - 1].title) : QString();
    // Wraps the id into 0 to 24 so that the ornament tables are read within range: day 1 gives 0,
    // day 25 gives 24, day 0 gives 24 and day 26 gives 0. The + 25 is needed because % keeps the
    // sign of a negative number in C++.
    const int index = ((day - 1) % 25 + 25) % 25;
    const QString ornament = QString::fromLatin1(AdventStore::ornamentArt[index]);
    const QString ornamentName = QString::fromUtf8(AdventStore::ornamentNames[index]);
    // Judged by the ornament's picture name, the same string that is passed to hang, so a build
    // after hanging it finds it and drops the button.
    const bool isHung = store.count(ornament) > 0;
    const bool hidden = store.hidden().count(day) > 0;
    const ui::Color line = Palette::line(dark);

    auto close = [&store] {
      // The card lives as long as revealDay holds a day, so clearing it inside withAnimation also
      // eases the card out.
      ui::withAnimation(ui::Animation::easeInOut(0.2), [&] { store.revealDay.set(std::nullopt); });
    };
    auto see = [&store, day, close, onSee] {
      // The reveal is cleared first in both cases, so the card is already on its way out when the
      // morning plays or the caller's page opens.
      close();
      if (day == Day::morning) {
        store.bringBack({Day::morning});
        store.playOwnCard.set(false);
        // A counter and not a flag, so that each press is a change, even a second one in a row. It
        // rises last, after playOwnCard is cleared, so whatever reacts to the count finds that
        // already done.
        store.morningShows.set(store.morningShows() + 1);
      } else {
        onSee();
      }
    };

    // Stays an empty view when the ornament already hangs on the tree, and the row then ends after
    // the ornament's name.
    ui::View hang;
    if (!isHung) {
      if (int(store.ornaments().size()) < kTreeHolds)
        hang = ui::Button(QObject::tr("Hang it"),
                          [&store, ornament] {
                            // The tree is brought back before the ornament goes on it, so that the
                            // ornament is not hung on a tree that has been put away.
                            store.bringBack({Day::tree});
                            store.hang(ornament);
                          })
                   .buttonStyle(OutlineButtonStyle())
                   .id("hang");
      else
        hang = ui::Text(QObject::tr("Tree is full"))
                   .font(Fonts::text(12, W::regular))
                   .foreground(ui::Color::secondary())
                   .help(QObject::tr("The tree holds ") + QString::number(kTreeHolds) +
                         QObject::tr(" ornaments. Take one off on the Tree page to hang this one."));
    }
    // There are just two angles, and swinging flips once, from -7 to 7; the repeating animation
    // makes a rocking motion of it, 1.2 s each way. With reduced motion the ornament hangs
    // straight and gets no animation.
    const double angle = reduceMotion ? 0 : swinging.get() ? 7 : -7;
    const std::optional<ui::Animation> swing =
        reduceMotion ? std::nullopt : std::optional(ui::Animation::easeInOut(1.2).repeatForever(true));

    // Applied to the text before the fill and the border, so these stretch along with it. Both
    // buttons ask for unlimited width and so share the row.
    auto wide = [](ui::View v) { return v.frame(ui::Frame().maxWidth(ui::infinity).minHeight(40)); };
    // Without settings to show, this button is left out and the other one reads "Done" instead of
    // "Back to doors".
    const ui::View mainButton = ui::If(
        hasSettings,
        ui::Button(
            see,
            wide(ui::Text(day == Day::morning ? QObject::tr("Open it") : QObject::tr("See it"))
                     .font(Fonts::text(14, W::bold))
                     .foreground(Palette::cream))
                .background(ui::RoundedRectangle(10).fill(dark ? Palette::pine : Palette::ink).allowsHitTesting(false))
                .contentShape(ui::RoundedRectangle(10)))
            .buttonStyle(PressableStyle())
            .id("see"));
    // Runs the same close as the back label at the top; neither of them changes the decoration or
    // the ornament.
    const ui::View secondButton =
        ui::Button(close, wide(ui::Text(hasSettings ? QObject::tr("Back to doors") : QObject::tr("Done"))
                                   .font(Fonts::text(14, W::semibold))
                                   .foreground(ui::Color::primary()))
                              .overlay(ui::RoundedRectangle(10).strokeBorder(line, 1).allowsHitTesting(false))
                              .contentShape(ui::RoundedRectangle(10)))
            .buttonStyle(PressableStyle())
            .id("back");

    // The status sentence and the link beside it both follow the store's hidden set, so a press on
    // the link swaps the two wordings at the next build. The morning has no such link. The picture
    // grows from 0.94 to full size together with the fade of the whole card, as both depend on
    // arrived.
    return ui::VStack(
               ui::HAlign::center, 0,
               {
                   ui::HStack({
                       Button(close, BackLabel()),
                       ui::Spacer(),
                   }),
                   ui::Text(QObject::tr("DAY ") + QString::number(doorNumber(day)))
                       .font(Fonts::text(11, W::bold))
                       .tracking(0.6)
                       .foreground(Brand::gold)
                       .padding(ui::kTop, 10),
                   ui::Text(title)
                       .font(Fonts::heading(26))
                       .multilineTextAlignment(ui::TextAlignment::center)
                       .fixedSize(false, true)
                       .padding(ui::kTop, 2),
                   ArtImage("door" + QString::number(day))
                       .padding(22)
                       .frame(ui::Frame().maxWidth(ui::infinity).minHeight(210).maxHeight(210))
                       .background(ui::RoundedRectangle(16).fill(Palette::card(dark)).allowsHitTesting(false))
                       .overlay(ui::RoundedRectangle(16).strokeBorder(line, 0.75).allowsHitTesting(false))
                       .scaleEffect(arrived.get() ? 1 : 0.94)
                       .padding(ui::kTop, 16),
                   HStack(ui::VAlign::center, 6,
                          {
                              ui::Text(hidden ? QObject::tr("Put away for now.")
                                              : QObject::tr("It's on your desktop now."))
                                  .font(Fonts::text(13, W::regular))
                                  .foreground(ui::Color::secondary()),
                              ui::If(day != Day::morning,
                                     ui::Button([&store, day] { store.toggle(day); },
                                                ui::Text(hidden ? QObject::tr("Put it up") : QObject::tr("Not now"))
                                                    .font(Fonts::text(13, W::semibold))
                                                    .foreground(ui::Color::secondary())
                                                    .underline())
                                         .id("toggle")),
                          })
                       .padding(ui::kTop, 10),
                   ui::VStack(ui::HAlign::center, 0,
                              {
                                  HStack(ui::VAlign::center, 12,
                                         {
                                             ArtImage(ornament)
                                                 .frame(36.0, 36.0)
                                                 .rotationEffect(angle, ui::UnitPoint::top())
                                                 .animation(swing, swinging.get()),
                                             ui::VStack(ui::HAlign::leading, 1,
                                                        {
                                                            ui::Text(QObject::tr("New ornament"))
                                                                .font(Fonts::text(12, W::regular))
                                                                .foreground(ui::Color::secondary()),
                                                            ui::Text(ornamentName)
                                                                .font(Fonts::text(14, W::semibold))
                                                                .foreground(ui::Color::primary())
                                                                .fixedSize(false, true),
                                                        }),
                                             ui::Spacer(4),
                                             hang,
                                         })
                                      .padding(ui::kVertical, 10),
                              })
                       .padding(ui::kHorizontal, 12)
                       .background(ui::RoundedRectangle(12).fill(Palette::card(dark)).allowsHitTesting(false))
                       .overlay(ui::RoundedRectangle(12).strokeBorder(line, 0.75).allowsHitTesting(false))
                       .padding(ui::kTop, 14),
                   HStack(ui::VAlign::center, 8, {mainButton, secondButton}).padding(ui::kTop, 16),
                   ui::Spacer(0),
               })
        .padding(ui::EdgeInsets{14, 24, 20, 24})
        .frame(ui::Frame().maxWidth(ui::infinity).maxHeight(ui::infinity), ui::Alignment::top())
        .background(Fill(Palette::body(dark)).allowsHitTesting(false))
        .contentShape(ui::Rectangle())  // the card covers the doors: none of them takes a click through it
        .opacity(arrived.get() ? 1 : 0)
        .onAppear([swinging, arrived, reduceMotion] {
          // The flip brings no animation of its own; the ornament picture supplies it through its
          // animation modifier, so the endless repeat stays with that picture and does not spread
          // to the rest of the card.
          ui::withoutAnimation([&] { swinging.set(true); });
          const auto fadeIn = ui::Animation::easeOut(0.35);
          // The door's leaf in the grid turns for 0.75 s, so a wait of 0.85 s lets it finish
          // before the card covers it. With reduced motion no leaf swings, and the fade starts at
          // once.
          ui::withAnimation(reduceMotion ? fadeIn : fadeIn.delayed(0.85), [&] { arrived.set(true); });
        });
  });
}

}  // namespace bk::popover
