#pragma once
#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Signal.h"
#include "store/SetupValues.h"

namespace bk {

class AdventStore;
class Defaults;
class FullScreenWatcher;
class HideHotKey;
class Popover;
class StatusItem;
class Timer;
class Decorations;
namespace ui {
class HostWidget;
}

// The application: creates the one store, the tray icon with its popover and every
// decoration, and runs the one refresh that brings all decorations in line with the
// store after each turn of the run loop in which the store changed.
class AppDelegate {
 public:
  explicit AppDelegate(Defaults& defaults);
  ~AppDelegate();
  AppDelegate(const AppDelegate&) = delete;
  AppDelegate& operator=(const AppDelegate&) = delete;

  void applicationDidFinishLaunching();
  void togglePopover();
  // Opens the popover unless it shows already (a second launch, a desktop without a tray).
  void showPopover();
  void setPopoverHeight(double height);
  void openCardMaker();
  void refresh();

  AdventStore& store() { return *store_; }
  Popover* popover() { return popover_.get(); }
  StatusItem* statusItem() { return statusItem_.get(); }
  int refreshCount() const { return refreshes_; }

  // The tray picture for the store's state, and whether it is a one-colour template.
  struct StatusPicture {
    QString name;
    bool isTemplate = false;
    bool operator==(const StatusPicture&) const = default;
  };
  static StatusPicture statusPictureFor(const AdventStore& store, bool darkPanel);
  StatusPicture statusPicture() const { return shownPicture_; }

  // The popover's height for a content height on a screen (visible and full heights),
  // or none when the report is to be ignored.
  struct ScreenHeights {
    double visible;
    double full;
  };
  static std::optional<int> popoverTarget(double height, std::optional<ScreenHeights> screen);

 private:
  void openPopover();
  void applyPopoverHeight();
  void makeDecorationsOnceTheIconIsPlaced(QRect iconAtFirst, double waited);
  void followAppearance();
  void menuShown();
  void menuClosing();
  bool popoverShouldClose(QPoint global) const;
  std::optional<double> trayIconX() const;
  bool onStatusItem(QPoint global) const;
  void scheduleRefresh();
  void bringBackWhatIsBeingChanged();
  void followDisplays();
  void followCopies();
  std::optional<QRectF> menuFrame() const;
  void updateStatusIcon();
  void tick();
  SetupValues settingsSnapshot();

  std::unique_ptr<AdventStore> store_;
  SetupValues lastSettings_;
  std::unique_ptr<HideHotKey> hideHotKey_;
  std::unique_ptr<FullScreenWatcher> fullScreenWatcher_;
  std::unique_ptr<StatusItem> statusItem_;
  std::unique_ptr<Popover> popover_;
  ui::HostWidget* popoverContent_ = nullptr;  // owned by the popover
  std::shared_ptr<class PopoverMenuWindow> menuWindow_;
  std::unique_ptr<Decorations> decorations_;
  Subscription storeWatcher_, screensWatcher_, appearanceWatcher_, clickWatcher_, trayClicks_, shown_, closing_,
      cardMaker_;
  std::shared_ptr<Timer> clock_;
  std::string displaysKey_;
  std::shared_ptr<Timer> copyFollower_;
  bool refreshWaiting_ = false;
  bool morningWasPlaying_ = false;
  std::optional<int> popoverHeightWanted_;  // the latest reported height, applied on the next turn
  int refreshes_ = 0;
  double closedByClickAt_ = -1;
  double trayClickedAt_ = -1;
  StatusPicture shownPicture_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace bk
