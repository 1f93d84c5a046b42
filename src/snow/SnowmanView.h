#pragma once
// The snowman's yard: the layer tree that fills his panel and shows the snowman of the
// store standing on a mound of snow. It follows the store (sync), turns the model into
// layers (draw), and on its life tick turns his eyes toward the pointer, melts him by
// the fire and freezes him back, dropping his pieces onto the heap and putting them back.
//
// Yard units: 520 x 470, origin bottom left, y up, ground at y 50; a yard point (x, y)
// shows at the view point (yardLeft + x s, y s) of the panel's SnowmanLayout.
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QUuid>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "store/Snowman.h"

namespace bk {

class AdventStore;
class DecorationPanel;
class EmitterLayer;
class GradientLayer;
class Layer;
class Pacer;
class SnowmanFight;
class SnowmanGestures;
class Timer;

class SnowmanView {
 public:
  // How one ball sags as he melts: how far its centre comes down and how much it shrinks.
  struct Sag {
    double drop = 0, wide = 1, tall = 1;
  };
  using SagTable = std::map<QUuid, Sag>;
  // Where a piece's picture goes: centre, turn (radians, counter-clockwise) and size factor.
  struct Placement {
    QPointF at;
    double turn = 0;
    double scale = 1;
  };

  // A build in progress: the finished snowman it makes, when the scene began, how many
  // of its pieces have left the tray, and the one sent at the last tick that glides next.
  struct Build {
    Snowman target;
    double began = 0;
    std::size_t sent = 0;
    std::optional<SnowPiece> waiting;
  };
  // A press on him or his mound: when, the panel's origin then, where in view points,
  // and whether it was on him (not the mound).
  struct Press {
    double at = 0;
    QPointF origin;
    QPointF spot;
    bool onHim = true;
  };

  explicit SnowmanView(AdventStore& store);
  ~SnowmanView();
  SnowmanView(const SnowmanView&) = delete;
  SnowmanView& operator=(const SnowmanView&) = delete;

  const std::shared_ptr<Layer>& layer() const { return root_; }
  // The panel the yard fills; its frame places the gaze and the warmth test.
  void setWindow(std::weak_ptr<DecorationPanel> window) { window_ = std::move(window); }
  void setSize(QSizeF size);
  // The life tick runs only while he shows.
  void setRunning(bool running);

  // Brings the yard in line with the store.
  void sync();
  // Makes, places and removes the layers for the model; gliding animates the changes.
  void draw(bool gliding);
  // One life tick.
  void live();
  // A yard of fresh snow, leaving the stored snowman alone; a build under way stops.
  void backToSnow();

  // A press at a view point: true when it was on him or a shown mound, which picks the
  // panel up (the controller moves it while the button is held). Nothing during a build.
  bool mouseDown(QPointF viewPoint);
  // A short press on him that barely moved the panel, at its view point.
  void clicked(QPointF spot);
  // A short press on the mound, or on him while he cannot take a snowball.
  void tipHat();

  std::function<std::optional<QRectF>()> fire;

  // The ball carrying the face: the highest, the first such on ties.
  const SnowBall* head() const;
  SagTable sag() const;
  double remains(const SnowBall& ball) const;
  static double pieceScale(const QString& kind, double size);
  QPointF faceNudge(const SnowPiece& piece, const SnowBall* head) const;
  Placement worn(const SnowPiece& piece, const SnowBall* head, const SagTable& sag) const;
  std::optional<Placement> fallen(const SnowPiece& piece) const;
  double moundTop(double x) const;
  double heapFoot(const SnowBall& base) const;
  double heapTop(double x, const SnowBall& base) const;
  // The melt at which a placed piece lets go.
  double letsGo(const SnowPiece& piece) const;
  // Whether a yard point lies on him or on his mound: where the panel takes the mouse.
  bool takesMouse(QPointF yardPoint) const { return under(yardPoint).has_value(); }
  // What a yard point is on: him (true: a placed piece, a ball or within 12 points of
  // one), his shown mound (false), or nothing.
  std::optional<bool> under(QPointF yardPoint) const;
  const SnowPiece* pieceUnder(QPointF yardPoint) const;
  const SnowBall* ballUnder(QPointF yardPoint) const;
  bool nearHim(QPointF yardPoint) const;
  bool onMound(QPointF yardPoint) const;
  // Where the panel takes clicks at all, in y-down points of the panel: his balls with
  // their ring, his placed pieces and a shown mound.
  std::vector<QRect> inputRegion() const;
  // The centre of a piece kind's tray slot, yard units.
  QPointF traySlot(const QString& kind) const;
  // Whether the fire is close enough to melt him, for a panel frame.
  bool isWarm(const QRectF& frame) const;
  // Moves the ball and piece layers to their places for the current melt.
  void pose();

  // State, for the controller and the tests.
  const Snowman& model() const { return model_; }
  void setModel(Snowman model) { model_ = std::move(model); }
  double melt() const { return melt_; }
  void setMelt(double melt, bool regrowing = false) { melt_ = melt, regrowing_ = regrowing; }
  bool regrowing() const { return regrowing_; }
  double snowOn() const { return snowOn_; }
  QPointF gaze() const { return gaze_; }
  const std::set<QUuid>& down() const { return down_; }
  void setDown(std::set<QUuid> down) { down_ = std::move(down); }
  const std::map<QUuid, std::shared_ptr<Layer>>& ballLayers() const { return ballLayers_; }
  const std::map<QUuid, std::shared_ptr<Layer>>& pieceLayers() const { return pieceLayers_; }
  const std::shared_ptr<Layer>& moundLayer() const { return mound_; }
  const std::shared_ptr<Layer>& shadowLayer() const { return shadow_; }
  const std::shared_ptr<Layer>& slushLayer() const { return slush_; }
  const std::shared_ptr<Layer>& puddleLayer() const { return puddle_; }
  const std::shared_ptr<EmitterLayer>& dripsLayer() const { return drips_; }
  bool isRunning() const;
  std::shared_ptr<DecorationPanel> window() const { return window_.lock(); }
  SnowmanFight& fight() { return *fight_; }
  SnowmanGestures& gestures() { return *gestures_; }
  const std::optional<Build>& building() const { return building_; }
  bool awaitingBuild() const { return awaitingBuild_; }
  const std::optional<Press>& press() const { return press_; }

 private:
  QString art(const QString& kind) const;
  std::vector<const SnowBall*> heightOrder() const;
  double effectiveMelt(int index) const;
  QTransform pieceTransform(const SnowPiece& piece, const Placement& p) const;
  void weather();
  void tick();
  void startBuilding(int tries);
  void buildTick();
  void keep();
  void stopBuilding();
  void updateInputRegion();

  AdventStore& store_;
  std::weak_ptr<DecorationPanel> window_;
  std::shared_ptr<Layer> root_, mound_, shadow_, hatSnow_, puddle_, slush_;
  std::shared_ptr<GradientLayer> slushFoot_;
  std::shared_ptr<EmitterLayer> drips_;
  std::map<QUuid, std::shared_ptr<Layer>> ballLayers_, lumpLayers_, pieceLayers_, armSnow_;
  Snowman model_;
  bool hasDrawn_ = false;
  std::optional<Build> building_;
  bool awaitingBuild_ = false;
  std::shared_ptr<Timer> buildTimer_;
  int seenBuilds_ = 0;
  QPointF gaze_;
  double lastLived_ = 0;
  std::optional<Press> press_;
  double snowOn_ = 0;
  double melt_ = 0;
  bool regrowing_ = false;
  std::set<QUuid> down_, posedDown_;
  double nextPutBack_ = 0;
  QString wearing_;
  std::unique_ptr<Pacer> pacer_;
  std::unique_ptr<SnowmanFight> fight_;
  std::unique_ptr<SnowmanGestures> gestures_;
  std::optional<std::vector<QRect>> shownRegion_;
  // Delayed steps (the build's retries, the debut's end) hold the yard through this.
  std::shared_ptr<SnowmanView*> self_ = std::make_shared<SnowmanView*>(this);
};

}  // namespace bk
