#pragma once
// The cozy fire of one display: a square hearth panel sized from the chosen fire size,
// placed where the user last dragged it (display 0 remembers), burning down over the
// focus timer, and the warm rectangle in which snow and the snowman melt.
#include <QPointF>
#include <QRectF>
#include <memory>
#include <optional>

#include "focus/FireplaceView.h"
#include "platform/Panel.h"
#include "platform/Signal.h"
#include "runtime/Decoration.h"
#include "runtime/MovablePiece.h"
#include "runtime/Ticker.h"
#include "store/DecorationOptions.h"

namespace bk {

class AdventStore;
class DecorationPanel;

class FireplaceController : public Decoration {
 public:
  FireplaceController(AdventStore& store, int displayIndex);
  ~FireplaceController();
  FireplaceController(const FireplaceController&) = delete;
  FireplaceController& operator=(const FireplaceController&) = delete;

  void refresh() override;
  // Where snow and the snowman melt, in global coordinates: the panel's frame while the
  // fire shows and has not burnt out; none otherwise.
  std::optional<QRectF> warmth() const override;
  void tick();
  // The user moved the panel: display 0 saves its place.
  void windowMoved();

  static double side(FireSize size);

  std::shared_ptr<DecorationPanel> panel;
  FireplaceView& hearth() { return *hearth_; }
  int displayIndex() const { return displayIndex_; }
  bool isTicking() const { return ticker_.isRunning(); }

 private:
  void place();

  AdventStore& store_;
  std::unique_ptr<FireplaceView> hearth_;
  Ticker ticker_{1, [this] { tick(); }};
  int displayIndex_;
  Subscription mouse_;
  std::optional<MovablePiece> piece_;
};

}  // namespace bk
