#pragma once
// The Dock sleighs (decoration 7): three sleighs roped one behind the other riding to and
// fro along the top of the Dock, easing into each end, turning round one by one, stopping
// under the pointer, rising over magnified icons and puffing snow while they ride fast.
// They tick on the shared frame clock as often as their panel draws (20 a second), working
// the motion out in sixtieths: one wake-up a frame for both, and the pointer read from
// input events while they ride.
#include <QImage>
#include <QRectF>
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/Signal.h"
#include "runtime/Decoration.h"
#include "store/StoreOptions.h"

namespace bk {

class AdventStore;
class DecorationPanel;
class Layer;
class Pacer;
class Timer;

class SleighController : public Decoration {
 public:
  struct Sleigh {
    std::shared_ptr<Layer> layer;
    double facing = 1;  // horizontal scale: +1 as drawn (right), -1 mirrored
    double turnTarget = 1;
    double turnDelay = 0;  // seconds before it starts turning
    double lift = 0;       // extra height over magnified icons
    QPointF at;            // the middle of its box, panel points, where it was put
    QImage picture;        // as drawn
    // A bitmap already turned and leant at the panel's pixels, cut to the pixels it covers;
    // `corner` is where the cut lies in the sleigh's whole box (device pixels, y down).
    struct Sprite {
      QImage bitmap;
      QPoint corner;
    };
    // It shows a sprite, so each frame moves it in whole pixels instead of resampling the
    // turned picture. Kept by facing step and lean step for one size and scale, so every
    // turn round and ride finds its bitmaps already drawn.
    std::map<std::pair<int, long long>, Sprite> sprites;
    std::pair<double, double> spritesFor{0, 0};  // size, scale
  };

  explicit SleighController(AdventStore& store);
  ~SleighController();
  SleighController(const SleighController&) = delete;
  SleighController& operator=(const SleighController&) = delete;

  void refresh() override;
  void step(Timer&);

  static int level();
  static double unit(SleighSize size);
  static double cruise(SleighSize size, SleighSpeed speed);

  // What the train is doing (tests and the benchmark look).
  const std::shared_ptr<DecorationPanel>& panel() const { return panel_; }
  const std::vector<Sleigh>& sleighs() const { return sleighs_; }
  const std::shared_ptr<Layer>& root() const { return root_; }
  double leadX() const { return leadX_; }
  double heading() const { return heading_; }
  double speed() const { return speed_; }
  double pause() const { return pause_; }
  double dockLeft() const { return dockLeft_; }
  double dockRight() const { return dockRight_; }
  double trackY() const { return trackY_; }
  bool isTicking() const;

 private:
  void layout();
  void place();
  // How long the train will look as it does now: one step while anything moves.
  double stillFor(double now) const;
  bool nearDock(QPointF pointer) const;
  // Puts the sleigh at `at` and returns where it stands (whole pixels of `scale` while
  // riding straight).
  QPointF dress(Sleigh& sleigh, double lean, QPointF at, double scale);
  // Shows `rope` sagging from `a` to `b` (panel points).
  void hang(Layer& rope, QPointF a, QPointF b, double scale);
  void spray(double elapsed);
  double u() const;

  AdventStore& store_;
  std::shared_ptr<DecorationPanel> panel_;
  std::shared_ptr<Layer> root_;
  // A rope between each two sleighs, shown as a bitmap of its curve at the panel's pixels:
  // riding, the sleighs move in whole pixels, so a few bitmaps kept by shape serve a ride.
  std::vector<std::shared_ptr<Layer>> ropes_;
  std::map<std::array<long long, 4>, QImage> ropeBitmaps_;
  std::tuple<double, double, double> ropesFor_{0, 0, 0};  // size, scale, line width
  std::vector<Sleigh> sleighs_;
  std::unique_ptr<Pacer> ticker_;
  double lastTick_ = 0;
  double dockLeft_ = 0, dockRight_ = 0, trackY_ = 0, leadX_ = 0;
  double heading_ = 1, speed_ = 0, pause_ = 0, travelled_ = 0;
  std::optional<std::tuple<QRectF, double, QRectF>> laidOutFor_;
  double dockCheck_ = 0;
  std::optional<QRectF> plate_;
  double followDockUntil_ = 0;
  Subscription screens_;
  Subscription pointer_;
};

}  // namespace bk
