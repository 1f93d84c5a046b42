#pragma once
// The photo garland of one display: its panel sized to the photos, kept at its centre
// and top edge as it grows, hung from the top panel's lower edge when asked, dragged
// (or slid along the top) by the user, who alone moves what display 0 remembers.
#include <QPointF>
#include <memory>
#include <optional>

#include "desk/PhotoDrops.h"
#include "desk/PhotoGarlandView.h"
#include "platform/Events.h"
#include "platform/Panel.h"
#include "platform/Signal.h"
#include "runtime/Decoration.h"
#include "runtime/MovablePiece.h"

namespace bk {

class AdventStore;
class DecorationPanel;
class Pacer;

class PhotoGarlandController : public Decoration {
 public:
  PhotoGarlandController(AdventStore& store, int displayIndex);
  ~PhotoGarlandController();
  PhotoGarlandController(const PhotoGarlandController&) = delete;
  PhotoGarlandController& operator=(const PhotoGarlandController&) = delete;

  void refresh() override;
  // Pointer motion anywhere (global y-up points), while the garland shows on display 0.
  void pointerMoved(QPointF global);

  std::shared_ptr<DecorationPanel> panel;
  PhotoGarlandView& garland() { return *garland_; }
  int displayIndex() const { return displayIndex_; }

 private:
  void place();
  void handleMouse(const Panel::MouseEvent& e);
  void followPointer(bool follow);
  void keepSwaying(bool on);

  AdventStore& store_;
  std::unique_ptr<PhotoGarlandView> garland_;
  bool placed_ = false;
  int displayIndex_;
  Subscription mouse_, pointer_;
  std::shared_ptr<Events::Reach> reach_;  // motion over the garland, on display 0
  // Display 0 keeps its centre, "garlandMidX", and its top edge, "garlandTop", unless it
  // hangs from the top panel.
  std::optional<MovablePiece> piece_;
  bool slide_ = false;                 // the press only slides it sideways along the top
  std::unique_ptr<PhotoDrops> drops_;  // display 0 only
  std::unique_ptr<Pacer> sway_;        // steps the sway while it shows, at swayEvery_
  double swayEvery_ = 0;
};

}  // namespace bk
