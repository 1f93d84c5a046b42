#include "shell/AppDelegate.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QWindow>
#include <cmath>
#include <utility>

#include "platform/Clock.h"
#include "platform/Events.h"
#include "platform/Log.h"
#include "platform/Notifications.h"
#include "platform/RunLoop.h"
#include "platform/Screens.h"
#include "platform/StackedWindows.h"
#include "platform/WindowLevel.h"
#include "platform/Workspace.h"
#include "platform/ui/Host.h"
#include "platform/ui/View.h"
#include "platform/x11/Connection.h"
#include "popover/PopoverView.h"
#include "runtime/Art.h"
#include "runtime/DecorationPanel.h"
#include "runtime/Displays.h"
#include "runtime/Fonts.h"
#include "runtime/Quiet.h"
#include "runtime/SeeThrough.h"
#include "runtime/Timer.h"
#include "runtime/WindowSwitchWatcher.h"
#include "settings/SettingsServices.h"
#include "shell/Decorations.h"
#include "shell/FullScreenWatcher.h"
#include "shell/HideHotKey.h"
#include "shell/PhotoDialog.h"
#include "shell/Popover.h"
#include "shell/SiteFeed.h"
#include "shell/StartingOver.h"
#include "shell/StatusItem.h"
#include "store/AdventStore.h"
#include "store/Day.h"
#include "store/Notices.h"

namespace bk {
namespace {
const QString kTitle = QStringLiteral("Brambleknot: Christmas");
constexpr double kPopoverWidth = 460;
constexpr double kDecorationsAfter = 0.05;
// How long the decorations wait for the tray to place the icon, looking this often.
constexpr double kIconWait = 1, kIconLook = 0.03;

// Every window of ours carries the icon in each of its sizes (the overlay panels too), so
// it comes in the sizes a window list shows, never the full 512-pixel picture.
QIcon windowIcon() {
  QIcon icon;
  const Art::Image art = Art::image("appicon");
  if (!art) return icon;
  for (int side : {16, 32, 48, 64, 128})
    icon.addPixmap(QPixmap::fromImage(art->scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
  return icon;
}

}  // namespace

// The popover's window as the decoration panels see it.
class PopoverMenuWindow : public DecorationPanel::MenuWindow {
 public:
  explicit PopoverMenuWindow(Popover& popover) : popover_(popover) {}
  bool isVisible() const override { return popover_.isShown(); }
  int level() const override { return WindowLevel::popUpMenu; }
  std::uint32_t windowNumber() const override {
    return popover_.window() ? static_cast<std::uint32_t>(popover_.window()->winId()) : 0;
  }

 private:
  Popover& popover_;
};

AppDelegate::AppDelegate(Defaults& defaults) : store_(std::make_unique<AdventStore>(defaults)) {
  Displays::useDefaults(&defaults);
}

AppDelegate::~AppDelegate() {
  *alive_ = false;
  if (clock_) clock_->invalidate();
  if (copyFollower_) copyFollower_->invalidate();
}

void AppDelegate::applicationDidFinishLaunching() {
  // The tray icon before anything else: the tray embeds it while the rest of the launch runs.
  store_->shuffleIfNewDay();
  statusItem_ = std::make_unique<StatusItem>();
  statusItem_->setToolTip(kTitle);
  trayClicks_ = statusItem_->clicked.connect([this] {
    trayClickedAt_ = Clock::media();
    togglePopover();
  });
  updateStatusIcon();
  if (auto* qt = x11::Connection::qt()) xcb_flush(qt);
  const QRect iconAtFirst = statusItem_->geometry();

  Fonts::registerFonts();
  QApplication::setWindowIcon(windowIcon());
  // Pages draw the same premultiplied bitmaps as the decorations: one copy of each picture.
  ui::setPictureSource([](const QString& name) {
    const Art::Image image = Art::picture(name);
    return image ? *image : QImage();
  });
  store_->setVersionFeed(std::make_shared<SiteFeed>());
  // Text fields are Qt line edits, which bring the edit shortcuts with them: no Edit menu.
  hideHotKey_ = std::make_unique<HideHotKey>(*store_);
  fullScreenWatcher_ = std::make_unique<FullScreenWatcher>(*store_);
  WindowSwitchWatcher::shared().start();

  popover_ = std::make_unique<Popover>();
  popoverContent_ = new ui::HostWidget();
  popoverContent_->holdWhileHidden();
  popoverContent_->setAccessibleName(kTitle);
  followAppearance();
  appearanceWatcher_ = Workspace::shared().appearanceChanged.connect([this] { followAppearance(); });
  popoverContent_->setRoot(popover::PopoverView(
      *store_, decorationDescriptors(),
      [this, alive = std::weak_ptr<bool>(alive_)](double h) {
        if (alive.lock()) setPopoverHeight(h);
      },
      PageServices{[this](Day::Id door) { return decorations_ ? decorations_->find(door, 0) : nullptr; },
                   runPhotoDialog}));
  popoverContent_->rebuildOn(store_->objectWillChange);
  popover_->setContent(popoverContent_);
  popover_->setContentSize(QSize(kPopoverWidth, 790));
  popover_->shouldClose = [this](QPoint global) {
    const bool close = popoverShouldClose(global);
    if (close) closedByClickAt_ = Clock::media();
    return close;
  };
  menuWindow_ = std::make_shared<PopoverMenuWindow>(*popover_);
  SettingsServices::shared().eraseEverythingAndRelaunch = [](AdventStore& store) {
    eraseEverythingAndRelaunch(store.defaults(), QCoreApplication::applicationFilePath());
  };
  shown_ = popover_->didShow.connect([this] { menuShown(); });
  closing_ = popover_->willClose.connect([this] { menuClosing(); });
  cardMaker_ = Notifications::observe(kOpenCardMaker, [this] { openCardMaker(); });
  // The desktop's own windows don't always take the keyboard when clicked, so a click
  // anywhere outside the popover also closes it (never the tray click that opened it:
  // popoverShouldClose says no for the status item).
  clickWatcher_ = Events::shared().click.connect([this](const Events::Click& c) {
    if (c.down && c.button <= 3 && popover_->isShown()) popover_->clickedOutside(QCursor::pos());
  });

  storeWatcher_ = store_->objectWillChange.connect([this] { scheduleRefresh(); });
  screensWatcher_ = Screens::shared().changed.connect([this] { refresh(); });

  // The minute clock runs straight on the run loop: it is never held with the decorations.
  clock_ = Timer::make(60, true, [this](Timer&) { tick(); });
  clock_->schedule();

  store_->checkForUpdate(false);
  refresh();
  makeDecorationsOnceTheIconIsPlaced(iconAtFirst, 0);
  if (!StatusItem::trayAvailable()) {
    // Without a tray the calendar could not be reached at all; the icon shows once a tray starts.
    log("no system tray on this desktop: the calendar opens at the pointer now, and the icon appears when a tray "
        "starts");
    showPopover();
  }
}

// Making every open door's decoration holds the run loop for a second or more, and the icon
// is drawn only when the run loop turns after the tray has placed it: they wait until the
// tray has moved the icon from where it was made (a tray that never says where its icons
// are, at most kIconWait). The calendar's content and its door pictures are made when it
// first opens: made after the decorations, they stay on top of the decorations' peak.
void AppDelegate::makeDecorationsOnceTheIconIsPlaced(QRect iconAtFirst, double waited) {
  const auto alive = std::weak_ptr<bool>(alive_);
  if (StatusItem::trayAvailable() && statusItem_->geometry() == iconAtFirst && waited < kIconWait) {
    RunLoop::after(kIconLook, [this, alive, iconAtFirst, waited] {
      if (alive.lock()) makeDecorationsOnceTheIconIsPlaced(iconAtFirst, waited + kIconLook);
    });
    return;
  }
  RunLoop::after(kDecorationsAfter, [this, alive] {
    if (!alive.lock()) return;
    decorations_ = std::make_unique<Decorations>(*store_, [this] { return menuFrame(); });
    refresh();
  });
}

// The pages follow the desktop's light or dark scheme and its reduce-motion preference.
void AppDelegate::followAppearance() {
  ui::Environment env;
  env.colorScheme = Workspace::shared().darkMode().value_or(false) ? ui::ColorScheme::dark : ui::ColorScheme::light;
  env.reduceMotion = bk::reduceMotion();
  popoverContent_->setEnvironment(env);
}

void AppDelegate::scheduleRefresh() {
  RunLoop::nextTurn([this, alive = std::weak_ptr<bool>(alive_)] {
    if (!alive.lock() || refreshWaiting_) return;
    refreshWaiting_ = true;
    // Yield once more, so every change of this turn is in before the refresh reads them.
    RunLoop::nextTurn([this, alive] {
      if (!alive.lock()) return;
      refreshWaiting_ = false;
      refresh();
    });
  });
}

void AppDelegate::tick() {
  store_->shuffleIfNewDay();
  store_->checkForUpdate(false);
  store_->objectWillChange.send();
}

std::optional<int> AppDelegate::popoverTarget(double height, std::optional<ScreenHeights> screen) {
  if (!(height > 100)) return std::nullopt;  // also drops a height that is no number
  // A screen with no output enabled reports no height: the popover stays usable all the same.
  const double cap = screen ? std::max(std::min(screen->visible - 30, screen->full * 0.8), 240.0) : 720;
  return static_cast<int>(std::min(cap, std::ceil(height)));
}

void AppDelegate::setPopoverHeight(double height) {
  QScreen* screen = nullptr;
  if (statusItem_ && !statusItem_->geometry().isEmpty())
    screen = QGuiApplication::screenAt(statusItem_->geometry().center());
  if (!screen) screen = QGuiApplication::primaryScreen();
  std::optional<ScreenHeights> heights;
  if (screen)
    heights = ScreenHeights{double(screen->availableGeometry().height()), double(screen->geometry().height())};
  const auto target = popoverTarget(height, heights);
  if (!target) return;
  // Several reports in one turn: the last one wins, even when it is the size already shown.
  const bool waiting = popoverHeightWanted_.has_value();
  popoverHeightWanted_ = *target;
  if (waiting) return;
  RunLoop::nextTurn([this, alive = std::weak_ptr<bool>(alive_)] {
    if (alive.lock()) applyPopoverHeight();
  });
}

void AppDelegate::applyPopoverHeight() {
  if (!popoverHeightWanted_) return;
  const QSize size(kPopoverWidth, *std::exchange(popoverHeightWanted_, std::nullopt));
  if (popover_->contentSize() != size) popover_->setContentSize(size);
}

// A closed calendar is not rebuilt for each change: it is brought up to date, at the
// height it then asks for, just before it shows.
void AppDelegate::openPopover() {
  popoverContent_->refresh();
  applyPopoverHeight();
  popover_->show(statusItem_ ? statusItem_->geometry() : QRect());
}

void AppDelegate::togglePopover() {
  if (popover_->isShown()) {
    popover_->close();
    return;
  }
  // A click that closed the popover as an outside click, reaching a tray that does not say
  // where the icon is, must not open it again.
  if (closedByClickAt_ >= 0 && Clock::media() - closedByClickAt_ < 0.3) return;
  openPopover();
}

void AppDelegate::showPopover() {
  if (!popover_->isShown()) openPopover();
}

void AppDelegate::menuShown() {
  DecorationPanel::setMenuWindow(menuWindow_);
  // Lifted decorations stay under the popover: the stacking manager knows its level.
  StackedWindows::set(menuWindow_->windowNumber(), menuWindow_->level());
  if (decorations_) decorations_->followTray({trayIconX(), menuFrame(), true});
  store_->popoverOpen.set(true);
  Notifications::post(kPopoverShown);
}

void AppDelegate::menuClosing() {
  if (decorations_) decorations_->followTray({trayIconX(), std::nullopt, true});
  store_->editingDay.set(std::nullopt);
  store_->popoverOpen.set(false);
}

void AppDelegate::openCardMaker() {
  showPopover();
  store_->showYourCard.set(true);
  Notifications::post(kShowCardMaker);
}

// The tray icon's middle, when the tray tells where the icon is.
std::optional<double> AppDelegate::trayIconX() const {
  if (!statusItem_ || statusItem_->geometry().isEmpty()) return std::nullopt;
  return QRectF(statusItem_->geometry()).center().x();
}

bool AppDelegate::popoverShouldClose(QPoint global) const {
  if (onStatusItem(global)) return false;  // the tray icon's own click toggles it
  const QPointF point = Screens::flip(QPointF(global), Screens::shared().primaryHeight());
  for (const auto& panel : DecorationPanel::all())
    if (panel->isLifted() && panel->isVisible() && panel->frame().contains(point)) return false;
  return true;
}

// Whether a click at a global (y-down) point is on the tray icon. A tray that keeps the
// icon's place to itself (StatusNotifier hosts): the click that has just reached the icon.
bool AppDelegate::onStatusItem(QPoint global) const {
  if (!statusItem_) return false;
  const QRect icon = statusItem_->geometry();
  if (!icon.isEmpty()) return icon.contains(global);
  return trayClickedAt_ >= 0 && Clock::media() - trayClickedAt_ < 0.5;
}

void AppDelegate::refresh() {
  ++refreshes_;
  DecorationPanel::setHiddenFromSharing(store_->hideFromSharing());
  DecorationPanel::setWelcomeUntil(store_->welcomeUntil());
  SeeThrough::shared().setMode(store_->seeThrough());
  bringBackWhatIsBeingChanged();
  if (hideHotKey_) hideHotKey_->refresh();
  if (fullScreenWatcher_) fullScreenWatcher_->refresh();
  followDisplays();
  if (decorations_) {
    decorations_->followTray({trayIconX(), menuFrame(), false});
    decorations_->refresh();
  }
  // Christmas morning plays over everything of ours: the calendar that started it makes way.
  const bool morning = store_->morningPlaying();
  if (morning && !morningWasPlaying_ && popover_ && popover_->isShown()) popover_->close();
  morningWasPlaying_ = morning;
  followCopies();
  updateStatusIcon();
}

// Where the snowman and the stockings step aside from: the popover's frame while it shows.
std::optional<QRectF> AppDelegate::menuFrame() const {
  if (!popover_ || !popover_->isShown()) return std::nullopt;
  return Screens::flip(QRectF(popover_->frame()), Screens::shared().primaryHeight());
}

SetupValues AppDelegate::settingsSnapshot() {
  SetupValues snapshot = store_->setupValues();
  QStringList gifts, stockings, photos;
  for (const auto& g : store_->gifts()) gifts << g.person + "|" + g.idea + "|" + rawText(g.status);
  for (const auto& s : store_->stockings()) stockings << s.name + "|" + s.design;
  for (const auto& p : store_->photos()) photos << p.file + "|" + rawText(p.shape);
  snapshot["gifts"] = gifts.join(',');
  snapshot["stockings"] = stockings.join(',');
  snapshot["photos"] = photos.join(',');
  return snapshot;
}

void AppDelegate::bringBackWhatIsBeingChanged() {
  SetupValues snapshot = settingsSnapshot();
  const auto editing = store_->editingDay();
  if (!lastSettings_.empty() && snapshot != lastSettings_ && editing) {
    std::vector<QString> changed;
    for (const auto& [key, value] : snapshot) {
      auto old = lastSettings_.find(key);
      if (old == lastSettings_.end() || old->second != value) changed.push_back(key);
    }
    for (const Day::Id id : doorsBroughtBack(decorationDescriptors(), *editing, changed))
      if (store_->hidden().count(id)) store_->hidden.edit([id](DaySet& s) { s.erase(id); });
  }
  lastSettings_ = std::move(snapshot);
}

void AppDelegate::followDisplays() {
  const std::string key = Displays::arrangement();
  if (key == displaysKey_) return;
  const bool hadKey = !displaysKey_.empty();
  displaysKey_ = key;
  for (const auto& panel : DecorationPanel::all())
    if (panel->followsDesktopDisplay && panel->displayIndex == 0 && (hadKey || !Displays::screen(panel->frame())))
      Displays::bringOnto(*panel);
}

void AppDelegate::followCopies() {
  Displays::placeCopies();
  const bool every = store_->defaults().string("decorationDisplay").value_or("dock") == "every";
  if (every && Displays::all().size() >= 2) {
    if (copyFollower_) return;
    copyFollower_ = Timer::make(0.25, true, [](Timer&) { Displays::placeCopies(); });
    Quiet::add(copyFollower_);
    return;
  }
  if (copyFollower_) {
    copyFollower_->invalidate();
    copyFollower_.reset();
  }
}

AppDelegate::StatusPicture AppDelegate::statusPictureFor(const AdventStore& store, bool darkPanel) {
  const bool hideAll = store.hideEverything();
  if (store.doorsReady() > 0 && !hideAll) return {darkPanel ? "menubar_color_dark" : "menubar_color_light", false};
  if (store.opened().count(Day::morning) && !hideAll)
    return {darkPanel ? "menubar_gold_dark" : "menubar_gold_light", false};
  return {"menubar_outline", true};
}

void AppDelegate::updateStatusIcon() {
  if (!statusItem_) return;
  // Most desktop panels are dark whatever the theme; a desktop that says it is light gets the light pair.
  const bool dark = Workspace::shared().darkMode().value_or(true);
  const StatusPicture picture = statusPictureFor(*store_, dark);
  if (picture == shownPicture_) return;
  shownPicture_ = picture;
  const Art::Image image = Art::image(picture.name);
  if (image) {
    statusItem_->setImage(
        image->scaled(QSize(18, 18) * image->devicePixelRatio(), Qt::KeepAspectRatio, Qt::SmoothTransformation),
        picture.isTemplate, dark);
    statusItem_->setToolTip(kTitle);
  } else {
    // Without its pictures the icon still has to be findable: the theme's calendar, or a plain door.
    QImage fallback = QIcon::fromTheme("x-office-calendar").pixmap(18, 18).toImage();
    if (fallback.isNull()) {
      fallback = QImage(36, 36, QImage::Format_ARGB32_Premultiplied);
      fallback.setDevicePixelRatio(2);
      fallback.fill(Qt::transparent);
      QPainter p(&fallback);
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(QPen(Qt::white, 1.5));
      p.drawRoundedRect(QRectF(4, 2, 10, 14), 1.5, 1.5);
      p.drawEllipse(QPointF(11.5, 9.5), 0.8, 0.8);
    }
    statusItem_->setImage(fallback, false, dark);
  }
}

}  // namespace bk
