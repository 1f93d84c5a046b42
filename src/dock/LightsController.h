#pragma once
// The string lights (decoration 8): one string of bulbs hanging under the top panel of
// every decorated screen and, when asked, one along the Dock. Bulbs shine steady,
// twinkle or chase, swing when the pointer brushes them; the screen-top wires bounce
// when the pointer crosses them; snow settles on the Dock string while snow is on the
// Dock. Built once at launch and kept for the whole process.
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Screens.h"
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

class LightsController : public Decoration {
 public:
  // One light: a glass picture hanging from a point on the wire and a glow behind it.
  struct Bulb {
    Bulb(const QString& colour, int order, BulbShape shape);
    // Sizes the layers for a bulb scale (13 by 19.5 points at size 1, hung 6.25 % below the top).
    void fit(double bulbScale);

    std::shared_ptr<Layer> holder, glass, glow;
    QString colour;
    int swag = -1;     // its swag on a screen-top string; -1 on the Dock string
    double along = 0;  // place within its swag, 0 ... 1
    QPointF anchor;    // where it hangs from the wire, panel points
    double rest = 0;   // resting tilt, radians
    double swing = 0;  // turn away from the resting tilt
    double spin = 0;   // radians per second
    double pace;       // speed of its shimmer
    double glowScale = 1;
    double size = 1;
    double phase;  // offset of its shimmer
    int order;
  };

  // One hanging arc of a screen-top wire between two fixed points, panel points.
  struct Swag {
    double left = 0, right = 0, y = 0, sag = 22, bounce = 0, bounceSpeed = 0;
    // The wire's height at a fraction of the way across.
    double heightAt(double t) const { return y - 4 * (sag + bounce) * t * (1 - t); }
  };

  struct TopString {
    explicit TopString(int level);
    std::shared_ptr<DecorationPanel> panel;
    std::shared_ptr<Layer> root;
    std::shared_ptr<ShadowedShape> wire;
    std::vector<std::shared_ptr<Bulb>> bulbs;
    std::vector<Swag> swags;
    std::vector<double> drawnBounce;  // the bounces the wire was last drawn with
  };

  explicit LightsController(AdventStore& store);
  ~LightsController();
  LightsController(const LightsController&) = delete;
  LightsController& operator=(const LightsController&) = delete;

  void refresh() override;
  void screenChanged();
  void clearSnow();
  void step(Timer&);

  static int desktopLevel();
  static int dockLevel();
  // Colour words of a palette, used in turn along a string.
  static QStringList palette(LightColours colours);

  // What is hung now (tests and the benchmark look).
  const std::vector<std::unique_ptr<TopString>>& tops() const { return tops_; }
  const std::vector<std::shared_ptr<Bulb>>& dockBulbs() const { return dockBulbs_; }
  const std::shared_ptr<DecorationPanel>& dockPanel() const { return dockPanel_; }
  const std::shared_ptr<ShadowedShape>& dockWire() const { return dockWire_; }
  const std::vector<QPointF>& clumpSpots() const { return clumpSpots_; }
  int clumpsDrawn() const { return clumpsDrawn_; }
  bool isRunning() const;

 private:
  void stop();
  // The frames of the strings on show.
  std::vector<QRectF> shownFrames() const;
  void layout();
  void layoutTop(TopString& top, const Screen& screen);
  void drawTop(TopString& top);
  void bounceSwags(TopString& top, QPointF local, QPointF v, double dt);
  void swingBulbs(const std::vector<std::shared_ptr<Bulb>>& bulbs, QPointF local, QPointF v, double dt, bool dock);
  void drawBulbs(const std::vector<std::shared_ptr<Bulb>>& bulbs);
  // Gives every bulb its shine loop for the mode and pace (fast: steps jump), where it has
  // none or they changed.
  void glow(const std::vector<std::shared_ptr<Bulb>>& bulbs, bool fast);
  std::shared_ptr<Bulb> makeBulb(const QString& colour, int order, Layer& root, const Layer& wire, double glowScale);
  void dropDockBulbs();

  // The Dock string.
  void layoutDock(const std::optional<QRectF>& outline);
  void reshapeDock();
  void layoutSideDock(const QRectF& bar, bool left);
  void reshapeSide();
  std::vector<double> dockBulbXs(double left, double right) const;
  double slack(double x, const std::vector<double>& bulbXs) const;
  QPainterPath strand(const std::vector<QPointF>& points, double phase) const;
  // The dock panel at `frame`, its strands over the whole of it.
  void frameDockPanel(const QRectF& frame);
  void setDockPaths(const QPainterPath& wire, const QPainterPath& twist, const QPainterPath& clips);

  // Snow on the Dock string.
  void drawDockSnow(double now);
  void brushDockSnow(QPointF p, QPointF v, double now);

  AdventStore& store_;
  std::shared_ptr<DecorationPanel> dockPanel_;
  std::shared_ptr<Layer> dockRoot_;
  std::shared_ptr<ShadowedShape> dockWire_;
  std::vector<std::unique_ptr<TopString>> tops_;
  std::vector<std::shared_ptr<Bulb>> dockBulbs_;
  std::unique_ptr<Pacer> ticker_;
  double lastTick_ = 0;
  double nearAt_ = 0;  // when the pointer was last near a string (or the party or the Dock held it)
  QPointF lastPointer_;
  double dockCheck_ = 0;
  double followDockUntil_ = 0;
  std::string shineKey_;  // mode and pace the shine loops were made for
  std::string laidOut_;
  std::optional<QRectF> dockPlate_;
  bool dockFlat_ = false;
  static constexpr double bulgeRoom = 170;
  std::string dockShapeKey_;
  std::vector<double> dockGapRest_;
  struct SideDock {
    QRectF bar;
    bool left = true;
  };
  std::optional<SideDock> dockSide_;
  std::vector<double> dockSideRestY_;
  std::shared_ptr<ShadowedShape> dockWireTwist_;
  std::shared_ptr<ShapeLayer> dockClips_;
  std::shared_ptr<ShadowedShape> dockSnow_;
  std::vector<double> snowSeeds_;
  std::optional<double> snowSince_;
  std::vector<double> clumpSince_;
  std::vector<QPointF> clumpSpots_;
  std::string snowKey_;
  int clumpsDrawn_ = 0;
  static constexpr double bulbWidth = 13, bulbScale = 1.8;
  // The panels' drawing, at most: swinging bulbs step visibly at 20 frames a second.
  static constexpr double frameInterval = 1.0 / 40;
  static constexpr double shineInterval = 1.0 / 20;  // a glide's halves and a chase's beat
  static constexpr double paceGrace = 5;             // seconds the fast pace outlasts what made it fast
  Subscription screens_, clearSnow_;
};

}  // namespace bk
