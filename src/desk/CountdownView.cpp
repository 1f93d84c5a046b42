/*
 * Turns pointer events into calls on the controller, which does the hit test and the moving. Panel
 * motion and the shared pointer signal end in one hover check. Tracking is on exactly while reach_
 * is held, and button 1 works with or without it.
 */
#include "desk/CountdownView.h"

#include "desk/CountdownController.h"
#include "platform/Events.h"

namespace bk {

CountdownView::CountdownView(CountdownController& controller, Panel& window) : controller_(controller) {
  mouse_ = window.mouse.connect([this](const Panel::MouseEvent& e) { mouse(e); });
  // A window raised over the calendar moves no pointer, but the panel is left all the same.
  left_ = window.pointerLeft.connect([this] { controller_.hover(false); });
}

void CountdownView::setTracking(bool on) {
  if (!on) {
    if (!reach_) return;
    moves_ = {};
    reach_.reset();
    // No motion will report the pointer's leaving any more, so the hover is ended by hand.
    controller_.hover(false);
    return;
  }
  std::vector<QRectF> zones{controller_.bodyFrame()};
  if (reach_) {
    reach_->setZones(std::move(zones));
    return;
  }
  Events& events = Events::shared();
  reach_ = events.watchPointerWithin(std::move(zones));
  moves_ = events.pointerMoved.connect([this](QPointF p) { mouseMoved(p); });
}

void CountdownView::mouseMoved(QPointF global) { controller_.hover(controller_.onBody(global)); }

void CountdownView::mouse(const Panel::MouseEvent& e) {
  if (e.button != 1) return;
  switch (e.type) {
    case Panel::MouseEvent::Type::down:
      // Decided once per press: a drag keeps going outside the body, and one begun beside it stays
      // ignored.
      pressing_ = controller_.onBody(e.global);
      if (pressing_) controller_.beginDrag(e.global);
      break;
    case Panel::MouseEvent::Type::dragged:
      if (pressing_) controller_.drag(e.global);
      break;
    case Panel::MouseEvent::Type::up:
      if (pressing_) controller_.endDrag(e.global);
      pressing_ = false;
      break;
    case Panel::MouseEvent::Type::moved: mouseMoved(e.global); break;
  }
}

}  // namespace bk
