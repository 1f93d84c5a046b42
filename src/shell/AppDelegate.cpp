#include "shell/AppDelegate.h"

#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QScreen>
#include <QWindow>
#include <cmath>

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
#include "popover/PopoverView.h"
#include "runtime/Art.h"
#include "runtime/DecorationPanel.h"
#include "runtime/Displays.h"
#include "runtime/Fonts.h"
#include "runtime/Quiet.h"
#include "runtime/SeeThrough.h"
#include "runtime/Timer.h"
#include "runtime/WindowSwitchWatcher.h"
#include "shell/FullScreenWatcher.h"
#include "shell/HideHotKey.h"
#include "shell/Popover.h"
#include "shell/SiteFeed.h"
#include "shell/StatusItem.h"
#include "morning/CardInfo.h"
#include "store/AdventStore.h"
#include "tree/TreeWindowController.h"
#include "focus/BlanketController.h"
#include "focus/FireplaceController.h"
#include "focus/WrapController.h"
#include "desk/CountdownController.h"
#include "desk/GingerHouseController.h"
#include "desk/PhotoGarlandController.h"
#include "snow/SnowController.h"
#include "snow/SnowmanController.h"
#include "dock/DockGarlandController.h"
#include "dock/VillageController.h"
#include "dock/SleighController.h"
#include "sky/SantaController.h"
#include "morning/MorningController.h"
#include "dock/LightsController.h"
#include "windows/WreathController.h"
#include "windows/GarlandController.h"
#include "windows/FrostController.h"
#include "menubar/MistletoeController.h"
#include "sky/AuroraController.h"

namespace bk {
namespace {
const QString kTitle = QStringLiteral("Brambleknot: Christmas");
constexpr double kPopoverWidth = 460;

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
  Fonts::registerFonts();
  ui::setPictureSource([](const QString& name) {
    const Art::Image image = Art::image(name);
    return image ? *image : QImage();
  });
  store_->setVersionFeed(std::make_shared<SiteFeed>());
  // Text fields are Qt line edits, which bring the edit shortcuts with them: no Edit menu.
  hideHotKey_ = std::make_unique<HideHotKey>(*store_);
  fullScreenWatcher_ = std::make_unique<FullScreenWatcher>(*store_);
  WindowSwitchWatcher::shared().start();

  statusItem_ = std::make_unique<StatusItem>();
  statusItem_->setToolTip(kTitle);
  trayClicks_ = statusItem_->clicked.connect([this] {
    trayClickedAt_ = Clock::media();
    togglePopover();
  });

  popover_ = std::make_unique<Popover>();
  popoverContent_ = new ui::HostWidget();
  popoverContent_->setAccessibleName(kTitle);
  followAppearance();
  appearanceWatcher_ = Workspace::shared().appearanceChanged.connect([this] { followAppearance(); });
  popoverContent_->setRoot(popover::PopoverView(*store_, [this, alive = std::weak_ptr<bool>(alive_)](double h) {
    if (alive.lock()) setPopoverHeight(h);
  }));
  popoverContent_->rebuildOn(store_->objectWillChange);
  popover_->setContent(popoverContent_);
  popover_->setContentSize(QSize(kPopoverWidth, 790));
  popover_->shouldClose = [this](QPoint global) {
    const bool close = popoverShouldClose(global);
    if (close) closedByClickAt_ = Clock::media();
    return close;
  };
  menuWindow_ = std::make_shared<PopoverMenuWindow>(*popover_);
  tree_ = std::make_unique<TreeWindowController>(*store_, 0);
  CardInfo::treePicture = [this, alive = std::weak_ptr<bool>(alive_)]() -> std::optional<QImage> {
    const auto live = alive.lock();
    return live && *live && tree_ ? tree_->picture() : std::nullopt;
  };
  countdown_ = std::make_unique<CountdownController>(*store_, 0);
  blanket_ = std::make_unique<BlanketController>(*store_);
  mistletoe_ = std::make_unique<MistletoeController>(*store_);
  house_ = std::make_unique<GingerHouseController>(*store_, 0);
  photos_ = std::make_unique<PhotoGarlandController>(*store_, 0);
  fire_ = std::make_unique<FireplaceController>(*store_, 0);
  wrap_ = std::make_unique<WrapController>(*store_);
  snows_.push_back(std::make_unique<SnowController>(*store_, tree_.get(), 0));
  snows_.back()->fire = [fire = fire_.get()] { return fire->warmth(); };
  addSnowman(0, *fire_);
  dockGarland_ = std::make_unique<DockGarlandController>(*store_);
  village_ = std::make_unique<VillageController>(*store_);
  sleighs_ = std::make_unique<SleighController>(*store_);
  lights_ = std::make_unique<LightsController>(*store_);
  santas_.push_back(std::make_unique<SantaController>(*store_, 0));
  santas_.back()->treeWindow = [this] { return tree_ ? tree_->panel : nullptr; };
  for (int i = 0; i < 4; ++i) wreaths_.push_back(std::make_unique<WreathController>(*store_, 0, i));
  garland_ = std::make_unique<GarlandController>(*store_);
  frost_ = std::make_unique<FrostController>(*store_);
  aurora_ = std::make_unique<AuroraController>(*store_);
  morning_ = std::make_unique<MorningController>(*store_, CardInfo::treePicture);
  shown_ = popover_->didShow.connect([this] { menuShown(); });
  closing_ = popover_->willClose.connect([this] { menuClosing(); });
  cardMaker_ = Notifications::observe("BrambleknotOpenCardMaker", [this] { openCardMaker(); });
  // The desktop's own windows don't always take the keyboard when clicked, so a click
  // anywhere outside the popover also closes it (never the tray click that opened it:
  // popoverShouldClose says no for the status item).
  clickWatcher_ = Events::shared().click.connect([this](const Events::Click& c) {
    if (c.down && popover_->isShown()) popover_->clickedOutside(QCursor::pos());
  });

  storeWatcher_ = store_->objectWillChange.connect([this] { scheduleRefresh(); });
  screensWatcher_ = Screens::shared().changed.connect([this] { refresh(); });

  // The minute clock runs straight on the run loop: it is never held with the decorations.
  clock_ = Timer::make(60, true, [this](Timer&) { tick(); });
  clock_->schedule();

  store_->shuffleIfNewDay();
  store_->checkForUpdate(false);
  refresh();
  if (!StatusItem::trayAvailable()) {
    // Without a tray the calendar could not be reached at all; the icon shows once a tray starts.
    log("no system tray on this desktop: the calendar opens at the pointer now, and the icon appears when a tray starts");
    showPopover();
  }
}

// The pages follow the desktop's light or dark scheme and its reduce-motion preference.
void AppDelegate::followAppearance() {
  ui::Environment env;
  env.store = store_.get();
  env.colorScheme = Workspace::shared().darkMode().value_or(false) ? ui::ColorScheme::dark : ui::ColorScheme::light;
  env.reduceMotion = Workspace::shared().reduceMotion().value_or(false);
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
  if (screen) heights = ScreenHeights{double(screen->availableGeometry().height()), double(screen->geometry().height())};
  const auto target = popoverTarget(height, heights);
  if (!target || popover_->contentSize() == QSize(kPopoverWidth, *target)) return;
  RunLoop::nextTurn([this, h = *target, alive = std::weak_ptr<bool>(alive_)] {
    if (alive.lock()) popover_->setContentSize(QSize(kPopoverWidth, h));
  });
}

void AppDelegate::togglePopover() {
  if (popover_->isShown()) {
    popover_->close();
    return;
  }
  // A click that closed the popover as an outside click, reaching a tray that does not say
  // where the icon is, must not open it again.
  if (closedByClickAt_ >= 0 && Clock::media() - closedByClickAt_ < 0.3) return;
  popover_->show(statusItem_ ? statusItem_->geometry() : QRect());
}

void AppDelegate::showPopover() {
  if (!popover_->isShown()) popover_->show(statusItem_ ? statusItem_->geometry() : QRect());
}

void AppDelegate::menuShown() {
  DecorationPanel::setMenuWindow(menuWindow_);
  // Lifted decorations stay under the popover: the stacking manager knows its level.
  StackedWindows::set(menuWindow_->windowNumber(), menuWindow_->level());
  Notifications::post("BrambleknotPopoverShown");
}

void AppDelegate::menuClosing() {
  store_->editingDay.set(std::nullopt);
}

void AppDelegate::openCardMaker() {
  showPopover();
  store_->showYourCard.set(true);
  Notifications::post("BrambleknotShowCardMaker");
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
  SeeThrough::shared().setMode(store_->seeThrough());
  bringBackWhatIsBeingChanged();
  if (hideHotKey_) hideHotKey_->refresh();
  if (fullScreenWatcher_) fullScreenWatcher_->refresh();
  followDisplays();
  const std::size_t displays = std::max<std::size_t>(1, Displays::all().size());
  while (copies_.size() + 1 < displays) {
    const int index = static_cast<int>(copies_.size()) + 1;
    copies_.push_back(std::make_unique<DisplayCopies>(*store_, index));
    snows_.push_back(std::make_unique<SnowController>(*store_, copies_.back()->tree.get(), index));
    snows_.back()->fire = [fire = copies_.back()->fire.get()] { return fire->warmth(); };
    addSnowman(index, *copies_.back()->fire);
    santas_.push_back(std::make_unique<SantaController>(*store_, index));
  }
  if (tree_) tree_->refresh();
  for (const auto& snow : snows_) snow->refresh();
  for (const auto& snowman : snowmen_) snowman->refresh();
  if (countdown_) countdown_->refresh();
  if (blanket_) blanket_->refresh();
  if (mistletoe_) mistletoe_->refresh();
  if (house_) house_->refresh();
  if (photos_) photos_->refresh();
  if (fire_) fire_->refresh();
  if (wrap_) store_->isShowing(17) ? wrap_->start() : wrap_->stop();
  if (dockGarland_) dockGarland_->refresh();
  if (village_) village_->refresh();
  if (sleighs_) sleighs_->refresh();
  if (lights_) lights_->refresh();
  for (const auto& santa : santas_) santa->refresh();
  for (const auto& wreath : wreaths_) wreath->refresh();
  if (garland_) store_->isShowing(11) ? garland_->start() : garland_->stop();
  if (frost_) store_->isShowing(15) ? frost_->start() : frost_->stop();
  if (aurora_) aurora_->refresh();
  if (morning_) morning_->refresh();
  for (const auto& copy : copies_) copy->refresh();
  followCopies();
  updateStatusIcon();
}

// The snowman of a display melts by the fire of that display and steps aside from the popover.
void AppDelegate::addSnowman(int displayIndex, FireplaceController& fire) {
  snowmen_.push_back(std::make_unique<SnowmanController>(*store_, displayIndex));
  snowmen_.back()->setFire([&fire] { return fire.warmth(); });
  snowmen_.back()->menuFrame = [this]() -> std::optional<QRectF> {
    if (!popover_ || !popover_->isShown()) return std::nullopt;
    return Screens::flip(QRectF(popover_->frame()), Screens::shared().primaryHeight());
  };
}

AppDelegate::DisplayCopies::DisplayCopies(AdventStore& store, int displayIndex)
    : tree(std::make_unique<TreeWindowController>(store, displayIndex)),
      fire(std::make_unique<FireplaceController>(store, displayIndex)),
      house(std::make_unique<GingerHouseController>(store, displayIndex)),
      countdown(std::make_unique<CountdownController>(store, displayIndex)),
      photos(std::make_unique<PhotoGarlandController>(store, displayIndex)) {
  for (int i = 0; i < 4; ++i) wreaths.push_back(std::make_unique<WreathController>(store, displayIndex, i));
}

AppDelegate::DisplayCopies::~DisplayCopies() = default;

void AppDelegate::DisplayCopies::refresh() {
  tree->refresh();
  countdown->refresh();
  house->refresh();
  photos->refresh();
  fire->refresh();
  for (const auto& wreath : wreaths) wreath->refresh();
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
    static const std::map<QString, int> companions = {
        {"treeRibbon", 12}, {"treeSnow", 2}, {"snowOnWreath", 2}, {"snowOnCountdown", 2}};
    std::vector<int> ids{*editing};
    for (const auto& [key, value] : snapshot) {
      auto old = lastSettings_.find(key);
      if (old != lastSettings_.end() && old->second == value) continue;
      if (auto c = companions.find(key); c != companions.end()) ids.push_back(c->second);
    }
    if (std::any_of(ids.begin(), ids.end(), [](int d) { return d == 12 || d == 20 || d == 24; })) ids.push_back(1);
    for (const int id : ids)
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
    if (panel->followsDesktopDisplay && panel->displayIndex == 0 &&
        (hadKey || !Displays::screen(panel->frame())))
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
  if (store.opened().count(25) && !hideAll) return {darkPanel ? "menubar_gold_dark" : "menubar_gold_light", false};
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
    statusItem_->setImage(image->scaled(QSize(18, 18) * image->devicePixelRatio(), Qt::KeepAspectRatio,
                                        Qt::SmoothTransformation),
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
