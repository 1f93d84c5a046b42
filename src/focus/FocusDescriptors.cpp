/*
 * Describes three decorations to the rest of the program: their day, name, settings page and how
 * their controller is made. Each function builds its descriptor on the first call and returns that
 * same object from then on, so callers may keep the reference.
 */
#include "focus/FocusDescriptors.h"

#include "focus/BlanketController.h"
#include "focus/BlanketPage.h"
#include "focus/FireplaceController.h"
#include "focus/FireplacePage.h"
#include "focus/WrapController.h"
#include "focus/WrapPage.h"
#include "platform/Notifications.h"
#include "store/Notices.h"

namespace bk {

// It comes down only when asked.
const DecorationDescriptor& blanketDescriptor() {
  static const DecorationDescriptor d{.day = Day::blanket,
                                      .name = "blanket",
                                      .page = pageOf<BlanketPage>,
                                      .make = makeOnce<BlanketController>,
                                      .ask = [](AdventStore&) { Notifications::post(kDropBlanket); }};
  return d;
}

const DecorationDescriptor& fireplaceDescriptor() {
  // The only one of the three marked perDisplay, and so paired with makeOnDisplay where the others
  // use makeOnce; change the two together.
  static const DecorationDescriptor d{.day = Day::fireplace,
                                      .name = "fireplace",
                                      .page = pageOf<FireplacePage>,
                                      .make = makeOnDisplay<FireplaceController>,
                                      .perDisplay = true};
  return d;
}

const DecorationDescriptor& wrapDescriptor() {
  static const DecorationDescriptor d{
      .day = Day::wrap, .name = "wrap", .page = pageOf<WrapPage>, .make = makeOnce<WrapController>};
  return d;
}

}  // namespace bk
