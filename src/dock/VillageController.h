#pragma once
// The village (decoration 14): a street of little houses, firs, lamps and a town hall
// with a clock, standing on the Dock (riding its magnification) or wherever the user
// dragged it on the desktop. Windows light by the minute of the day, chimneys smoke and
// roofs gather snow while it snows. One panel, built once and kept for the process.
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Panel.h"
#include "platform/Signal.h"
#include "runtime/Decoration.h"
#include "runtime/MovablePiece.h"
#include "store/DecorationOptions.h"

namespace bk {

class AdventStore;
class DecorationPanel;
class EmitterLayer;
class Layer;
class Pacer;
class Timer;

class VillageController : public Decoration {
 public:
  // A glow and the minutes of the day it shines: `off` past 1440 is the next morning;
  // `morning` an extra lit spell, both ends included.
  struct Light {
    std::shared_ptr<Layer> layer;
    int on = 0, off = 0;
    std::optional<std::pair<int, int>> morning;
    bool litAt(int minute, bool always) const;
  };
  // What fits in a width: the kept street indices and the scale they stand at.
  struct Fit {
    std::vector<int> kept;
    double scale = 1;
  };

  explicit VillageController(AdventStore& store);
  ~VillageController();
  VillageController(const VillageController&) = delete;
  VillageController& operator=(const VillageController&) = delete;

  void refresh() override;
  void step(Timer&);

  static int dockLevel();
  static int desktopLevel();
  static const std::vector<QString>& street();
  static QSizeF size(const QString& name);
  static double scale(VillageSize size);
  static double width(const std::vector<int>& indices, double scale);
  static Fit fit(double available, double scale);
  static Light times(const QString& kind, int seed, std::shared_ptr<Layer> lit);
  static int minuteNow();

  VillagePlace place() const;
  bool onDock() const;

  // What the last layout built (tests and the benchmark look).
  const std::shared_ptr<DecorationPanel>& panel() const { return panel_; }
  const std::shared_ptr<Layer>& root() const { return root_; }
  const std::vector<Light>& lights() const { return lights_; }
  const std::vector<std::pair<std::shared_ptr<Layer>, std::shared_ptr<Layer>>>& roofSnow() const { return roofSnow_; }
  const std::shared_ptr<Layer>& hourHand() const { return hourHand_; }
  const std::shared_ptr<Layer>& minuteHand() const { return minuteHand_; }
  const std::vector<int>& kept() const { return kept_; }
  double snowLevel() const { return snowLevel_; }
  bool isRunning() const;

 private:
  struct Piece {
    std::shared_ptr<Layer> layer;
    double restX = 0, restY = 0, width = 0;
  };

  void settle();
  void layout();
  void reshape();
  void updateLights(bool animated);
  void stepSnow();
  // On the desktop it takes clicks over its still pictures alone.
  void updateClickArea();
  std::shared_ptr<Layer> makePiece(const QString& name, double k, int seed);
  static std::shared_ptr<EmitterLayer> smoke(QPointF at, double k);
  void handleMouse(const Panel::MouseEvent& e);
  QPointF desktopOrigin(const QRectF& visible, QSizeF size, bool stayed) const;

  AdventStore& store_;
  std::shared_ptr<DecorationPanel> panel_;
  std::shared_ptr<Layer> root_;
  std::vector<Piece> pieces_;
  std::vector<Light> lights_;
  std::shared_ptr<Layer> hourHand_, minuteHand_;
  std::optional<QRectF> plate_;
  std::string laidOut_, shapeKey_, clicksFor_;
  std::unique_ptr<Pacer> ticker_;
  long long ticks_ = 0;
  int lastMinute_ = -1;
  std::optional<VillagePlace> standing_;
  std::vector<std::pair<std::shared_ptr<Layer>, std::shared_ptr<Layer>>> roofSnow_;
  double snowLevel_ = 0;
  std::pair<double, double> snowShown_{-1, -1};
  std::optional<double> lastSnowStep_;
  double groundInPanel_ = 0;
  std::vector<int> kept_;
  QPointF lastPointer_;
  Subscription mouse_;
  std::optional<MovablePiece> piece_;
};

}  // namespace bk
