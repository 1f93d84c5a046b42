#pragma once
// One wreath (decoration 4) of one display: a small panel holding a wreath with its
// trims, bow, settled snow and a visiting robin, hung by a ribbon from a hook point that
// rides on the top edge of another application's window or stays where it was left on
// the desktop. It swings like a damped pendulum, takes clicks only on its ring and can be
// dragged onto a window or the desktop. Four per display, kept for the whole process.
#include <QPointF>
#include <QRectF>
#include <QRegion>
#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "platform/Panel.h"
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
class Timer;

class WreathController : public Decoration {
 public:
  enum class RobinState { away, arriving, perched, leaving };
  // A window a wreath may hang on; bounds in window-list coordinates (y down).
  struct WindowInfo {
    std::uint32_t id = 0;
    QString owner;
    QRectF bounds;
  };

  WreathController(AdventStore& store, int displayIndex, int index);
  ~WreathController();
  WreathController(const WreathController&) = delete;
  WreathController& operator=(const WreathController&) = delete;

  void refresh() override;
  void step(Timer&);
  // One tick of `dt` seconds at media time `now` (the pacer's step, and tests).
  void tick(double dt, double now);
  void clearSnow();
  void takeDown(int index);
  void placesMoved();

  // What the wreath page posts to take wreath `index` down from its window.
  static void postTakeDown(int index);

  // Sizes by wreath size: diameter D, and the panel of 1.7 D by 1.12 D + 28.
  static double diameter(WreathSize size);
  static QSizeF panelSize(WreathSize size);
  static int desktopLevel();
  // Ribbon colour of a bow colour.
  static QColor ribbonColour(BowColor colour);

  // On the ring: between 0.24 D and 0.5 D of the ring's centre; `p` in root coordinates.
  bool isOnWreath(QPointF p) const;
  // Windows a wreath may hang on, front to back.
  std::vector<WindowInfo> windowsOnScreen() const;
  static bool stageManagerOn() { return false; }  // no such mode on X11
  static bool looksLikeThumbnail(const QRectF& rect);
  void followSize(const QRectF& bounds);
  void setShrink(double s);
  std::optional<QPointF> clearSpot() const;
  void attach(const WindowInfo& window, double x, std::optional<double> offset);
  void setFree(QPointF point);
  void beginDrag(QPointF pointer);
  void drag(QPointF pointer);
  void endDrag();

  // State read by tests, the benchmark and the page.
  const std::shared_ptr<DecorationPanel>& panel() const { return panel_; }
  const std::shared_ptr<Layer>& root() const { return root_; }
  const std::shared_ptr<Layer>& wreathLayer() const { return wreath_; }
  const std::shared_ptr<Layer>& bowLayer() const { return bow_; }
  const std::shared_ptr<Layer>& robinLayer() const { return robin_; }
  const std::shared_ptr<Layer>& snowDustLayer() const { return snowDust_; }
  const std::shared_ptr<Layer>& snowClumpsLayer() const { return snowClumps_; }
  const std::shared_ptr<Layer>& trimLayer(WreathTrim trim) const;
  bool isRunning() const;
  int index() const { return index_; }
  int displayIndex() const { return displayIndex_; }
  QPointF hook() const { return hook_; }
  std::optional<std::uint32_t> hostWindow() const { return hostWindow_; }
  double hostOffset() const { return hostOffset_; }
  double angle() const { return angle_; }
  double spin() const { return spin_; }
  void push(double spin) { spin_ = spin; }
  double snowLevel() const { return snowLevel_; }
  RobinState robinState() const { return robinState_; }
  double robinUntil() const { return robinUntil_; }
  double shrink() const { return shrink_; }
  bool inStrip() const { return inStrip_; }
  bool dragging() const { return dragging_; }
  double d() const;

  // Shared between every wreath: panels by host window and wreath index, the wreath the
  // robin visits, and every wreath that has placed itself.
  static std::map<std::uint32_t, std::map<int, std::shared_ptr<DecorationPanel>>> onWindow;
  static std::optional<int> robinAt;
  static std::set<WreathController*>& everyWreath();
  static void resetForTesting();

 private:
  struct Slot {
    BowColor bow = BowColor::red;
    bool bowOff = false;
    QString owner;
    double offset = 0;
    QPointF hookPoint;
  };
  Slot slotValues() const;

  void build();
  void layoutLayers();
  void start();
  void stop();
  void placePanel();
  void updateInputRegion();
  void handleMouse(const Panel::MouseEvent& e);
  void setHost(std::optional<std::uint32_t> window);
  void restorePlace();
  bool followHost();
  void hangOn(std::uint32_t window);
  void hangOff(std::uint32_t window);
  static void markTop(std::uint32_t window);
  void orderOnWindow(std::uint32_t window);
  std::optional<QRectF> bounds(std::uint32_t window) const;
  void rest();
  void moveHook(double dt, QPointF pointer);
  void swing(double dt);
  void stepSnow(double s);
  void dropSnow();
  void stepRobin(double now, QPointF pointerInWreath);
  void sendRobinAway();
  static double mainHeight();

  AdventStore& store_;
  std::shared_ptr<WreathController*> self_ = std::make_shared<WreathController*>(this);
  int index_;
  int displayIndex_;
  std::shared_ptr<DecorationPanel> panel_;
  std::shared_ptr<Layer> root_, pendulum_, wreath_, bow_, snowDust_, snowClumps_, robin_, robinBody_, robinWing_;
  std::shared_ptr<Layer> perch_;  // the robin's holder, laid over the wreath
  std::shared_ptr<ShadowedShape> ribbon_;
  std::shared_ptr<ShapeLayer> pin_;
  std::vector<std::pair<WreathTrim, std::shared_ptr<Layer>>> trimLayers_;
  std::unique_ptr<Pacer> ticker_;
  std::vector<Subscription> observers_;
  Subscription mouse_;

  double snowLevel_ = 0;
  RobinState robinState_ = RobinState::away;
  double robinSince_ = 0, robinUntil_ = 0;
  double robinFacing_ = 1;
  double robinNextFidget_ = 0, robinHopStart_ = -10, robinPeckStart_ = -10;
  QPointF hook_;
  std::optional<QPointF> lastHook_;
  QPointF hookVelocity_, hookAcceleration_;
  std::optional<std::uint32_t> hostWindow_;
  bool liftedForSettings_ = false;
  double hostOffset_ = 0;
  std::optional<QSizeF> hostFullSize_;
  std::optional<QRectF> lastHostRect_;
  double shrink_ = 1;
  bool inStrip_ = false;
  double windowShare_ = 1;
  double angle_ = 0, spin_ = 0;
  bool dragging_ = false;
  QPointF dragGrip_;
  std::optional<QPointF> lastPointer_;
  long frameCount_ = 0;
  std::optional<double> lastSnowStep_;
  double shownAngle_;
  double laidOutWidth_ = 0;
  std::optional<QRegion> shownRegion_;
  BowColor shownBow_ = BowColor::red;
  bool bowShown_ = false;
};

}  // namespace bk
