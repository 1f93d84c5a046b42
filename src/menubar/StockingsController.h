#pragma once
// The stockings (decoration 5) of one display: the user's named stockings hung from gold
// hooks just under the top panel, in a panel spanning the band they can reach. They swing
// when their hooks glide, when the pointer brushes past and while dragged; a drag re-hangs
// one and keeps its place as a fraction of the display's width, which every display
// shares; while the popover shows the Stockings page they step aside from it. The panel
// lets every click through except over a stocking's body or during a drag. One per display
// index, kept for the life of the process.
//
// Coordinates: points from the bottom left of the display's frame, y up ("local"); a
// screen point becomes local by subtracting the frame's origin.
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QUuid>
#include <QVariant>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "menubar/StockingRig.h"
#include "platform/Events.h"
#include "platform/Screens.h"
#include "platform/Signal.h"
#include "runtime/Decoration.h"
#include "store/Notices.h"  // the page posts kStockingsPageShown with true as it shows, false as it leaves
#include "store/Records.h"

namespace bk {

class AdventStore;
class DecorationPanel;
class Layer;
class Pacer;
class StockingsView;

class StockingsController : public Decoration {
 public:
  StockingsController(AdventStore& store, int displayIndex);
  ~StockingsController() override;
  StockingsController(const StockingsController&) = delete;
  StockingsController& operator=(const StockingsController&) = delete;

  void refresh() override;
  // Set by the application before each refresh and as the popover shows: the screen x of
  // the tray icon's centre, when the tray tells it.
  std::optional<double> menuIconX;
  // The popover's screen frame while it shows (none once it closes); steps stockings aside.
  void setPopoverFrame(std::optional<QRectF> frame);

  void stepAside();
  void startTicking();
  void stopTicking();
  void stockingsPageChanged(const QVariant& shown);
  // One frame of the ticker.
  void tick();

  // The topmost rig whose body box holds a local point.
  StockingRig* stocking(QPointF local) const;
  // Drags, with the pointer in screen points.
  void beginDrag(QPointF pointer);
  void drag(QPointF pointer);
  void endDrag();

  // The automatic row: each stocking's resting hook x (local) in store order, for sides
  // `sides`, spots `spots`, on a display of frame `frame` and visible frame `visible`.
  static std::vector<double> homes(const std::vector<double>& sides, const std::vector<std::optional<double>>& spots,
                                   const QRectF& frame, const QRectF& visible, std::optional<double> menuIconX);
  // How far each stocking steps aside from a popover spanning [left, right] (local x,
  // margins included) on a display `width` wide; `skip` is a dragged stocking's index.
  static std::vector<double> asides(const std::vector<double>& homes, const std::vector<double>& sides, double left,
                                    double right, double width, std::optional<size_t> skip = std::nullopt);
  // A stocking's own size, or the shared one.
  static double sideOf(const Stocking& stocking, StockingSize shared);

  // State read by tests and the benchmark.
  const std::shared_ptr<DecorationPanel>& panel() const { return panel_; }
  const std::shared_ptr<Layer>& root() const { return root_; }
  const std::vector<std::shared_ptr<StockingRig>>& rigs() const { return stockingRigs_; }
  const std::map<QUuid, Swing::State>& swingStates() const { return swingStates_; }
  const std::map<QUuid, double>& hookPositions() const { return hookPositions_; }
  bool isTicking() const;
  bool isFast() const;
  bool isDragging() const { return dragging_ != nullptr; }
  bool stockingsPageOpen() const { return stockingsPageOpen_; }
  // Where the panel takes clicks now (y-down points of the panel); empty: nowhere.
  const std::vector<QRect>& clickArea() const { return clickArea_; }
  bool isClickThrough() const { return clickArea_.empty(); }
  // Whether a press at a local point reaches the panel rather than what lies below.
  bool takesClick(QPointF local) const;

 private:
  void fit();
  void layoutStockings();
  void applySwing();
  // The band the stockings can reach, in screen points, for the display's frames.
  QRectF band(const QRectF& frame, const QRectF& visible) const;
  void setClickable(std::vector<QRect> area);
  std::optional<Screen> display() const;
  // Around each stocking, as far as a passing pointer brushes it (screen points).
  std::vector<QRectF> reach() const;
  // Still with nothing to follow: no steps until the pointer comes within reach.
  void rest();

  // What the last layout hung the stockings by.
  struct LaidOut {
    std::vector<Stocking> stockings;
    StockingSize size;
    QRectF frame, visible;
    double scale;
    std::optional<double> menuIconX;
    bool operator==(const LaidOut&) const = default;
  };

  AdventStore& store_;
  int displayIndex_;
  std::optional<LaidOut> laidOut_;
  std::shared_ptr<DecorationPanel> panel_;
  std::shared_ptr<Layer> root_;
  std::unique_ptr<StockingsView> view_;
  std::vector<std::shared_ptr<StockingRig>> stockingRigs_;
  std::map<QUuid, Swing::State> swingStates_;
  std::unique_ptr<Pacer> ticker_;
  double lastTick_ = 0;
  QPointF lastPointer_;
  std::shared_ptr<StockingRig> dragging_;
  double grabOffset_ = 0;
  std::map<QUuid, double> hookPositions_;
  std::optional<QRectF> popoverFrame_;
  bool stockingsPageOpen_ = false;
  QRectF displayFrame_;  // the frame the local coordinates count from
  std::vector<QRect> clickArea_;
  std::shared_ptr<Events::Reach> reach_;  // held while the stockings rest
  std::vector<Subscription> observers_;
};

}  // namespace bk
