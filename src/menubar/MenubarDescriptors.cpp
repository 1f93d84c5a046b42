/*
 * Describes the two menu bar decorations: their day, name, settings page and how their controllers
 * are made. The stockings are made per display and follow the tray icon, while the mistletoe is
 * made once.
 */
#include "menubar/MenubarDescriptors.h"

#include "menubar/MistletoeController.h"
#include "menubar/MistletoePage.h"
#include "menubar/StockingsController.h"
#include "menubar/StockingsPage.h"

namespace bk {

// They hang clear of the tray icon and step aside from the shown popover.
const DecorationDescriptor& stockingsDescriptor() {
  static const DecorationDescriptor d{
      .day = Day::stockings,
      .name = "stockings",
      .page = [](const PageContext& c) -> ui::Children { return {StockingsPage(c.store, c.card)}; },
      .make = makeOnDisplay<StockingsController>,
      .perDisplay = true,
      .followTray =
          [](Decoration& d, const TrayPlace& tray) {
            // The cast holds because .make builds a StockingsController for this descriptor.
            auto& stockings = static_cast<StockingsController&>(d);
            stockings.menuIconX = tray.iconX;
            // The icon's place is passed on at each call, the popover's frame only when it moved.
            if (tray.popoverMoved) stockings.setPopoverFrame(tray.popover);
          }};
  return d;
}

const DecorationDescriptor& mistletoeDescriptor() {
  static const DecorationDescriptor d{
      .day = Day::mistletoe, .name = "mistletoe", .page = pageOf<MistletoePage>, .make = makeOnce<MistletoeController>};
  return d;
}

}  // namespace bk
