#pragma once
// The pointer charm (decoration 3): a small charm on a short thread from the tail of the
// arrow pointer, on whichever screen the pointer is. It swings as a damped pendulum as the
// pointer moves, sheds a trail while it swings fast, and fades out while the pointer rests
// for more than 4 seconds, is not the arrow or is on no screen. One controller serves
// every screen: its one panel covers the pointer's screen and moves only when the pointer
// goes to another. It swings whatever the desktop's reduce-motion setting says.
#include <QColor>
#include <QPointF>
#include <QRectF>
#include <memory>
#include <optional>
#include <vector>

#include "platform/Cursors.h"
#include "platform/Signal.h"
#include "runtime/Decoration.h"
#include "store/StoreOptions.h"

namespace bk {

class AdventStore;
class DecorationPanel;
class Layer;
class Pacer;
class ShadowedShape;
class ShapeLayer;

class CursorController final : public Decoration {
 public:
  // One piece of the trail, in panel coordinates.
  struct Crumb {
    QPointF position;
    QPointF velocity;              // points per second
    double life = 0;               // seconds left
    double total = 0;              // the life it started with
    std::shared_ptr<Layer> layer;  // shows the piece's picture; moves and fades
    std::shared_ptr<Layer> shape;  // what the picture was drawn from
    double fall = 1;               // its vertical acceleration is -520 x fall points per second squared
  };

  static constexpr int kLevel = 1000;
  static constexpr int kMaxCrumbs = 50;

  explicit CursorController(AdventStore& store);
  ~CursorController() override;
  CursorController(const CursorController&) = delete;
  CursorController& operator=(const CursorController&) = delete;

  void refresh() override;
  // One animation frame.
  void step();
  // Moves the pendulum for one frame from hanging point `from` to `to`.
  void swing(QPointF from, QPointF to, double frame);
  // From the hanging point to the bob, for the stored charm and size.
  double swingLength() const;
  // Whether the pointer shows the arrow now.
  bool checkPointer();
  // One crumb of the stored style at `at`, drifting along the unit vector `back`;
  // nothing while the trail is full.
  void addCrumb(QPointF at, QPointF back);

  static double side(CursorSize size);
  static double threadLength(CursorSize size) { return 0.42 * side(size); }
  static double trailSpread(CursorSize size) { return 0.12 * side(size); }
  static double bobFactor(CursorStyle style);

  // The trail's shapes.
  static std::shared_ptr<ShapeLayer> sparkle(double radius, int points, const QColor& colour);
  static std::shared_ptr<ShapeLayer> flake(double radius);
  static std::shared_ptr<Layer> rod(double length, double width, std::optional<QColor> colour);

  // What the charm is doing (tests and the benchmark look).
  const std::shared_ptr<DecorationPanel>& panel() const { return panel_; }
  const std::shared_ptr<Layer>& root() const { return root_; }
  const std::shared_ptr<Layer>& group() const { return group_; }
  const std::shared_ptr<ShadowedShape>& thread() const { return thread_; }
  const std::shared_ptr<Layer>& charm() const { return charm_; }
  const std::vector<Crumb>& crumbs() const { return crumbs_; }
  std::optional<QPointF> bob() const { return bob_; }
  QPointF bobVelocity() const { return bobVelocity_; }
  bool isHidden() const { return hidden_; }
  bool pointerIsArrow() const { return pointerIsArrow_; }
  QPointF tail() const { return tail_; }
  QRectF screenFrame() const { return screenFrame_; }
  double crumbBudget() const { return manCrumbBudget_; }
  bool isRunning() const { return running_; }
  // Whether frames are being stepped: false while stopped, and at rest once the charm
  // has faded out and the trail is gone, until the pointer moves.
  bool isTicking() const;
  const Pacer& ticker() const { return *ticker_; }

 private:
  void start();
  void stop();
  void wakeUp();
  void cover(const QRectF& frame);
  void place(QPointF hang);
  void shed();
  void advanceCrumbs(double dt);

  AdventStore& store_;
  std::shared_ptr<DecorationPanel> panel_;
  std::shared_ptr<Layer> root_, group_, charm_;
  std::shared_ptr<Layer> threadHolder_;  // places and turns the thread
  std::shared_ptr<ShadowedShape> thread_;
  double threadDrawn_ = 0;  // the length the thread's path has
  std::vector<Crumb> crumbs_;
  std::unique_ptr<Pacer> ticker_;
  bool running_ = false;
  std::optional<QPointF> lastPointer_;
  std::optional<QPointF> lastChecked_;
  double lastMove_ = 0;
  std::optional<QPointF> bob_;
  QPointF previousBob_;
  QPointF bobVelocity_;
  bool hidden_ = false;
  double hiddenAt_ = 0;  // when it last began to fade out
  bool pointerIsArrow_ = true;
  long frameCount_ = 0;
  QRectF screenFrame_;
  double manCrumbBudget_ = 0;
  QPointF tail_{7, -15};
  CursorStyle shownStyle_ = CursorStyle::man;
  std::vector<CursorImage> arrows_;  // the theme's arrow, read at each refresh
  // Where the pointer is, from the shared motion events while the charm runs.
  QPointF pointer_;
  Subscription pointerMoved_;
  std::shared_ptr<void> pointerWatch_;
  // Where the desktop tells of cursor changes, the shape is read only after one.
  Subscription cursorChanged_;
  std::shared_ptr<void> cursorWatch_;
  bool cursorStale_ = false;
};

}  // namespace bk
