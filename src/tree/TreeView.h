#pragma once
// The tree panel's content: one layer tree with the tree picture, sixty movable
// branch tips, the pot and its bow, the ribbon, the star, the snow perches and an
// ornament picture for every entry of the store's ornaments. sync() brings it in
// line with the store; the motion steps swing ornaments and bend branches only while
// something moves.
#include <QByteArray>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QUuid>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Date.h"
#include "platform/RunLoop.h"
#include "store/StoreOptions.h"

namespace bk {

class AdventStore;
class EmitterLayer;
class Layer;
class Pacer;
struct PlacedOrnament;
class ShapeLayer;

class TreeView {
 public:
  struct Motion {
    double angle = 0, speed = 0;
    bool atRest() const { return angle == 0 && speed == 0; }
  };

  // A strand of lights: a quadratic curve in the reference picture, as (x, depth below the top).
  struct LightStrand {
    QPointF from, bend, to;
    int bulbs;
  };
  static std::vector<LightStrand> lightStrands(int count);
  // The step of the lights' twinkle and the star's breath, played as loops.
  static constexpr double loopStep = 0.1;
  static std::vector<QString> palette(TreeLightColours colours);

  explicit TreeView(AdventStore& store);
  ~TreeView();
  TreeView(const TreeView&) = delete;
  TreeView& operator=(const TreeView&) = delete;

  const std::shared_ptr<Layer>& layer() const { return root_; }
  QSizeF size() const;
  // The layout pass: a new size lays the tree out again.
  void setSize(QSizeF size);
  void sync();

  // Snow on the tree: perch points in tree fractions and the amounts handed back.
  static const std::vector<int>& snowSprigs();
  static const std::vector<QPointF>& snowPerches();
  static const std::vector<QPointF>& potPerches();
  void setSnow(const std::vector<double>& amounts);
  void layoutSnow();

  // Motion and the pointer (view coordinates, y up).
  void nudge(double dx);
  void mouseMoved(QPointF p, QPointF movement);
  bool mouseDown(QPointF p);  // false when no ornament was hit: the window drags instead
  void mouseDragged(QPointF p, double dx);
  void mouseUp();
  void step();  // one tick of the motion
  void fadeAway(const QUuid& id);
  void applyMovement();

  // The lights: laid out when size, amount or colours change; lit and shining by the clock.
  void layoutLights();
  void updateLights();
  const std::vector<std::shared_ptr<Layer>>& bulbSpots() const { return bulbSpots_; }

  // How often the endless loops need drawing now, and for how many seconds that holds.
  struct LoopPace {
    double interval, holds;
  };
  LoopPace loopPace() const;

  // The star's light: halo, glint and shadow; its entrance (lowering) or flare.
  void layoutStarLight();
  void crownTree(bool lowering);
  void startStarSparks();
  void stopStarSparks();
  const std::shared_ptr<Layer>& starHalo() const { return starHalo_; }
  const std::shared_ptr<Layer>& starGlint() const { return starGlint_; }
  const std::shared_ptr<Layer>& starGlow() const { return starGlow_; }
  const std::shared_ptr<EmitterLayer>& starSparks() const { return starSparks_; }

  // Hit mask: whether the tree has drawn pixels at a view point. Drawn again a second
  // after what the tree shows changed, for as long as what the change started runs.
  bool isDrawn(QPointF p);
  void drawMask(int width, int height);

  // For the pages, the snow and tests.
  const std::vector<std::shared_ptr<Layer>>& sprigLayers() const { return sprigLayers_; }
  const std::vector<std::shared_ptr<Layer>>& perchLayers() const { return perchLayers_; }
  const std::vector<double>& perchAmounts() const { return perchAmounts_; }
  std::shared_ptr<Layer> ornamentLayer(const QUuid& id) const;
  // The layer that carries a name ornament's name, above every ornament picture.
  std::shared_ptr<Layer> nameLayer(const QUuid& id) const;
  // The pixels per point of the window the tree shows in; names are drawn at it.
  void setBackingScale(double scale);
  std::optional<Motion> swing(const QUuid& id) const;
  const std::vector<Motion>& bends() const { return bends_; }
  bool isMoving() const;
  const std::shared_ptr<Layer>& potLayer() const { return potLayer_; }
  const std::shared_ptr<Layer>& potBowLayer() const { return potBowLayer_; }
  const std::shared_ptr<Layer>& ribbonLayer() const { return ribbonLayer_; }
  const std::shared_ptr<Layer>& starLayer() const { return starLayer_; }
  const std::shared_ptr<Layer>& starBackLayer() const { return starBackLayer_; }
  const std::shared_ptr<Layer>& lightsLayer() const { return lightsLayer_; }
  int pictureLoads() const { return pictureLoads_; }

 private:
  // `drawn`, when given, is the size in points the picture is held at (see Art::picture).
  void showPicture(Layer& layer, const QString& name, QSizeF drawn = {});
  void syncOrnaments(std::vector<QUuid>& fresh);
  void write(const std::optional<QString>& name, Layer& ornament);
  void placeNames();
  bool brushBranches(QPointF p, QPointF movement);
  void pushOrnament(const QUuid& id, double by);
  void startMotion();
  void stopStarTwinkle();
  double advance();  // one step of the swings and bends: what motion is left
  bool turnShows(double angle, double shown, double reach) const;
  bool endsUnseen(const Motion& m, double spring, double shown, double reach) const;
  void endUnseenMotion();
  QRectF frameFor(const PlacedOrnament& o) const;  // the square an ornament hangs in, at its own size
  static bool reduceMotion();
  void shapeChanged(double settles);

  AdventStore& store_;
  std::shared_ptr<Layer> root_;
  std::shared_ptr<Layer> treeLayer_, potLayer_, potBowLayer_;
  QString potKey_;
  QSizeF treeDrawn_;  // the size the tree's picture is held at
  std::vector<std::shared_ptr<Layer>> perchLayers_;
  std::vector<double> perchAmounts_;
  std::vector<std::shared_ptr<Layer>> sprigLayers_;
  std::vector<Motion> bends_;
  std::vector<double> shownBends_;  // the bend each branch is drawn at
  std::shared_ptr<Layer> ribbonLayer_;
  TreeRibbonColour ribbonShown_ = TreeRibbonColour::red;
  std::shared_ptr<Layer> starLayer_, starBackLayer_;
  std::shared_ptr<Layer> starGlow_, starHalo_, starGlint_;
  std::shared_ptr<EmitterLayer> starSparks_;
  RunLoop::TaskId sparkStart_ = 0, sparkStop_ = 0;
  double sparksFadeBy_ = 0;  // media time the last spark is gone
  QString starKey_;
  double breathSizeStep_ = 0;  // the halo's breath holds its size to steps of this scale
  std::optional<bool> starWasShown_;
  bool partyWas_ = false;
  std::shared_ptr<Layer> lightsLayer_;
  std::shared_ptr<ShapeLayer> wireLayer_;
  std::vector<std::shared_ptr<Layer>> bulbSpots_;
  QString lightsKey_, shineKey_;
  std::map<QUuid, std::shared_ptr<Layer>> ornamentLayers_;
  // Names ride on layers of their own that follow their ornaments, so a name stays
  // readable when other ornaments hang over its ornament.
  std::map<QUuid, std::shared_ptr<Layer>> nameLayers_;
  double backingScale_ = 2;  // 2 until the tree has a window
  std::map<QUuid, Motion> swings_;
  std::map<QUuid, double> shownSwings_;  // the swing each ornament is drawn at
  struct Held {
    QUuid id;
    QPointF offset;
  };
  std::optional<Held> dragging_;
  QPointF dragCentre_;
  // Steps on the shared frame clock, so a step and the frame that shows it share one wake.
  std::unique_ptr<Pacer> motion_;
  bool hasSynced_ = false;
  QByteArray drawnMask_;
  int maskWidth_ = 0, maskHeight_ = 0;
  std::optional<double> maskDrawnAt_;
  double maskStaleUntil_ = 0;  // media time until which a mask drawn is out of date
  int pictureLoads_ = 0;
};

}  // namespace bk
