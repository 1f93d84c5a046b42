#pragma once
// Santa's fly-by (one per display): on the chosen schedule, or when asked through the
// store's flight counter, the sleigh with three reindeer and a towed banner crosses the
// display once along a gentle rising curve with a sparkle trail. On the first display he
// drops presents that parachute down beside the tree, onto the Dock or to the bottom of
// the screen, and keeps the landed presents until they go. Nothing here ticks but a
// 1-second schedule timer while he shows: the flight is layer animations built once, and
// the panel draws only while they and the sparkles live.
#include <QPainterPath>
#include <QPointF>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/Date.h"
#include "platform/RunLoop.h"
#include "platform/Signal.h"
#include "platform/WindowLevel.h"
#include "runtime/Decoration.h"
#include "store/DecorationOptions.h"

namespace bk {

class AdventStore;
class DecorationPanel;
class EmitterLayer;
class Layer;
class ReindeerTeam;
class SantaBanner;
class SantaPresent;
class Timer;

class SantaController : public Decoration {
 public:
  SantaController(AdventStore& store, int displayIndex);
  ~SantaController() override;
  SantaController(const SantaController&) = delete;
  SantaController& operator=(const SantaController&) = delete;

  void refresh() override;
  // The first display's tree panel, for presents landing beside it (display 0 only).
  std::function<std::shared_ptr<DecorationPanel>()> treeWindow;
  // Uniform in [0, 1): the flight's random choices (tests make them fixed).
  std::function<double()> random;

  static double interval(SantaEvery every);
  // The first whole multiple of the interval, counted from 1970-01-01 00:00 UTC, after `t`.
  static Date nextDue(Date t, SantaEvery every);
  static double unit(SantaSize size);
  static double crossing(SantaSpeed speed);
  static int dockLevel();
  // His flight's level while his page is open or the morning show plays: in front of the
  // popover and of the show.
  static constexpr int overPopover = WindowLevel::popUpMenu + 1;
  static constexpr std::array<double, 4> besidePot{0.34, -0.34, 0.52, -0.52};
  static const std::array<const char*, 9> papers;
  // The times at which the team, crossing the cubic `curve` in `duration` seconds at an
  // even pace, first reaches each of the x `targets`.
  static std::vector<double> dropTimes(const std::array<QPointF, 4>& curve, const std::vector<double>& targets,
                                       double duration);

  // What is going on (tests, benchmark).
  const std::shared_ptr<DecorationPanel>& panel() const { return panel_; }
  const std::shared_ptr<Layer>& root() const { return root_; }
  const std::shared_ptr<EmitterLayer>& trail() const { return trail_; }
  ReindeerTeam& team() const { return *team_; }
  SantaBanner& banner() const { return *banner_; }
  bool flying() const { return flying_; }
  bool flipped() const { return flipped_; }
  bool coalRun() const { return coalRun_; }
  std::optional<int> treeDrop() const { return treeDrop_; }
  Date nextFlight() const { return nextFlight_; }
  bool isTicking() const { return static_cast<bool>(ticker_); }
  std::size_t fallingDrops() const { return drops_.size(); }
  const std::vector<std::shared_ptr<SantaPresent>>& treePresents() const { return treePresents_; }
  const std::vector<std::shared_ptr<SantaPresent>>& groundPresents() const { return groundPresents_; }
  // Where the sleigh's load is now, in root coordinates, unmirrored.
  std::optional<QPointF> loadOnScreen(double unit) const;
  void dropPresent(int number);

 private:
  // A present falling under its parachute.
  struct Drop {
    std::shared_ptr<Layer> layer, chute, parcel;
    QString paper = "classic";
    double side = 40;
    QPointF base;             // landing point, global: bottom middle of the landed present
    std::optional<int> slot;  // place beside the tree; none for the ground or the Dock
    bool festive = false;
  };
  void tick();
  void fly();
  void land();
  void quiet();
  void clearPresents();
  void tendPresents();
  void followTree();
  void scheduleDrops(const std::array<QPointF, 4>& curve, double W, double unit, double duration);
  void presentLanded(const std::shared_ptr<Drop>& drop);
  void putAway(const std::shared_ptr<Drop>& drop);
  void forget(SantaPresent& present);
  // A delayed call that `land` cancels with all the others.
  void later(double seconds, std::function<void()> task);
  bool reduceMotion() const;

  AdventStore& store_;
  int displayIndex_;
  std::shared_ptr<DecorationPanel> panel_;
  std::shared_ptr<Layer> root_, sky_;
  std::shared_ptr<EmitterLayer> trail_;
  std::unique_ptr<SantaBanner> banner_;
  std::unique_ptr<ReindeerTeam> team_;
  std::vector<std::shared_ptr<Drop>> drops_;
  std::vector<std::shared_ptr<SantaPresent>> treePresents_, groundPresents_, partyPresents_;
  std::optional<int> treeDrop_;
  bool coalRun_ = false;
  std::vector<QString> flightPapers_;
  bool flipped_ = false;
  std::shared_ptr<Timer> ticker_;
  Date nextFlight_{1e18};
  QString timetable_;
  int flightsSeen_ = 0;
  bool flying_ = false;
  bool showFlight_ = false;
  bool wasShowing_ = false;
  std::vector<RunLoop::TaskId> pending_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // presents' gone handlers hold it weakly
  // While presents stand by the tree, a drag of the tree (the pointer moving) takes them along.
  Subscription followTree_;
  bool followPending_ = false;
};

}  // namespace bk
