#pragma once
// The calendar panel's input: presses on the body start a drag (or a click), and the
// pointer crossing the body's edge shows or hides the festive note. Clicks beside the
// calendar never reach it: the panel only takes clicks where it has drawn.
#include <QPointF>
#include <memory>

#include "platform/Events.h"
#include "platform/Panel.h"
#include "platform/Signal.h"

namespace bk {

class CountdownController;

class CountdownView {
 public:
  CountdownView(CountdownController& controller, Panel& window);
  // Follows the pointer over the calendar's body while it shows (copies on further
  // displays never do); called again after the calendar moves, so the reach moves with it.
  // Motion elsewhere is not asked for.
  void setTracking(bool on);
  bool isTracking() const { return static_cast<bool>(reach_); }
  // The pointer moved (global y-up points).
  void mouseMoved(QPointF global);

 private:
  void mouse(const Panel::MouseEvent& e);

  CountdownController& controller_;
  Subscription mouse_, left_, moves_;
  std::shared_ptr<Events::Reach> reach_;
  bool pressing_ = false;
};

}  // namespace bk
