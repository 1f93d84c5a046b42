#pragma once
#include <QPointF>
#include <QString>
#include <QTimeZone>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Defaults.h"
#include "platform/Signal.h"
#include "store/Day.h"
#include "store/DecorationOptions.h"
#include "store/Published.h"
#include "store/SetupValues.h"
#include "store/StoreIO.h"
#include "store/StoreOptions.h"
#include "store/Updates.h"

namespace bk {

// One row of the door tables: a decoration id and its name.
struct DayInfo {
  Day::Id day;
  const char* title;
};

// The one store of every setting and every piece of shared state. Pages change
// the system by assigning its properties and calling its operations;
// decorations follow when its change announcement has led to a refresh. Main
// thread only.
class AdventStore {
 public:
  // Loads every property from `defaults`, which must outlive the store.
  explicit AdventStore(Defaults& defaults);
  AdventStore(const AdventStore&) = delete;
  AdventStore& operator=(const AdventStore&) = delete;

  // Fires on every assignment of a published property, before the value is
  // stored.
  Signal<> objectWillChange;

#define BK_SETTING(T, name, def, load, observer) Published<T> name{this, #name, true, observer};
#define BK_STATE(T, name, start) Published<T> name{this, #name, false};
#define BK_PLAIN(T, name, def, load) Stored<T> name{this, #name};
#include "store/StoreProperties.def"
#undef BK_SETTING
#undef BK_STATE
#undef BK_PLAIN

  // Update check (not published, not saved).
  QString newVersionURL;
  OptionalDate updateCheckedAt;

  Defaults& defaults() const { return defaults_; }

  // Visits every published property, in table order (`p.isSaved()` tells
  // settings from state).
  template <class F>
  void forEachPublished(F&& visit) {
#define BK_SETTING(T, name, def, load, observer) visit(name);
#define BK_STATE(T, name, start) visit(name);
#define BK_PLAIN(T, name, def, load)
#include "store/StoreProperties.def"
#undef BK_SETTING
#undef BK_STATE
#undef BK_PLAIN
  }

  // Every decoration setting a saved setup carries, as text (no side effects).
  SetupValues setupValues();
  // Writes back every value of the map that reads and differs, in key-table
  // order.
  void applySetupValues(const SetupValues& values);

  // --- Saved setups: at most four named snapshots of the decorations.
  void saveSetup();
  void useSetup(const QUuid& id);
  void updateSetup(const QUuid& id);
  void deleteSetup(const QUuid& id);
  // Whether the decorations as they are now are not what the setup describes.
  bool differs(const SavedSetup& setup);

  // The greeting card's photos: the picked ones in order, else the first four.
  Photos cardPhotos() const;

  // --- Door tables.
  static const std::array<DayInfo, 25> days;
  static const std::array<Day::Id, 25> doorOrder;
  static const std::array<const char*, 25> ornamentArt;
  static const std::array<const char*, 25> ornamentNames;
  static const std::array<QPointF, 27> hangSlots;
  enum class DockDecoration { snow, sleighs, lights, garland, village };
  static constexpr std::array<DockDecoration, 5> dockDecorations{DockDecoration::snow, DockDecoration::sleighs,
                                                                 DockDecoration::lights, DockDecoration::garland,
                                                                 DockDecoration::village};
  static Day::Id dayOf(DockDecoration d);
  static std::optional<DockDecoration> dockDecorationFor(Day::Id day);
  static QString ornamentTitle(const QString& art);
  static QString ornamentSource(const QString& art);
  static int doorNumber(Day::Id day);

  // --- Door calendar and rules.
  // The zone the door calendar counts days in: `startZone` when it is one of
  // the system's zone ids, otherwise the user's current zone.
  QTimeZone doorZone() const;
  // Only an id the system lists names a zone: any other text could lead the
  // zone reader to a file outside the zone folder.
  static bool isKnownZone(const QString& id);
  int daysOwned() const;
  bool isUnlocked(Day::Id day) const;
  bool allOthersOpen() const;
  int othersShut() const;
  int doorsReady() const;
  bool isShowing(Day::Id day) const;
  // Whether a decoration stands over the windows for the user to see: its page
  // is open, or the morning show plays.
  bool isLifted(Day::Id day) const;
  // The same for the tree and the gifts under it, whose pages are four: the
  // tree's, its lights', its top's and the gift list.
  bool isTreeLifted() const;
  static QString dayStamp(Date date);
  static int calendarDay(Date date);
  static bool tipsDue(Day::Id day, const Defaults& defaults);
  // Whether this version reads or writes the settings key: the store's, and
  // those the decorations and the popover keep for themselves. Other keys are
  // not carried in saves.
  static bool isKnownKey(const std::string& key);
  static bool isAfterDark(Date date);

  // --- Hiding, showing and the Dock.
  void toggle(Day::Id day);
  void bringBack(std::initializer_list<Day::Id> days);
  bool dockDecorationOn(DockDecoration d) const;
  void giveDock(DockDecoration winner);

  // --- Opening a door. The end of the fade-in window for newly shown
  // decoration panels.
  OptionalDate welcomeUntil() const { return welcomeUntil_; }
  void openChecked(Day::Id day);
  void open(Day::Id day, bool checked);

  // --- Texts.
  std::optional<int> countdownSleeps(Date now) const;
  QString countdownPhrase(int n) const;
  struct CountdownPage {
    QString number;
    QString words;
    bool operator==(const CountdownPage&) const = default;
  };
  CountdownPage countdownPageToday(Date now) const;
  QString greeting(Date at) const;
  QStringList morningNames() const;
  Ornaments nameOrnaments() const;
  void setNames(const QString& first, const QString& last, bool welcoming);
  static QString household(const QString& lastName);

  // --- Ornaments on the tree.
  QStringList collectedOrnaments() const;
  void hang(const QString& art);
  void hangName(const QString& text);
  int count(const QString& art) const;
  void takeDown(const QString& art);
  void removeOrnament(const QUuid& id);
  void moveOrnament(const QUuid& id, double x, double y);
  void shuffleTree();
  void shuffleIfNewDay();
  bool showsTreeRibbon() const;
  bool showsTreeStar() const;
  bool canSaveTree() const;
  void saveTree();
  void useTree(const QUuid& id);
  void deleteTree(const QUuid& id);

  // --- Wreath slots, addressed by wreath index 0 to 3.
  static const std::array<WreathSlot, 3> freshWreaths;
  WreathSlot slot(int index) const;
  TrimSet wreathTrimsOf(int index) const;
  WreathSize wreathSizeOf(int index) const;
  std::optional<WreathLook> wreathLookOf(int index) const;
  void wear(WreathLook look);
  void wear(WreathLook look, int index);
  void setWreathTrim(WreathTrim trim, bool on);
  void setWreathTrim(WreathTrim trim, bool on, int index);
  void setWreathBow(std::optional<BowColor> colour, int index);
  void setWreathSize(WreathSize size, int index);
  void setWreathWindow(const QString& owner, double offset, int index);
  void setWreathDesktop(QPointF point, int index);
  void removeWreath(int index);

  // --- Photos, timers and other edits.
  void addPhotos(const QStringList& files);
  void removePhoto(const QUuid& id);
  void startFocus();
  void startWrapTimer();
  void buildSnowman();

  // --- Update check. The shell gives the feed; without one a check finds
  // nothing.
  void setVersionFeed(std::shared_ptr<VersionFeed> feed) { feed_ = std::move(feed); }
  void checkForUpdate(bool now);

  // --- Closing the doors and starting over.
  // The application's folder in the user's data folder; none when there is no
  // such place.
  static std::optional<QString> dataFolder();
  // The application's folder in the user's cache folder (the card picture
  // shared last).
  static QString cacheFolder();
  void closeAllDoors();
  // Whether `folder` is the application's own data folder, safe to remove with
  // all it holds.
  static bool mayErase(const QString& folder);
  // Erases the defaults, the data folder and the cache folder (the shell then
  // starts the application anew). A link in a folder's place goes as a link:
  // what it leads to stays.
  static void eraseEverything(Defaults& defaults);

 private:
  template <class T>
  friend class Published;
  template <class T>
  friend class Stored;

  void loadSpecial(Loader& loader);
  void keepAside(const Loader& loader);
  template <class T>
  void save(const char* key, const T& value);

  // Observers that do more than save.
  void hiddenChanged(const DaySet& old);
  void hideEverythingChanged(const bool& old);
  void snowOnDockChanged(const bool& old);
  void lightsOnDockChanged(const bool& old);
  void villagePlaceChanged(const VillagePlace& old);
  void wreathCountChanged(const int& old);
  void dailyShuffleChanged(const bool& old);

  SavedSetup setupOfNow(const QString& name);
  bool sitsOnDock(DockDecoration d) const;
  std::optional<DaySet> hiddenBeforeHideAll() const;
  QPointF emptiestSpot(bool forName = false) const;
  void growWreaths(WreathSlots& list, int index) const;
  template <class F>
  void editSlot(int index, F&& change);
  // Sends the change announcement without changing anything.
  void announce();

  Defaults& defaults_;
  bool adjustingHideAll_ = false;
  bool arrangingDock_ = false;
  OptionalDate welcomeUntil_;
  std::shared_ptr<VersionFeed> feed_;
  // Tasks hold this weakly; it dies with the store.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

template <class T>
void AdventStore::save(const char* key, const T& value) {
  if constexpr (requires { saveValue(defaults_, key, value); }) saveValue(defaults_, key, value);
}

inline void AdventStore::announce() { objectWillChange.send(); }

template <class T>
void Published<T>::set(T value) {
  store_->announce();
  if (observer_) {
    T old = std::exchange(value_, std::move(value));
    if (saved_) store_->save(key_, value_);
    (store_->*observer_)(old);
  } else {
    value_ = std::move(value);
    if (saved_) store_->save(key_, value_);
  }
}

template <class T>
void Stored<T>::set(T value) {
  value_ = std::move(value);
  store_->save(key_, value_);
}

}  // namespace bk
