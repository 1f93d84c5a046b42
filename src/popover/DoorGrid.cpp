/*
 * Lays out the 25 door tiles and puts at most one card over them: the last-door notice or the
 * welcome. The grid keeps which door was pressed too early in its own state, while the welcome
 * flag belongs to the caller and is read and lowered through WelcomeFlag. A tile reports an early
 * press through a callback, which sets that state and brings up the notice. Both cards share one
 * shell, whose backdrop closes them, and they get their closing actions from the grid, so a card
 * does not touch those flags itself.
 */
#include "popover/DoorGrid.h"
#include <QObject>

#include "platform/Defaults.h"
#include "popover/DoorArt.h"
#include "popover/DoorLayout.h"
#include "popover/Look.h"
#include "runtime/Fonts.h"
#include "store/AdventStore.h"
#include "store/Day.h"

namespace bk::popover {
using W = Fonts::TextWeight;

namespace {

// The backdrop that dims the grid and the card centred on it.
ui::View cardShell(bool dark, double width, ui::View content, std::function<void()> onClose) {
  const ui::View card =
      content.padding(18)
          .frame(width, std::nullopt)
          .background(ui::RoundedRectangle(18)
                          .fill(Palette::card(dark))
                          .shadow(ui::Color::black(0.18), 18, 0, 8)
                          .allowsHitTesting(false))
          .overlay(ui::RoundedRectangle(18).strokeBorder(Brand::gold.opacity(0.5), 1).allowsHitTesting(false))
          .contentShape(ui::RoundedRectangle(18));  // a click on the card itself keeps it up
  // The backdrop comes first in the stack, so it lies under the card and gets only the clicks that
  // miss it; those close the card through onClose.
  return ui::ZStack({ui::RoundedRectangle(12).fill(ui::Color::black(dark ? 0.45 : 0.22)).onTap(onClose), card});
}

// Takes two opacities because cream on a dark card and ink on a light one are dimmed by different
// amounts: the last-door note asks for 0.7 in light and 0.75 in dark.
ui::Color onCard(bool dark, double lightOpacity = 1, double darkOpacity = 1) {
  return dark ? Palette::cream.opacity(darkOpacity) : Palette::ink.opacity(lightOpacity);
}

ui::View nameField(const QString& label, ui::Binding<QString> text, bool dark) {
  // The text lives in the caller's state; the field and its limit of 24 characters work on the
  // same binding. Fill and border refuse hits so that clicks reach the field.
  return ui::TextField(label, text)
      .maxLength(24, text)
      .font(Fonts::text(13, W::regular))
      .padding(ui::kHorizontal, 10)
      .frame(std::nullopt, 34.0)
      .background(ui::RoundedRectangle(9).fill(Palette::tile(dark)).allowsHitTesting(false))
      .overlay(ui::RoundedRectangle(9).strokeBorder(ui::Color::secondary().opacity(0.3), 1).allowsHitTesting(false));
}

}  // namespace

QString lastDoorNote(const AdventStore& store) {
  // With one door left the note ends in "1 to go!", with three in "3 to go."
  const int left = store.othersShut();
  return QObject::tr("Open every other door first. ") + QString::number(left) + QObject::tr(" to go") +
         (left == 1 ? "!" : ".");
}

ui::View LastDoorCard(AdventStore& store, Day::Id day, std::function<void()> onClose) {
  // The store is captured by reference and read again on each build, so the count in the note is
  // current then; the store has to outlive the view.
  return ui::Component([&store, day, onClose](ui::Ctx& c) {
    const bool dark = c.dark();
    const ui::View content = ui::VStack(
        ui::HAlign::center, 14,
        {
            ClosedDoor(day, Brand::green, Palette::cream, true, dark).frame(44.0, 66.0),
            ui::VStack(
                ui::HAlign::center, 6,
                {
                    ui::Text(QObject::tr("Door 25 opens last")).font(Fonts::heading(17)).foreground(onCard(dark)),
                    ui::Text(lastDoorNote(store))
                        .font(Fonts::text(12.5, W::regular))
                        .foreground(onCard(dark, 0.7, 0.75))
                        .multilineTextAlignment(ui::TextAlignment::center)
                        .fixedSize(false, true),
                }),
            ui::Button(onClose, ui::Text(QObject::tr("Okay"))
                                    .font(Fonts::text(13, W::bold))
                                    .foreground(onCard(dark))
                                    .frame(ui::Frame().maxWidth(ui::infinity).minHeight(32))
                                    .background(ui::Capsule().fill(Palette::tile(dark)).allowsHitTesting(false))
                                    .contentShape(ui::Capsule()))
                .keyboardShortcut(ui::KeyboardShortcut::cancelAction),
        });
    return cardShell(dark, 260, content, onClose);
  });
}

ui::View WelcomeCard(AdventStore& store, std::function<void()> onOpen, std::function<void()> onClose) {
  return ui::Component([&store, onOpen, onClose](ui::Ctx& c) {
    // What is typed stays in the card's state until the main button is pressed; closing the card
    // by its backdrop leaves the stored names untouched.
    auto name = c.state<QString>(QString());
    auto home = c.state<QString>(QString());
    auto nameFocused = c.state<bool>(false);
    const bool dark = c.dark();
    Defaults& defaults = store.defaults();
    const bool namesAsked = defaults.boolean("namesAsked");
    // Asks only while the question has not been answered before and both stored names are blank.
    // Trimming makes a name of spaces count as blank, and one filled name is enough to skip the
    // fields.
    const bool askNames = !namesAsked && store.yourName().trimmed().isEmpty() && store.lastName().trimmed().isEmpty();

    // Runs after this build has returned: name and home are state handles, so get() reads what is
    // typed at the moment of the press, while store and defaults are held by reference.
    auto press = [&store, &defaults, askNames, name, home, onOpen] {
      if (askNames) {
        store.setNames(name.get(), home.get(), true);
        // Set even when both fields were left blank, so an empty answer counts and the question
        // does not come back. A card closed without the button leaves this unset and may ask
        // again.
        defaults.set("namesAsked", true);
      }
      // Comes last, so the names are already stored when the door opens.
      onOpen();
    };
    // Stays an empty view when the names are not asked for; the If in the content leaves it out
    // then.
    ui::View names;
    if (askNames)
      names = ui::VStack(ui::HAlign::leading, 6,
                         {
                             ui::Text(QObject::tr("Who’s decorating?"))
                                 .font(Fonts::text(12.5, W::bold))
                                 .foreground(onCard(dark))
                                 .frame(ui::Frame().maxWidth(ui::infinity)),
                             nameField(QObject::tr("First name"), name.binding(), dark).focused(nameFocused.binding()),
                             nameField(QObject::tr("Last name"), home.binding(), dark),
                             ui::Text(QObject::tr("To make a few things yours. Both optional."))
                                 .font(Fonts::text(11, W::regular))
                                 .foreground(onCard(dark, 0.65, 0.7))
                                 .frame(ui::Frame().maxWidth(ui::infinity)),
                         })
                  .padding(ui::kTop, 6)
                  .onAppear([&store, name, home, nameFocused] {
                    // The fields start from the store, where a blank name may still hold spaces;
                    // the first field takes the keyboard only when it is truly empty.
                    name.set(store.yourName());
                    home.set(store.lastName());
                    if (name.get().isEmpty()) nameFocused.set(true);
                  });
    // Only the button's wording depends on this. A press runs onOpen either way, and the grid's
    // handler checks again whether door 1 is open.
    const bool doorOneOpen = store.opened().count(Day::tree) > 0;
    const ui::View content = ui::VStack(
        ui::HAlign::center, 10,
        {
            ui::Text(QObject::tr("You’re all set")).font(Fonts::heading(20)).foreground(onCard(dark)),
            ui::Text(QObject::tr("Door 1 brings your tree. A new door opens every day."))
                .font(Fonts::text(12.5, W::regular))
                .foreground(onCard(dark, 0.65, 0.7))
                .multilineTextAlignment(ui::TextAlignment::center)
                .fixedSize(false, true),
            ArtImage("door1", 80.0).frame(80.0, 80.0),
            If(askNames, names),
            ui::Button(press, ui::Text(doorOneOpen ? QObject::tr("Done") : QObject::tr("Open door 1"))
                                  .font(Fonts::text(14, W::bold))
                                  .foreground(Palette::cream)
                                  .frame(ui::Frame().maxWidth(ui::infinity).minHeight(38))
                                  .background(ui::RoundedRectangle(10).fill(Brand::red).allowsHitTesting(false))
                                  .contentShape(ui::RoundedRectangle(10)))
                .keyboardShortcut(ui::KeyboardShortcut::defaultAction),
        });
    return cardShell(dark, 300, content, onClose);
  });
}

ui::View DoorGrid(AdventStore& store, double width, std::function<bool(Day::Id)> openSettings, WelcomeFlag welcome) {
  return ui::Component([&store, width, openSettings, welcome](ui::Ctx& c) {
    auto askingEarly = c.state<std::optional<Day::Id>>(std::nullopt);
    const bool welcoming = welcome.get();
    // Passed to the tiles as quiet, so no door tooltip shows up while a card lies over them.
    const bool cardShowing = askingEarly.get().has_value() || welcoming;
    ui::Children tiles;
    for (int n = 1; n <= 25; ++n) {
      // n is the number painted on the door and its slot in the mosaic; doorOrder turns it into
      // the decoration id that the store works with.
      const Day::Id day = AdventStore::doorOrder[n - 1];
      // The tile being revealed is raised above its neighbours, so its swinging leaf is not drawn
      // under tiles that come later in the list. The id is the door number, which ties a tile's
      // state to its door across rebuilds.
      tiles.push_back(DoorTile(
                          store, day, openSettings, [askingEarly](Day::Id id) { askingEarly.set(id); }, cardShowing)
                          .zIndex(store.revealDay() == day ? 1 : 0)
                          .id(n));
    }
    const auto fade = ui::Animation::easeOut(0.18);
    ui::View card;
    // An early press on door 25 wins over a pending welcome, which shows once the notice is
    // closed.
    if (askingEarly.get()) {
      card = LastDoorCard(store, *askingEarly.get(), [askingEarly, fade] {
               ui::withAnimation(fade, [&] { askingEarly.set(std::nullopt); });
             }).id("last");
    } else if (welcoming) {
      card = WelcomeCard(
                 store,
                 [&store, welcome, fade] {
                   // The card is lowered first so that it does not stay over the opening door.
                   // With door 1 already open, the button just closes the card.
                   ui::withAnimation(fade, [&] { welcome.set(false); });
                   if (!store.opened().count(Day::tree)) store.open(Day::tree, false);
                 },
                 [welcome, fade] { ui::withAnimation(fade, [&] { welcome.set(false); }); })
                 .id("welcome");
    }
    // The rectangles go in the order of the tiles, door n at index n - 1, so that each tile lands
    // in its own place.
    auto places = [](ui::Size s) {
      std::vector<ui::Rect> r;
      for (int n = 1; n <= 25; ++n) r.push_back(DoorLayout::frame(n, s.w));
      return r;
    };
    // The tiles' callback sets askingEarly without withAnimation, so the animation modifier tied
    // to that value is what fades the notice in. The overlay goes on after the frame, so a card is
    // laid over the whole grid.
    return Placed(places, std::move(tiles))
        .frame(width, DoorLayout::height(width), ui::Alignment::topLeading())
        .id("doors")
        .overlay(card.transition(ui::Transition::fade()))
        .animation(fade, askingEarly.get())
        .animation(fade, welcoming);
  });
}

}  // namespace bk::popover
