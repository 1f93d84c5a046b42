#pragma once
// The gingerbread house of one display: its square panel sized from the chosen house
// size, placed where the user last dragged it (display 0 remembers), redrawn every minute
// so its windows follow the evening, and the door that knocks on a click.
#include <QPointF>
#include <memory>
#include <optional>

#include "desk/GingerHouseView.h"
#include "platform/Panel.h"
#include "platform/Signal.h"
#include "runtime/Decoration.h"
#include "runtime/MovablePiece.h"
#include "runtime/Ticker.h"
#include "store/DecorationOptions.h"

namespace bk {

class AdventStore;
class DecorationPanel;

class GingerHouseController : public Decoration {
 public:
  GingerHouseController(AdventStore& store, int displayIndex);
  ~GingerHouseController();
  GingerHouseController(const GingerHouseController&) = delete;
  GingerHouseController& operator=(const GingerHouseController&) = delete;

  void refresh() override;
  void tick();
  // The user moved the panel: display 0 saves its place.
  void windowMoved();

  static double side(HouseSize size);
  // How often the house is drawn while only its endless loops run: the soft smoke puffs
  // rise about 1.5 points a frame at this rate, the flicker steps five times a second.
  static constexpr double kRestInterval = 1.0 / 12;

  std::shared_ptr<DecorationPanel> panel;
  GingerHouseView& house() { return *house_; }
  int displayIndex() const { return displayIndex_; }
  bool isTicking() const { return ticker_.isRunning(); }

 private:
  void place();
  void handleMouse(const Panel::MouseEvent& e);

  AdventStore& store_;
  std::unique_ptr<GingerHouseView> house_;
  Ticker ticker_{60, [this] { tick(); }};
  int displayIndex_;
  Subscription mouse_;
  std::optional<MovablePiece> piece_;
  // Whether the press began on the door, and whether it has become a drag.
  bool onDoor_ = false, dragging_ = false;
};

}  // namespace bk
