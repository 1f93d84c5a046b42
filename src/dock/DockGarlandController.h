#pragma once
// The Dock garland (decoration 18): greenery along the top edge of the Dock that rises
// with the magnification bulge, runs down a side Dock, lies flat along the screen's
// bottom edge while the Dock hides itself, and gathers a dusting while snow is on the
// Dock. One panel at Dock level + 1, built once and kept for the whole process.
#include <QPointF>
#include <QRectF>
#include <QString>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Signal.h"
#include "runtime/Decoration.h"
#include "store/DecorationOptions.h"
#include "store/StoreOptions.h"

namespace bk {

class AdventStore;
class DecorationPanel;
class Layer;
class Pacer;
class ShapeLayer;
class Timer;

class DockGarlandController : public Decoration {
 public:
  // One snow clump: the slice it lies on, its centre as fractions of that slice's width
  // and height, and its size as a fraction of the garland's thickness.
  struct Clump {
    int slice = 0;
    double across = 0, up = 0, size = 0;
  };

  explicit DockGarlandController(AdventStore& store);
  ~DockGarlandController();
  DockGarlandController(const DockGarlandController&) = delete;
  DockGarlandController& operator=(const DockGarlandController&) = delete;

  void refresh() override;
  void step(Timer&);
  void clearSnow();

  static int level();
  // The garland's thickness for a size at the Dock's dressing scale.
  static double thickness(DockGarlandSize size);

  // What the last layout built (tests and the benchmark look).
  const std::shared_ptr<DecorationPanel>& panel() const { return panel_; }
  const std::shared_ptr<Layer>& root() const { return root_; }
  const std::vector<std::shared_ptr<Layer>>& slices() const { return slices_; }
  const std::vector<double>& sliceRest() const { return sliceRest_; }
  const std::vector<std::shared_ptr<Layer>>& lights() const { return bulbs_; }
  const std::vector<double>& lightRest() const { return bulbRest_; }
  const std::vector<std::shared_ptr<Layer>>& bows() const { return bows_; }
  const std::vector<double>& bowRest() const { return bowRest_; }
  const std::vector<Clump>& clumps() const { return clumps_; }
  int clumpsShown() const { return clumpsShown_; }
  double specksShown() const { return specksShown_; }
  // The dusting's white, in runs of slices: a clump redraws only its own run.
  const std::vector<std::shared_ptr<ShapeLayer>>& dustRuns() const { return dustFills_; }
  const std::shared_ptr<Layer>& leftCap() const { return leftCap_; }
  const std::shared_ptr<Layer>& rightCap() const { return rightCap_; }
  const std::shared_ptr<Layer>& leftTail() const { return leftTail_; }
  const std::shared_ptr<Layer>& rightTail() const { return rightTail_; }
  bool isRunning() const;

 private:
  void layout();
  std::shared_ptr<Layer> makeLight(int order, double size) const;
  std::shared_ptr<Layer> makeBow() const;
  void addSpecks(Layer& slice) const;
  void reshape();
  void reshapeSide();
  void layoutSide(const QRectF& bar, bool left);
  void drawDusting(int count);
  void stepDusting(double now);
  void clearLaidOut();
  double t() const;
  QString greenery() const;

  AdventStore& store_;
  std::shared_ptr<DecorationPanel> panel_;
  std::shared_ptr<Layer> root_, tails_, rope_, caps_, glow_, trims_;
  std::shared_ptr<Layer> leftCap_, rightCap_, leftTail_, rightTail_;
  // Every run's shade lies under every run's white, as one shape's shadow lies under it.
  std::shared_ptr<Layer> dusting_, dustShades_, dustWhites_;
  std::vector<std::shared_ptr<ShapeLayer>> dustShadeRuns_, dustFills_;
  std::vector<Clump> clumps_;
  int clumpsShown_ = 0;
  std::optional<double> dustingSince_;
  std::optional<SnowDepth> dustingDepth_;
  double specksShown_ = 0;
  std::vector<std::shared_ptr<Layer>> slices_, bulbs_, bows_;
  std::vector<double> sliceRest_, bulbRest_, bowRest_;
  std::optional<QRectF> plate_;
  bool dockFlat_ = false;
  std::string laidOut_, shapeKey_;
  struct SideDock {
    QRectF bar;
    bool left = true;
  };
  std::optional<SideDock> sideDock_;
  std::array<std::vector<QPointF>, 3> sideRest_;
  std::unique_ptr<Pacer> ticker_;
  long long ticks_ = 0;
  Subscription clearSnow_;
};

}  // namespace bk
