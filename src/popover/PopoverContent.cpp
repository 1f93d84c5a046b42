/*
 * Holds which page the popover shows and builds the views for it. Page changes made here run
 * through go(), which stores the page, announces it through the store so the host rebuilds, and
 * then updates the store's editing day. On the rebuild body() picks the home page or page() and
 * wraps it in the shared frame, animations and environment. Buttons inside those views call back
 * into this object, so it must outlive them.
 */
#include "popover/PopoverContent.h"
#include <QObject>

#include <QDesktopServices>
#include <QUrl>

#include "components/Chrome.h"
#include "components/DayHeader.h"
#include "components/Rows.h"
#include "components/StoreBindings.h"
#include "components/StoreEnvironment.h"
#include "platform/Defaults.h"
#include "platform/Notifications.h"
#include "popover/DayTips.h"
#include "popover/DoorGrid.h"
#include "popover/Look.h"
#include "popover/OrnamentReveal.h"
#include "popover/PopoverView.h"
#include "runtime/Fonts.h"
#include "settings/SettingsPage.h"
#include "settings/SetupPages.h"
#include "store/AdventStore.h"
#include "store/Day.h"

namespace bk::popover {
using W = Fonts::TextWeight;

namespace {
// The home page's side insets make up the difference: 412 + 24 + 24 = 460. Change the insets in
// home() together with these.
constexpr double kWidth = 460, kHomeWidth = 412;
}  // namespace

PopoverContent::PopoverContent(AdventStore& store, std::vector<const DecorationDescriptor*> decorations,
                               PageServices services)
    : store_(store), decorations_(std::move(decorations)), services_(std::move(services)) {
  // Both handlers capture this, so the object must stay at one address for as long as it is
  // subscribed.
  shown_ = Notifications::observe(kPopoverShown, [this] { popoverShown(); });
  cardMaker_ = Notifications::observe(kShowCardMaker, [this] { showCardMaker(); });
}

void PopoverContent::announce() { store_.objectWillChange.send(); }

bool PopoverContent::clickedOpenDoor() const { return store_.defaults().boolean("clickedOpenDoor"); }

void PopoverContent::setWelcomePending(bool on) {
  // Setting the same value again announces nothing, so showing the popover repeatedly with the
  // card already up causes no extra rebuild from here.
  if (welcomePending_ == on) return;
  welcomePending_ = on;
  announce();
}

void PopoverContent::go(PopoverPage page) {
  // The page changes and is announced inside the animation block, so the rebuild it asks for
  // belongs to the page animation. The editing day follows, taken from the new page; it becomes
  // empty for home, settings and setups.
  ui::withAnimation(ui::Animation::easeInOut(0.28), [&] {
    page_ = page;
    announce();
  });
  store_.editingDay.set(page.editing());
}

const DecorationDescriptor* PopoverContent::descriptor(Day::Id day) const {
  // The first match wins if two descriptors share a day. Entries are dereferenced unchecked, so
  // the list must hold no null pointers, and the descriptors must live as long as this object.
  for (const DecorationDescriptor* d : decorations_)
    if (d->day == day) return d;
  return nullptr;
}

bool PopoverContent::openSettings(Day::Id day) {
  // This check comes before any change, so that an unknown id leaves the saved flag, the tree tab
  // and the page as they were.
  if (!descriptor(day)) return false;
  store_.defaults().set("clickedOpenDoor", true);
  // Undoes an earlier openOrnamentBox(), whose flag would otherwise still send an ordinary visit
  // to the ornaments. It has to be cleared before go() announces the page.
  if (day == Day::tree) treeOpensOrnaments_ = false;
  go(PopoverPage::of(day));
  return true;
}

void PopoverContent::openOrnamentBox() {
  // Goes straight to go() rather than through openSettings(), which would clear this flag again.
  // The home hint's saved flag is therefore left alone, and a missing tree descriptor ends in
  // page()'s empty frame.
  treeOpensOrnaments_ = true;
  go(PopoverPage::of(Day::tree));
}

void PopoverContent::popoverShown() {
  // The page outlives a closed popover, so the editing day is set again from whatever page is
  // still current.
  store_.editingDay.set(page_.editing());
  // Only raises the welcome flag; lowering it is left to the setter handed to the door grid.
  if (store_.opened().empty()) setWelcomePending(true);
}

void PopoverContent::showCardMaker() {
  // Already being on that page is left alone, so the request does not replay the page animation.
  if (page_ != PopoverPage::of(Day::morning)) openSettings(Day::morning);
}

// The settings, the setups, or a decoration's page under the day's frame.
ui::View PopoverContent::page(std::function<void()> back, bool dark) const {
  // The comparison covers the day as well as the kind. It works because a page made from a plain
  // kind always carries the default day.
  if (page_ == PopoverPage::settings)
    return PageChrome(QObject::tr("Settings"), QString(), back, SettingsPage(store_, back));
  if (page_ == PopoverPage::setups)
    return PageChrome(QObject::tr("My setups"), QString(), back, SetupsPage(store_, Palette::card(dark)));
  const DecorationDescriptor* d = descriptor(page_.day);
  // With no descriptor for the day, the frame still appears with its back action, so the user can
  // leave the page.
  if (!d) return DayChrome(back, {});
  return DayChrome(back, d->page(PageContext{store_, Palette::card(dark), treeOpensOrnaments_, services_}));
}

ui::View PopoverContent::home() {
  return ui::Component([this](ui::Ctx& c) {
    const bool dark = c.dark();
    AdventStore& store = store_;
    const bool anyOpen = !store.opened().empty();
    ui::Children rows;
    rows.push_back(HomeHeader(store, [this] { go(PopoverPage::settings); }).padding(ui::kBottom, 16));

    const auto version = store.newVersion();
    const auto closed = store.defaults().string("closedUpdateNote");
    // Closing the note hides one version only: with "2.1" stored, 2.1 stays hidden and 2.2 brings
    // the banner back.
    if (version && (!closed || QString::fromStdString(*closed) != *version)) {
      const QString v = *version;
      auto download = [&store] { QDesktopServices::openUrl(QUrl(store.newVersionURL)); };
      // The version is captured by value because the click comes after this build has ended. The
      // announcement after the write makes the host rebuild without the banner.
      auto hide = [&store, v] {
        store.defaults().set("closedUpdateNote", v.toStdString());
        store.objectWillChange.send();
      };
      rows.push_back(
          ui::HStack(ui::VAlign::center, 8,
                     {
                         ui::Button(download, ui::HStack(ui::VAlign::center, 6,
                                                         {
                                                             ui::Symbol("arrow.down.circle.fill")
                                                                 .font(ui::Font::system(12, ui::Weight::semibold))
                                                                 .foreground(Brand::gold),
                                                             ui::Text(QObject::tr("Version ") + v +
                                                                      QObject::tr(" is ready. Download it"))
                                                                 .font(Fonts::text(12, W::semibold))
                                                                 .foreground(ui::Color::primary())
                                                                 .id(QStringLiteral("banner")),
                                                         })
                                                  .contentShape(ui::Rectangle()))
                             .help(QObject::tr("Opens the download page on the Brambleknot website")),
                         ui::Spacer(0),
                         ui::Button(hide, ui::Symbol("xmark")
                                              .font(ui::Font::system(10, ui::Weight::bold))
                                              .foreground(ui::Color::secondary())
                                              .frame(20.0, 20.0)
                                              .contentShape(ui::Rectangle()))
                             .help(QObject::tr("Hide until the next version"))
                             .accessibilityLabel(QObject::tr("Hide")),
                     })
              .padding(ui::kHorizontal, 12)
              .frame(ui::Frame().minHeight(32))
              .background(ui::Capsule().fill(ui::Color::primary().opacity(0.06)).allowsHitTesting(false))
              .overlay(ui::Capsule().strokeBorder(Brand::gold.opacity(0.45), 1).allowsHitTesting(false))
              .padding(ui::kBottom, 14));
    }

    // The grid gets openSettings()'s result, so it can tell when a day has no page. The welcome
    // flag goes in as a getter and setter pair, which keeps this object its one owner.
    rows.push_back(DoorGrid(
        store, kHomeWidth, [this](Day::Id day) { return openSettings(day); },
        WelcomeFlag{[this] { return welcomePending_; }, [this](bool on) { setWelcomePending(on); }}));

    // The hint needs an open door to point at and disappears for good once openSettings() has
    // saved its flag.
    if (anyOpen && !clickedOpenDoor())
      rows.push_back(ui::Text(QObject::tr("Click an open door to change it"))
                         .font(Fonts::text(12, W::semibold))
                         .foreground(ui::Color::secondary())
                         .frame(ui::Frame().maxWidth(ui::infinity))
                         .padding(ui::kTop, 12));

    if (!anyOpen) {
      rows.push_back(ui::Spacer(12).frame(std::nullopt, 12.0));
    } else {
      const ui::View rule = ui::Rectangle().fill(Palette::line(dark)).frame(std::nullopt, 1.0);
      ui::Binding<bool> hideAll{[&store] { return store.hideEverything(); },
                                [&store](bool on) { store.hideEverything.set(on); }};
      // These rows appear once any door is open, but the ornament stack stays disabled until the
      // tree's own door is, since it leads to the tree page.
      rows.push_back(ui::VStack(
          ui::HAlign::center, 0,
          {
              rule.padding(ui::kTop, 16),
              OrnamentStack(store, [this] { openOrnamentBox(); }).disabled(!store.opened().count(Day::tree)),
              rule,
              ui::HStack(
                  ui::VAlign::center, 10,
                  {
                      // The pill takes what the rest leaves: a long name is cut, the row
                      // stays within the page.
                      SetupMenu(store, [this] { go(PopoverPage::setups); }).layoutPriority(-1),
                      ui::Spacer(0),
                      ui::Text(QObject::tr("Hide all"))
                          .font(Fonts::text(13, W::regular))
                          .foreground(ui::Color::secondary())
                          .id(QStringLiteral("hideAll")),
                      If(store.hideShortcut(),
                         KeyCaps({"Ctrl", "Alt", "H"}, 9.5).help(QObject::tr("Ctrl+Alt+H: hide or show everything"))),
                      ui::Toggle(QObject::tr("Hide all"), hideAll)
                          .controlSize(ui::ControlSize::small)
                          .tint(Palette::pine),
                  })
                  .frame(ui::Frame().minHeight(40)),
          }));
    }
    return ui::VStack(ui::HAlign::leading, 0, std::move(rows)).padding(ui::EdgeInsets{20, 24, 6, 24});
  });
}

ui::View PopoverContent::body() {
  return ui::Component([this](ui::Ctx& c) {
    const bool dark = c.dark();
    AdventStore& store = store_;
    // A copy, so the environment closure below keeps the page this build was made for even if
    // page_ changes later.
    const PopoverPage page = page_;
    const ui::Transition fromLeading = ui::Transition::moveFrom(ui::Edge::leading).combined(ui::Transition::fade());
    const ui::Transition fromTrailing = ui::Transition::moveFrom(ui::Edge::trailing).combined(ui::Transition::fade());
    ui::View shown;
    if (page == PopoverPage::home) {
      const auto reveal = store.revealDay();
      ui::View card;
      // Stays an empty view when there is no reveal day, so the overlay below needs no second
      // case.
      if (reveal) {
        const Day::Id day = *reveal;
        // The card counts as having settings only for days 1 to 25. Its id includes the day, so a
        // different reveal day makes a new card instead of altering the old one.
        card = OrnamentReveal(store, day, day >= 1 && day <= 25, [this, day] { openSettings(day); })
                   .transition(ui::Transition::fade())
                   .id(QStringLiteral("reveal-%1").arg(day));
      }
      shown = home().overlay(card).transition(fromLeading);
    } else {
      // The local variable page hides the method of that name, hence this->.
      shown = this->page([this] { go(PopoverPage::home); }, dark).transition(fromTrailing);
    }
    const auto ease = [](double d) { return ui::Animation::easeInOut(d); };
    // The key gives each page its own identity, so a switch removes one view and inserts another
    // and their transitions can run. Home is 0, settings -1, setups -2, and a decoration uses its
    // positive day. The array of sizes reacts to items added or removed, not to an edit that keeps
    // the counts.
    const ui::View stack =
        ZStack({shown.id(page.key())}, ui::Alignment::top())
            .font(Fonts::text(14, W::regular))
            .frame(kWidth, std::nullopt, ui::Alignment::top())
            .background(Fill(Palette::body(dark)).allowsHitTesting(false))
            .clipped()
            .animation(ease(0.25), dark)
            .animation(ease(0.3), store.opened())
            .animation(ease(0.25), store.hidden())
            .animation(ease(0.25),
                       std::array<size_t, 5>{store.stockings().size(), store.gifts().size(), store.savedTrees().size(),
                                             store.setups().size(), store.photos().size()})
            .animation(ease(0.3), store.focusEnd())
            .environment([this, page](ui::Environment& e) {
              e.set<DayTipsKey>(DayTipsSource{[](Day::Id day) { return DayTips::all(day); }, DayTipsCard});
              // Only the tree and Christmas-morning pages link to other decorations.
              if (page == PopoverPage::of(Day::tree) || page == PopoverPage::of(Day::morning))
                e.openDay = [this](int day) { openSettings(Day::Id(day)); };
            });
    return withStore(stack, store);
  });
}

}  // namespace bk::popover
