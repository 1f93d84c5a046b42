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
                                      .page = [](const PageContext& c) { return BlanketPage(c.store, c.card); },
                                      .make = makeOnce<BlanketController>,
                                      .ask = [](AdventStore&) { Notifications::post(kDropBlanket); }};
  return d;
}

const DecorationDescriptor& fireplaceDescriptor() {
  static const DecorationDescriptor d{.day = Day::fireplace,
                                      .name = "fireplace",
                                      .page = [](const PageContext& c) { return FireplacePage(c.store, c.card); },
                                      .make = makeOnDisplay<FireplaceController>,
                                      .perDisplay = true};
  return d;
}

const DecorationDescriptor& wrapDescriptor() {
  static const DecorationDescriptor d{.day = Day::wrap,
                                      .name = "wrap",
                                      .page = [](const PageContext& c) { return WrapPage(c.store, c.card); },
                                      .make = makeOnce<WrapController>};
  return d;
}

}  // namespace bk
