/*
 * Lets the user save the present decorations as named setups and switch between them, from a pill
 * with a menu and from a page of cards. Both views read the list in the store as they build and
 * change it through store calls, with setups identified by id in their handlers. The setup in use
 * is compared with the present decorations, so a view can tell when it has drifted from what was
 * saved. A limit of four is kept here by leaving out the save controls once the list is full.
 */
#include "settings/SetupPages.h"

#include <QObject>
#include <algorithm>

#include "components/AppMenu.h"
#include "components/ButtonStyles.h"
#include "components/Chrome.h"
#include "components/Palette.h"
#include "runtime/Fonts.h"
#include "store/AdventStore.h"

namespace bk {

using W = Fonts::TextWeight;

namespace {

// The limit is applied only by hiding the save row in the menu and the save button on the page. A
// new way to save from these views needs the same test.
constexpr std::size_t kMostSetups = 4;

// Returns a pointer into the store's own list, or null when no listed setup has the id in use. Use
// it at once: adding or deleting a setup may leave it dangling.
const SavedSetup* setupInUse(const AdventStore& store) {
  const auto& list = store.setups();
  const auto it = std::find_if(list.begin(), list.end(),
                               [&](const SavedSetup& s) { return store.setupInUse() == std::optional<QUuid>(s.id); });
  return it == list.end() ? nullptr : &*it;
}

// Checks the id first, so a setup that isn't in use never counts as changed, however much it
// differs from the present decorations.
bool inUseAndChanged(AdventStore& store, const SavedSetup& setup) {
  return store.setupInUse() == std::optional<QUuid>(setup.id) && store.differs(setup);
}

// A menu shown over the page from its anchor; `above` hangs it over the anchor's top edge.
ui::View withMenu(const ui::View& anchor, const ui::View& menu, bool above, ui::Binding<bool> open) {
  // The menu is clipped before the shadow is added; the other way round, the clip would cut the
  // shadow off.
  return anchor.popover(open, menu.clipShape(ui::RoundedRectangle(12)).shadow(ui::Color::black(0.18), 12, 0, 4),
                        above ? ui::Edge::top : ui::Edge::bottom);
}

// Draws only what the look tells it and holds no state. The chevrons appear only when a press
// opens a menu, so they are missing while the pill still offers to save the first look.
ui::View pill(const PillLook& look, bool hovering) {
  return ui::HStack(
             ui::VAlign::center, 6,
             {
                 ui::Symbol(look.symbol)
                     .font(ui::Font::system(11, ui::Weight::semibold))
                     .foreground(ui::Color::secondary()),
                 ui::Text(look.title).font(Fonts::text(13, W::semibold)).foreground(ui::Color::primary()).lineLimit(1),
                 ui::If(look.showsMenu, ui::Symbol("chevron.up.chevron.down")
                                            .font(ui::Font::system(8, ui::Weight::bold))
                                            .foreground(ui::Color::secondary())),
             })
      .padding(ui::EdgeInsets{0, 10, 0, 9})
      .frame(std::nullopt, 28.0)
      .background(ui::Capsule().fill(ui::Color::primary().opacity(hovering ? 0.09 : 0.05)))
      .overlay(ui::Capsule().strokeBorder(ui::Color::secondary().opacity(hovering ? 0.45 : 0.3), 1))
      .contentShape(ui::Capsule());
}

// The row keeps the setup's id, not the reference it was given, because the list can change
// between this call and a later build.
ui::View setupRow(AdventStore& store, const SavedSetup& setup, ui::Color cardColor) {
  const QUuid id = setup.id;
  return ui::Component([&store, id, cardColor](ui::Ctx& c) {
    auto moreOpen = c.state<bool>(false);
    const auto& list = store.setups();
    const auto it = std::find_if(list.begin(), list.end(), [&](const SavedSetup& s) { return s.id == id; });
    // A setup deleted since the row was made is no longer found, and the row then builds as
    // nothing.
    if (it == list.end()) return ui::Empty();
    // Hides the parameter of the same name on purpose of use: from here on `setup` is the entry
    // just found, with its present name and contents.
    const SavedSetup& setup = *it;
    const bool inUse = store.setupInUse() == std::optional<QUuid>(id);
    const bool changed = inUse && store.differs(setup);
    // Both directions look the setup up by id each time, so the field goes on working if the list
    // is reordered or reallocated.
    const ui::Binding<QString> name{[&store, id] {
                                      for (const auto& s : store.setups())
                                        if (s.id == id) return s.name;
                                      // Reached only when the setup has gone from the list; the
                                      // field then reads as empty.
                                      return QString();
                                    },
                                    [&store, id](QString v) {
                                      // Renames the entry in place inside the store's edit call.
                                      // If the id is gone, the loop matches nothing and the list
                                      // stays as it was.
                                      store.setups.edit([&](Setups& l) {
                                        for (auto& s : l)
                                          if (s.id == id) s.name = v;
                                      });
                                    }};
    // "In use" is a plain label, shown only while the present decorations still match. After a
    // change the same place holds the "Use" button again, which applies the saved setup once more,
    // and the berry outline stays because that depends on `inUse` alone.
    ui::View badge =
        inUse && !changed
            ? ui::Text(QObject::tr("In use"))
                  .font(Fonts::text(12, W::bold))
                  .foreground(Palette::berry)
                  .padding(ui::kHorizontal, 10)
                  .frame(ui::Frame().minHeight(26))
                  .background(ui::Capsule().fill(ui::Color(Palette::berry).opacity(0.14)))
            : ui::Button(QObject::tr("Use"), [&store, id] { store.useSetup(id); }).buttonStyle(OutlineButtonStyle());
    ui::View more = Button([moreOpen] { moreOpen.set(!moreOpen.get()); },
                           ui::Symbol("ellipsis")
                               .font(ui::Font::system(12, ui::Weight::bold))
                               .foreground(ui::Color::secondary())
                               .frame(30, 30)
                               .background(ui::RoundedRectangle(8).fill(ui::Color::primary().opacity(0.06)))
                               .contentShape(ui::RoundedRectangle(8)))
                        .help(QObject::tr("Update or delete this setup"))
                        .accessibilityLabel(QObject::tr("More for this setup"));
    // The menu shares the state that the ellipsis button toggles, and it opens below the button
    // because `above` is false.
    more = withMenu(
        more,
        AppMenu(240, {AppMenuRow(QObject::tr("Update with what I have now"), QString("arrow.clockwise"), false, false,
                                 [&store, id, moreOpen] {
                                   // Overwrites the saved contents under the same id, so the row
                                   // stays the same row.
                                   store.updateSetup(id);
                                   moreOpen.set(false);
                                 }),
                      AppMenuDivider(),
                      AppMenuRow(QObject::tr("Delete"), QString("trash"), false, true,
                                 [&store, id, moreOpen] {
                                   // The menu is closed while its row still has a setup. After the
                                   // deletion the row's lookup finds nothing and it builds as
                                   // empty.
                                   moreOpen.set(false);
                                   store.deleteSetup(id);
                                 })}),
        false, moreOpen.binding());
    return ui::HStack(ui::VAlign::center, 10,
                      {
                          ui::Symbol(setup.symbol())
                              .font(ui::Font::system(18, ui::Weight::semibold))
                              .foreground(inUse ? ui::Color(Palette::berry) : ui::Color::secondary())
                              .frame(26.0, std::nullopt),
                          ui::VStack(ui::HAlign::leading, 1,
                                     {
                                         ui::TextField(QObject::tr("Name"), name).font(Fonts::text(14, W::bold)),
                                         ui::Text(setupSummary(store, setup))
                                             .font(Fonts::text(12, W::regular))
                                             .foreground(ui::Color::secondary()),
                                     })
                              .frame(ui::Frame().maxWidth(ui::infinity), ui::Alignment::leading()),
                          badge,
                          more,
                      })
        .padding(12)
        .frame(ui::Frame().maxWidth(ui::infinity), ui::Alignment::leading())
        .background(ui::RoundedRectangle(14).fill(cardColor))
        .overlay(ui::RoundedRectangle(14).stroke(ui::Color(Palette::berry).opacity(inUse ? 0.9 : 0), 2));
  });
}

}  // namespace

// Gives one of three looks: the setup in use with its own symbol and name, "Setups" when some are
// saved but none is in use, or "Save a look" when there are none. `any` also decides whether a
// press opens the menu or saves at once.
PillLook setupPill(const AdventStore& store) {
  const SavedSetup* current = setupInUse(store);
  const bool any = !store.setups().empty();
  return {current ? current->symbol() : QStringLiteral("sparkles"),
          current ? current->name
          : any   ? QObject::tr("Setups")
                  : QObject::tr("Save a look"),
          any};
}

QString setupSummary(AdventStore& store, const SavedSetup& setup) {
  // Counts days minus those switched off: 24 days with 3 off gives "21 decorations on", and 23 off
  // gives the singular. Both sizes are converted to long first, so the subtraction is signed
  // whatever size type the containers use.
  const long on = long(setup.days.size()) - long(setup.off.size());
  QString text = on == 1 ? QObject::tr("1 decoration on") : QString::number(on) + QObject::tr(" decorations on");
  if (inUseAndChanged(store, setup)) text += QStringLiteral(" · ") + QObject::tr("changed");
  return text;
}

// The pill and its menu. The open and hover states belong to this component, and `manage` is the
// caller's way of showing the page of setups.
ui::View SetupMenu(AdventStore& store, std::function<void()> manage) {
  return ui::Component([&store, manage](ui::Ctx& c) {
    auto open = c.state<bool>(false);
    auto hovering = c.state<bool>(false);
    const PillLook look = setupPill(store);
    ui::View button = Button(
                          [&store, manage, open, any = look.showsMenu] {
                            // With setups saved, a press only toggles the menu. With none, it goes
                            // on to save the present look and opens the setups page, where the new
                            // entry can be named.
                            if (any) return open.set(!open.get());
                            store.saveSetup();
                            manage();
                          },
                          pill(look, hovering.get()))
                          .onHover([hovering](bool inside) {
                            // Writes the state only when it has changed, which avoids needless
                            // rebuilds, and without animation so the highlight follows the pointer
                            // at once.
                            if (hovering.get() != inside) ui::withoutAnimation([&] { hovering.set(inside); });
                          })
                          .help(QObject::tr("Switch between your saved setups"))
                          .fixedSize(false, true);
    ui::Children rows{AppMenuLabel(QObject::tr("Switch to"))};
    // The row ticked is the one whose id is in use, even if the decorations have changed since.
    // Each handler copies the id, because `s` refers to an entry in a list that may change before
    // the press.
    for (const SavedSetup& s : store.setups())
      rows.push_back(AppMenuRow(s.name, std::nullopt, store.setupInUse() == std::optional<QUuid>(s.id), false,
                                [&store, open, id = s.id] {
                                  store.useSetup(id);
                                  open.set(false);
                                }));
    rows.push_back(AppMenuDivider());
    // At four setups the save row is left out, but "Manage setups" stays, so the user can delete
    // one to make room.
    if (store.setups().size() < kMostSetups)
      rows.push_back(
          AppMenuRow(QObject::tr("Save this look as a setup"), QString("plus"), false, false, [&store, open, manage] {
            // Saves before opening the page, so the new setup is already in the list when the page
            // is built.
            store.saveSetup();
            open.set(false);
            manage();
          }));
    rows.push_back(
        AppMenuRow(QObject::tr("Manage setups"), QString("slider.horizontal.3"), false, false, [open, manage] {
          open.set(false);
          manage();
        }));
    // Here the menu hangs over the pill's top edge, unlike the one in a setup's row.
    return withMenu(button, AppMenu(230, std::move(rows)), true, open.binding());
  });
}

// Returns the page's parts as a list built from the store at the time of the call. The set of rows
// and the count are fixed at that point, while each row looks up its own setup again when it
// builds.
ui::Children SetupsPage(AdventStore& store, ui::Color cardColor) {
  // The same number feeds the "2 of 4" text and the test for the save button, so the two can't
  // disagree.
  const std::size_t count = store.setups().size();
  ui::Children page{
      ui::Text(QObject::tr("Save your decorations as they are now."))
          .font(Fonts::text(13, W::regular))
          .foreground(ui::Color::secondary())
          .fixedSize(false, true),
      ui::HStack(ui::VAlign::firstBaseline, 0,
                 {
                     SectionTitle(QObject::tr("Saved setups")),
                     ui::Spacer(),
                     ui::Text(QString::number(count) + QObject::tr(" of ") + QString::number(kMostSetups))
                         .font(Fonts::text(12, W::semibold))
                         .foreground(ui::Color::secondary()),
                 }),
  };
  // The id ties each row's view to its setup rather than to its position, so an open menu isn't
  // handed to a neighbour when a row above is deleted.
  for (const SavedSetup& s : store.setups()) page.push_back(setupRow(store, s, cardColor).id(s.id.toString()));
  // The fourth setup fills the list and removes this button; deleting one brings it back at the
  // next build of the page.
  if (count < kMostSetups)
    page.push_back(
        ui::Button(
            [&store] { store.saveSetup(); },
            ui::HStack(ui::VAlign::center, 6, {ui::Symbol("plus"), ui::Text(QObject::tr("Save what I have now"))})
                .font(Fonts::text(13, W::bold))
                .foreground(ui::Color::secondary())
                .frame(ui::Frame().maxWidth(ui::infinity).minHeight(44))
                .background(ui::RoundedRectangle(14).stroke(ui::Color::secondary().opacity(0.5),
                                                            ui::StrokeStyle{.width = 1.5, .dash = {5, 4}}))
                .contentShape(ui::RoundedRectangle(14)))
            .buttonStyle(PressableStyle()));
  page.push_back(Hints({QObject::tr("Click a name to rename it."),
                        QObject::tr("Switching keeps your gift list, stockings and ornaments."),
                        QObject::tr("Using a setup switches on only what it had on.")}));
  return page;
}

}  // namespace bk
