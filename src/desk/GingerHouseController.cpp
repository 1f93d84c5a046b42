#include "desk/GingerHouseController.h"

#include <QLineF>

#include "platform/WindowLevel.h"
#include "runtime/DecorationPanel.h"
#include "store/AdventStore.h"
#include "store/Day.h"

namespace bk {
namespace {
// How far a press on the door may travel and still knock.
constexpr double kSlop = 3;
}  // namespace

double GingerHouseController::side(HouseSize size) {
  switch (size) {
    case HouseSize::small: return 300;
    case HouseSize::large: return 430;
    case HouseSize::medium: break;
  }
  return 360;
}

GingerHouseController::GingerHouseController(AdventStore& store, int displayIndex)
    : store_(store), house_(std::make_unique<GingerHouseView>(store)), displayIndex_(displayIndex) {
  const double s = side(store_.houseSize());
  panel = MovablePiece::makePanel(QSizeF(s, s), WindowLevel::normal, displayIndex_, "house");
  piece_.emplace(*panel, displayIndex_, store_.defaults(), "house");
  house_->setTextScale(panel->window().backingScale());
  house_->setSize(QSizeF(s, s));

  // Visits walk at 30 frames a second; smoke and flicker are drawn at the slower rest pace.
  panel->setContentLayer(house_->layer(), 1.0 / 30, kRestInterval);
  mouse_ = panel->window().mouse.connect([this](const Panel::MouseEvent& e) { handleMouse(e); });
}

GingerHouseController::~GingerHouseController() = default;

void GingerHouseController::place() {
  const double s = side(store_.houseSize());
  // y up: the corner is the bottom-left one
  const QRectF frame =
      piece_->stand(QSizeF(s, s), [](const QRectF& visible) { return visible.topLeft() + QPointF(60, 24); });
  house_->setTextScale(panel->window().backingScale());
  house_->setSize(frame.size());
  panel->lift(store_.isLifted(Day::gingerHouse), WindowLevel::normal);
}

void GingerHouseController::refresh() {
  if (store_.isShowing(Day::gingerHouse) && displayPresent) {
    place();
    house_->sync();
    if (displayIndex_ == 0) panel->window().setInputRegion(house_->grips());
    panel->orderFront();
    ticker_.run();
    return;
  }
  ticker_.stop();
  panel->orderOut();
}

void GingerHouseController::tick() { house_->sync(); }

void GingerHouseController::windowMoved() {
  if (piece_->isPlaced()) piece_->save();
}

void GingerHouseController::handleMouse(const Panel::MouseEvent& e) {
  if (e.button != 1) return;
  switch (e.type) {
    case Panel::MouseEvent::Type::down:
      piece_->press(e.global);
      onDoor_ = house_->knockSpot().contains(e.location);
      dragging_ = false;
      break;
    case Panel::MouseEvent::Type::dragged:
      if (!piece_->isPressed()) break;
      // Off the door a press drags at once; on it, only once it travelled past the slop.
      if (!dragging_ && (!onDoor_ || QLineF(piece_->pressedAt(), e.global).length() > kSlop)) dragging_ = true;
      if (dragging_) piece_->moveTo(piece_->dragged(e.global));
      break;
    case Panel::MouseEvent::Type::up:
      if (!piece_->isPressed()) break;
      if (!piece_->release() && !dragging_ && onDoor_) house_->knock();
      break;
    case Panel::MouseEvent::Type::moved: break;
  }
}

}  // namespace bk
