#pragma once
// The snowman of one display: his panel on the desktop where the user left him (display 0
// remembers), shown and hidden by refresh(), stepping aside from the popover while his page
// is open, and asking for a new snowman whenever he newly shows on display 0.
#include <QPointF>
#include <QRectF>
#include <functional>
#include <memory>
#include <optional>

#include "platform/Panel.h"
#include "platform/Signal.h"
#include "runtime/Decoration.h"
#include "runtime/MovablePiece.h"
#include "snow/SnowmanView.h"

namespace bk {

class AdventStore;
class DecorationPanel;
class Timer;

class SnowmanController : public Decoration {
 public:
  using Rect = std::function<std::optional<QRectF>()>;

  SnowmanController(AdventStore& store, int displayIndex);
  ~SnowmanController();
  SnowmanController(const SnowmanController&) = delete;
  SnowmanController& operator=(const SnowmanController&) = delete;

  void refresh() override;
  // Re-places the panel while he shows.
  void check();
  // Sets level, lift and frame of the panel.
  void place();
  // The user moved the panel: display 0 saves its desktop place.
  void windowMoved();

  // The fireplace of this display: its warm rectangle, none while cold or absent.
  void setFire(Rect fire);
  // The popover's frame while it shows (global, y up), none otherwise.
  Rect menuFrame;

  const std::shared_ptr<DecorationPanel>& panel() const { return panel_; }
  SnowmanView& yard() { return *yard_; }
  int displayIndex() const { return displayIndex_; }
  std::optional<QPointF> shiftedFrom() const { return shiftedFrom_; }

 private:
  void setFrame(const QRectF& frame);
  bool keepsPlace() const;
  // A press on him picks the panel up; it follows the pointer until the button is released.
  void handleMouse(const Panel::MouseEvent& e);

  AdventStore& store_;
  std::unique_ptr<SnowmanView> yard_;
  std::shared_ptr<DecorationPanel> panel_;
  std::shared_ptr<Timer> placeCheck_;
  bool placed_ = false;  // placed once: from then on he keeps where he stands
  bool debutPlaced_ = false;
  std::optional<bool> wasShowing_;
  int displayIndex_;
  std::optional<QPointF> shiftedFrom_;
  bool movingItMyself_ = false;
  std::optional<MovablePiece> piece_;
  Subscription mouse_;
};

}  // namespace bk
