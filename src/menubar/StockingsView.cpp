/*
 * Turns the panel's mouse events into the controller's calls to begin, move and end a drag.
 */
#include "menubar/StockingsView.h"

#include "menubar/StockingsController.h"
#include "platform/Events.h"
#include "runtime/DecorationPanel.h"

namespace bk {

StockingsView::StockingsView(DecorationPanel& panel, StockingsController& controller) {
  mouse_ = panel.window().mouse.connect([&controller](const Panel::MouseEvent& e) {
    using Type = Panel::MouseEvent::Type;
    // Presses and releases count only for button 1, while dragged events pass whatever button they
    // carry.
    if (e.button != 1 && e.type != Type::dragged) return;
    switch (e.type) {
      case Type::down: controller.beginDrag(Events::shared().pointer()); break;
      case Type::dragged: controller.drag(Events::shared().pointer()); break;
      case Type::up: controller.endDrag(); break;
      case Type::moved: break;
    }
  });
}

}  // namespace bk
