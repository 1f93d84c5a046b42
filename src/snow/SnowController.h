#pragma once
// The snow of one display: flakes falling over the whole display, blizzards on request
// and on a daily schedule, snow settling on window tops (drawn in drift panels that ride
// on their windows), on the Dock, along the bottom edge and on the tree's perches,
// melting by the fire and knocked loose again by moving windows and the pointer.
//
// Geometry is display-local: origin at the bottom left of the display's frame, y up.
// The simulation advances a fixed 1/30 s per tick, whatever the timer's real interval.
#include <QPainterPath>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "platform/Date.h"
#include "platform/Random.h"
#include "platform/Screens.h"
#include "platform/Signal.h"
#include "platform/WindowSource.h"
#include "runtime/Decoration.h"
#include "runtime/SnowPerches.h"
#include "store/StoreOptions.h"

namespace bk {

class AdventStore;
class DecorationPanel;
class PileImage;
class Pacer;
class SnowCanvas;

class SnowController : public Decoration {
 public:
  // One loose flake. `gravity` is 0 for falling snowflakes and positive for snow thrown
  // off piles; a `front` flake passes in front of windows and settles only at the bottom.
  struct Flake {
    double x = 0, y = 0;
    double fall = 0;     // points per second downward; negative while still rising
    double gravity = 0;  // points per second squared
    double push = 0;     // sideways speed from a push, decaying
    double sway = 0;     // phase of the sideways sway
    double mass = 0;     // snow added where it lands
    double size = 3;     // diameter in points
    double stretch = 1;  // length over width: blizzard flakes are drawn as streaks
    double angle = 0;    // direction of a streak, radians, y up
    double opacity = 1;
    bool front = false;
    // The surface snow was thrown off: it never lands back on it, or a moving window
    // would gain snow from what it sheds.
    std::optional<std::int64_t> from;
    // Where the canvas drew it last (device pixels of the panel) and with which sprite.
    QRect drawn;
    std::uint32_t sprite = 0;
  };

  using Span = std::pair<double, double>;  // closed x range

  // Settled snow on one surface: 4-point columns from `left`, piling up from `top`.
  struct Surface {
    double left = 0, right = 0, top = 0, cap = 0;
    std::vector<double> heights;
    std::vector<Span> visible;  // where flakes can reach it
    bool rough = false;         // a window top carrying a garland
    double capAt(int column) const;
    bool operator==(const Surface&) const = default;
    bool reaches(double x) const;
  };

  static constexpr std::int64_t dockKey = -1, bottomKey = -2;
  static int level();

  SnowController(AdventStore& store, SnowPerches treePerches, int displayIndex);
  ~SnowController();
  SnowController(const SnowController&) = delete;
  SnowController& operator=(const SnowController&) = delete;

  void refresh() override;
  void clear();
  // One tick of 1/30 s.
  void step();

  // The fireplace of this display, linked after creation: its warm rectangle in global
  // coordinates, none while it is cold or absent.
  std::function<std::optional<QRectF>()> fire;

  // The pile outline of a surface (lift 0: down to the surface line; 0.3: the white coat),
  // of the columns from `first` to `last` only when given.
  static void addPiles(const Surface& surface, QPainterPath& path, double lift, int first = 0,
                       int last = std::numeric_limits<int>::max());

  // For the page, the tests and the benchmark.
  bool isRunning() const;
  const std::vector<Flake>& flakes() const { return flakes_; }
  const std::map<std::int64_t, Surface>& surfaces() const { return surfaces_; }
  const std::vector<double>& perchSnow() const { return perchSnow_; }
  double blizzard() const { return blizzard_; }
  bool blizzardRunning() const { return blizzardBegan_.has_value(); }
  bool deepHold() const { return deepHold_; }
  std::optional<Date> nextBlizzard() const { return nextBlizzard_; }
  double hazeOpacity() const { return haze_; }
  double dockPileOpacity() const;
  const std::shared_ptr<DecorationPanel>& panel() const { return panel_; }
  // The haze laid over the snow: none without a compositor.
  double hazeShown() const;
  std::shared_ptr<DecorationPanel> driftPanel(std::uint32_t window) const;
  std::size_t driftCount() const { return drifts_.size(); }
  std::size_t carriedWindows() const { return lastCarry_.size() + lastShake_.size(); }
  int displayIndex() const { return displayIndex_; }
  void seed(std::uint32_t seed) { random_.seed(seed); }
  // Adds snow to a surface's columns, as landing flakes would (tests and the benchmark).
  void pile(std::int64_t key, double height);
  // Reads the windows at once, outside the tick's rhythm.
  void readWindowsNow() { readWindows(); }

 private:
  // The panel that draws one window's snow, riding on that window.
  struct Drift {
    Drift();
    std::shared_ptr<DecorationPanel> panel;
    std::unique_ptr<PileImage> piles;
  };
  struct Depth {
    double base, hold, landing;
  };
  // The tree's perches in a tick and the box a flake must cross to reach any of them.
  struct Perches {
    static constexpr double none = std::numeric_limits<double>::infinity();
    std::vector<QPointF> points;
    double left = none, right = -none, low = none, high = -none;
    QRectF tree, screen;  // the frames they were placed by
  };

  // Snowfall and blizzards.
  void start();
  void stop();
  void followFrame(const QRectF& frame);
  void beginBlizzard();
  void endBlizzard();
  void weather(double dt);
  void spawn(double dt);
  void fall(double dt);
  double wind(double size) const;
  Pacer& ticker();

  // Surfaces and settling.
  void readWindows();
  std::optional<Surface> windowSurface(std::uint32_t number, const QRectF& rect, const std::vector<QRectF>& inFront,
                                       double W, double H, double visTop, double dockH);
  void readBottom(std::map<std::int64_t, Surface>& out, const Screen& screen, double W, double dockH);
  bool land(Flake& flake, double oldY, const Perches& perches);
  void indexSurfaces();
  std::vector<QPointF> perchPoints() const;
  const Perches& perchesNow();
  bool perchesShowing() const;
  void slump();
  void meltByFire(double dt);
  std::optional<QRectF> warmPatch() const;
  void draw();
  Depth depth() const;
  double depthScale() const;
  double fillFactor() const;

  // Drifts.
  void drawDrifts();  // the window tops' piles, where they changed
  void arrangeDrifts();
  void takeDownDrifts();

  // Snow knocked loose.
  std::map<std::int64_t, Surface> carryOver(std::map<std::int64_t, Surface> fresh);
  void shake(Surface& surface, double share, double carry, std::int64_t from);
  void sprinkle(Surface& surface, double share, double carry, std::int64_t from);
  void shakeOff(const Surface& surface, double carry, std::optional<std::int64_t> from);
  void brush();
  void scatter(QPointF at, double amount, double push, std::optional<std::int64_t> from);
  void throwFlake(Flake flake, int capExtra);

  double random(double a, double b);
  static bool reduceMotion();
  static double media();

  AdventStore& store_;
  SnowPerches treePerches_;  // of the tree of this display (none without one); both live as long as the process
  int displayIndex_;
  std::shared_ptr<DecorationPanel> panel_;
  std::unique_ptr<SnowCanvas> canvas_;

  double lastLook_ = 0;
  double sinceLook_ = 0.133;
  std::vector<Flake> flakes_;
  std::vector<QRect> vacated_;  // drawn places of flakes gone since the last drawing
  std::map<std::int64_t, Surface> surfaces_;
  // The surfaces a flake may reach in each 32-point column of the display, in the order it
  // meets them: a flake looks at the few above or below it, not at every window.
  std::vector<std::vector<std::pair<std::int64_t, Surface*>>> columns_;
  std::map<std::uint32_t, std::unique_ptr<Drift>> drifts_;
  std::set<std::uint32_t> glidingWindows_;
  std::vector<WindowInfo> lastList_;
  std::map<std::uint32_t, double> lastCarry_;
  std::map<std::uint32_t, double> lastShake_;
  std::vector<double> perchSnow_;
  Perches perches_;  // placed again only when the tree or the display moves
  std::unique_ptr<Pacer> ticker_;
  long tickCount_ = 0;
  double spawnBudget_ = 0;
  QPointF lastPointer_;
  QRectF screenFrame_;
  bool pilesChanged_ = false;
  bool pilesGrew_ = false;  // only by snow landing or settling, a fraction of a point at a time
  bool treeChanged_ = false;
  bool treeGrew_ = false;  // only by snow landing on the perches
  std::optional<double> blizzardBegan_;
  double blizzard_ = 0;
  double windSide_ = 1;
  double gust_ = 300, gustAim_ = 300;
  double gustLeft_ = 0;
  bool deepHold_ = false;
  int blizzardStartsSeen_ = 0, blizzardStopsSeen_ = 0;
  std::optional<BlizzardTime> blizzardTimeSeen_;
  std::optional<Date> nextBlizzard_;
  double haze_ = 0;
  // The Dock piles fade out and back in: where the fade started, from what, to what.
  double dockFadeAt_ = -1, dockFadeFrom_ = 1, dockTarget_ = 1;
  std::mt19937 random_{randomBits()};
  Subscription clearObserver_;
};

}  // namespace bk
