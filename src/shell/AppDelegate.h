#pragma once
#include <QPoint>
#include <QString>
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
class TreeWindowController;
class CountdownController;
class BlanketController;
class FireplaceController;
class WrapController;
class GingerHouseController;
class PhotoGarlandController;
class SnowController;
class SnowmanController;
class DockGarlandController;
class VillageController;
class SleighController;
class LightsController;
class WreathController;
class GarlandController;
class FrostController;
class StockingsController;
class MistletoeController;
class AuroraController;
class CursorController;
class MorningController;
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
  void addSnowman(int displayIndex, FireplaceController& fire);
  void updateStatusIcon();
  void tick();
  SetupValues settingsSnapshot();

  // The decorations repeated on each further display; position i serves display i + 1.
  struct DisplayCopies {
    DisplayCopies(AdventStore& store, int displayIndex);
    ~DisplayCopies();
    void refresh();
    std::unique_ptr<TreeWindowController> tree;
    std::unique_ptr<FireplaceController> fire;
    std::unique_ptr<GingerHouseController> house;
    std::unique_ptr<CountdownController> countdown;
    std::unique_ptr<PhotoGarlandController> photos;
    std::vector<std::unique_ptr<WreathController>> wreaths;
  };

  std::unique_ptr<AdventStore> store_;
  SetupValues lastSettings_;
  std::unique_ptr<HideHotKey> hideHotKey_;
  std::unique_ptr<FullScreenWatcher> fullScreenWatcher_;
  std::unique_ptr<StatusItem> statusItem_;
  std::unique_ptr<Popover> popover_;
  ui::HostWidget* popoverContent_ = nullptr;  // owned by the popover
  std::shared_ptr<class PopoverMenuWindow> menuWindow_;
  std::unique_ptr<TreeWindowController> tree_;
  std::unique_ptr<BlanketController> blanket_;
  std::unique_ptr<FireplaceController> fire_;
  std::unique_ptr<WrapController> wrap_;
  std::unique_ptr<GingerHouseController> house_;
  std::unique_ptr<CountdownController> countdown_;
  std::unique_ptr<PhotoGarlandController> photos_;
  std::vector<std::unique_ptr<SnowController>> snows_;  // one per display, display 0 first
  std::vector<std::unique_ptr<SnowmanController>> snowmen_;  // one per display, display 0 first
  std::unique_ptr<DockGarlandController> dockGarland_;
  std::unique_ptr<VillageController> village_;
  std::unique_ptr<SleighController> sleighs_;
  std::unique_ptr<LightsController> lights_;
  std::vector<std::unique_ptr<class SantaController>> santas_;  // one per display, display 0 first
  std::vector<std::unique_ptr<WreathController>> wreaths_;  // the first display's four
  std::unique_ptr<GarlandController> garland_;
  std::unique_ptr<FrostController> frost_;
  std::vector<std::unique_ptr<StockingsController>> stockings_;  // one per display index, never removed
  std::unique_ptr<MistletoeController> mistletoe_;
  std::unique_ptr<AuroraController> aurora_;
  std::unique_ptr<CursorController> charm_;
  std::unique_ptr<MorningController> morning_;
  std::vector<std::unique_ptr<DisplayCopies>> copies_;
  Subscription storeWatcher_, screensWatcher_, appearanceWatcher_, clickWatcher_, trayClicks_, shown_, closing_, cardMaker_;
  std::shared_ptr<Timer> clock_;
  std::string displaysKey_;
  std::shared_ptr<Timer> copyFollower_;
  bool refreshWaiting_ = false;
  int refreshes_ = 0;
  double closedByClickAt_ = -1;
  double trayClickedAt_ = -1;
  StatusPicture shownPicture_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace bk
