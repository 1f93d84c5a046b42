#include <QObject>
#include "popover/PopoverContent.h"

#include <QDesktopServices>
#include <QUrl>

#include "platform/Defaults.h"
#include "platform/Notifications.h"
#include "popover/DoorGrid.h"
#include "components/StoreBindings.h"
#include "components/Chrome.h"
#include "components/DayHeader.h"
#include "components/Rows.h"
#include "components/StoreEnvironment.h"
#include "dock/DockGarlandPage.h"
#include "dock/VillagePage.h"
#include "dock/SleighPage.h"
#include "sky/SantaPage.h"
#include "sky/CursorPage.h"
#include "desk/CountdownPage.h"
#include "desk/GingerHousePage.h"
#include "desk/PhotoGarlandPage.h"
#include "dock/LightsPage.h"
#include "focus/BlanketPage.h"
#include "focus/FocusPage.h"
#include "focus/WrapPage.h"
#include "menubar/StockingsPage.h"
#include "menubar/MistletoePage.h"
#include "morning/MorningPage.h"
#include "popover/DayTips.h"
#include "popover/Look.h"
#include "popover/OrnamentReveal.h"
#include "popover/PopoverView.h"
#include "runtime/Fonts.h"
#include "snow/Page02Snow.h"
#include "snow/SnowmanPage.h"
#include "store/Door.h"
#include "tree/Page01Tree.h"
#include "tree/Page12TreeLights.h"
#include "tree/Page24TreeTop.h"
#include "windows/Page04Wreath.h"
#include "windows/GarlandPage.h"
#include "windows/FrostPage.h"
#include "settings/SettingsPage.h"
#include "settings/SetupPages.h"
#include "sky/AuroraPage.h"
#include "gifts/GiftListPage.h"
#include "store/AdventStore.h"

namespace bk::popover {
using namespace ui;
using W = Fonts::TextWeight;

namespace {
constexpr double kWidth = 460, kHomeWidth = 412;

// The page of a decoration or of the settings whose own content is not built yet:
// only its shared frame, with the way back.
View PageOf(AdventStore& store, PopoverPage page, std::function<void()> back, bool dark, bool treeOpensOrnaments) {
  if (page == PopoverPage::tree) return DayChrome(back, {Page01Tree(Palette::card(dark), treeOpensOrnaments)});
  if (page == PopoverPage::treeLights) return DayChrome(back, {Page12TreeLights(Palette::card(dark))});
  if (page == PopoverPage::treeTop) return DayChrome(back, {Page24TreeTop(Palette::card(dark))});
  if (page == PopoverPage::snow) return DayChrome(back, SnowPage(store, Palette::card(dark)));
  if (page == PopoverPage::snowman) return DayChrome(back, SnowmanPage(store, Palette::card(dark)));
  if (page == PopoverPage::settings) return PageChrome(QObject::tr("Settings"), QString(), back, SettingsPage(store, back));
  if (page == PopoverPage::setups)
    return PageChrome(QObject::tr("My setups"), QString(), back, SetupsPage(store, Palette::card(dark)));
  if (page == PopoverPage::dockGarland) return DayChrome(back, DockGarlandPage(store));
  if (page == PopoverPage::village) return DayChrome(back, VillagePage(store));
  if (page == PopoverPage::sleighs) return DayChrome(back, SleighPage(store));
  if (page == PopoverPage::santa) return DayChrome(back, SantaPage(store));
  if (page == PopoverPage::lights) return DayChrome(back, LightsPage(store));
  if (page == PopoverPage::focus) return DayChrome(back, FocusPage(store, Palette::card(dark)));
  if (page == PopoverPage::wrap) return DayChrome(back, WrapPage(store, Palette::card(dark)));
  if (page == PopoverPage::blanket) return DayChrome(back, BlanketPage(store, Palette::card(dark)));
  if (page == PopoverPage::gingerHouse) return DayChrome(back, GingerHousePage(store));
  if (page == PopoverPage::photos) return DayChrome(back, PhotoGarlandPage(store));
  if (page == PopoverPage::countdown) return DayChrome(back, CountdownPage(store));
  if (page == PopoverPage::wreath) return DayChrome(back, WreathPage(store));
  if (page == PopoverPage::garland) return DayChrome(back, GarlandPage(store));
  if (page == PopoverPage::frost) return DayChrome(back, FrostPage(store));
  if (page == PopoverPage::stockings) return DayChrome(back, {StockingsPage(store, Palette::card(dark))});
  if (page == PopoverPage::mistletoe) return DayChrome(back, MistletoePage(store, Palette::card(dark)));
  if (page == PopoverPage::aurora) return DayChrome(back, AuroraPage(store));
  if (page == PopoverPage::cursor) return DayChrome(back, CursorPage(store));
  if (page == PopoverPage::gifts) return DayChrome(back, GiftListPage(store, Palette::card(dark)));
  if (page == PopoverPage::morning) return DayChrome(back, {MorningPage()});
  const int day = *dayFor(page);
  return DayChrome(back, {DayHeader(day, QString::fromUtf8(AdventStore::days[day - 1].title), QString(), showing(store, day))});
}
}  // namespace

PopoverContent::PopoverContent(AdventStore& store) : store_(store) {
  shown_ = Notifications::observe(kPopoverShown, [this] { popoverShown(); });
  cardMaker_ = Notifications::observe(kShowCardMaker, [this] { showCardMaker(); });
}

void PopoverContent::announce() { store_.objectWillChange.send(); }

bool PopoverContent::clickedOpenDoor() const { return store_.defaults().boolean("clickedOpenDoor"); }

void PopoverContent::setWelcomePending(bool on) {
  if (welcomePending_ == on) return;
  welcomePending_ = on;
  announce();
}

void PopoverContent::go(PopoverPage page) {
  withAnimation(Animation::easeInOut(0.28), [&] {
    page_ = page;
    announce();
  });
  store_.editingDay.set(dayFor(page));
}

bool PopoverContent::openSettings(int day) {
  const auto page = pageFor(day);
  if (!page) return false;
  store_.defaults().set("clickedOpenDoor", true);
  if (*page == PopoverPage::tree) treeOpensOrnaments_ = false;
  go(*page);
  return true;
}

void PopoverContent::openOrnamentBox() {
  treeOpensOrnaments_ = true;
  go(PopoverPage::tree);
}

void PopoverContent::popoverShown() {
  store_.editingDay.set(dayFor(page_));
  if (store_.opened().empty()) setWelcomePending(true);
}

void PopoverContent::showCardMaker() {
  if (page_ != PopoverPage::morning) openSettings(Door::morning);
}

View PopoverContent::home() {
  return Component([this](Ctx& c) {
    const bool dark = c.dark();
    AdventStore& store = store_;
    const bool anyOpen = !store.opened().empty();
    Children rows;
    rows.push_back(HomeHeader(store, [this] { go(PopoverPage::settings); }).padding(kBottom, 16));

    const auto version = store.newVersion();
    const auto closed = store.defaults().string("closedUpdateNote");
    if (version && (!closed || QString::fromStdString(*closed) != *version)) {
      const QString v = *version;
      auto download = [&store] { QDesktopServices::openUrl(QUrl(store.newVersionURL)); };
      auto hide = [&store, v] {
        store.defaults().set("closedUpdateNote", v.toStdString());
        store.objectWillChange.send();
      };
      rows.push_back(
          HStack(VAlign::center, 8, {
              Button(download, HStack(VAlign::center, 6, {
                                   Symbol("arrow.down.circle.fill").font(Font::system(12, Weight::semibold))
                                       .foreground(Brand::gold),
                                   Text(QObject::tr("Version ") + v + QObject::tr(" is ready. Download it"))
                                       .font(Fonts::text(12, W::semibold)).foreground(Color::primary())
                                       .id(QStringLiteral("banner")),
                               }).contentShape(Rectangle()))
                  .help(QObject::tr("Opens the download page on the Brambleknot website")),
              Spacer(0),
              Button(hide, Symbol("xmark").font(Font::system(10, Weight::bold)).foreground(Color::secondary())
                               .frame(20.0, 20.0).contentShape(Rectangle()))
                  .help(QObject::tr("Hide until the next version"))
                  .accessibilityLabel(QObject::tr("Hide")),
          })
              .padding(kHorizontal, 12)
              .frame(Frame().minHeight(32))
              .background(Capsule().fill(Color::primary().opacity(0.06)).allowsHitTesting(false))
              .overlay(Capsule().strokeBorder(Brand::gold.opacity(0.45), 1).allowsHitTesting(false))
              .padding(kBottom, 14));
    }

    rows.push_back(DoorGrid(store, kHomeWidth, [this](int day) { return openSettings(day); },
                            WelcomeFlag{[this] { return welcomePending_; }, [this](bool on) { setWelcomePending(on); }}));

    if (anyOpen && !clickedOpenDoor())
      rows.push_back(Text(QObject::tr("Click an open door to change it")).font(Fonts::text(12, W::semibold))
                         .foreground(Color::secondary()).frame(Frame().maxWidth(infinity)).padding(kTop, 12));

    if (!anyOpen) {
      rows.push_back(Spacer(12).frame(std::nullopt, 12.0));
    } else {
      const View rule = Rectangle().fill(Palette::line(dark)).frame(std::nullopt, 1.0);
      Binding<bool> hideAll{[&store] { return store.hideEverything(); }, [&store](bool on) { store.hideEverything.set(on); }};
      rows.push_back(VStack(HAlign::center, 0, {
          rule.padding(kTop, 16),
          OrnamentStack(store, [this] { openOrnamentBox(); }).disabled(!store.opened().count(Door::tree)),
          rule,
          HStack(VAlign::center, 10, {
              SetupMenu(store, [this] { go(PopoverPage::setups); }),
              Spacer(0),
              Text(QObject::tr("Hide all")).font(Fonts::text(13, W::regular)).foreground(Color::secondary()),
              If(store.hideShortcut(), KeyCaps({"Ctrl", "Alt", "H"}, 9.5)
                                           .help(QObject::tr("Ctrl+Alt+H: hide or show everything"))),
              Toggle(QObject::tr("Hide all"), hideAll).controlSize(ControlSize::small).tint(Palette::pine),
          }).frame(Frame().minHeight(40)),
      }));
    }
    return VStack(HAlign::leading, 0, std::move(rows)).padding(EdgeInsets{20, 24, 6, 24});
  });
}

View PopoverContent::body() {
  return Component([this](Ctx& c) {
    const bool dark = c.dark();
    AdventStore& store = store_;
    const PopoverPage page = page_;
    const Transition fromLeading = Transition::moveFrom(Edge::leading).combined(Transition::fade());
    const Transition fromTrailing = Transition::moveFrom(Edge::trailing).combined(Transition::fade());
    View shown;
    if (page == PopoverPage::home) {
      const auto reveal = store.revealDay();
      View card;
      if (reveal) {
        const int day = *reveal;
        card = OrnamentReveal(store, day, day >= 1 && day <= 25, [this, day] { openSettings(day); })
                   .transition(Transition::fade())
                   .id(QStringLiteral("reveal-%1").arg(day));
      }
      shown = home().overlay(card).transition(fromLeading);
    } else {
      shown = PageOf(store, page, [this] { go(PopoverPage::home); }, dark, treeOpensOrnaments_).transition(fromTrailing);
    }
    const auto ease = [](double d) { return Animation::easeInOut(d); };
    const View stack = ZStack({shown.id(static_cast<int>(page))}, Alignment::top())
        .font(Fonts::text(14, W::regular))
        .frame(kWidth, std::nullopt, Alignment::top())
        .background(Fill(Palette::body(dark)).allowsHitTesting(false))
        .clipped()
        .animation(ease(0.25), dark)
        .animation(ease(0.3), store.opened())
        .animation(ease(0.25), store.hidden())
        .animation(ease(0.25), std::array<size_t, 5>{store.stockings().size(), store.gifts().size(),
                                                      store.savedTrees().size(), store.setups().size(),
                                                      store.photos().size()})
        .animation(ease(0.3), store.focusEnd())
        .environment([this, page](Environment& e) {
          e.set<DayTipsKey>(DayTipsSource{[](int day) { return DayTips::all(day); }, DayTipsCard});
          // Only the tree and Christmas-morning pages link to other decorations.
          if (page == PopoverPage::tree || page == PopoverPage::morning)
            e.openDay = [this](int day) { openSettings(day); };
        });
    return withStore(stack, store);
  });
}

}  // namespace bk::popover
