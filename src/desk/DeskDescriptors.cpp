/*
 * Ties three desk decorations to their settings page and to the factory of their controller, with
 * one copy per display. Each descriptor is a function-local static: it is built on the first call,
 * guarded by the language against two threads starting at once, and returned by reference, so
 * repeated calls give the same object.
 */
#include "desk/DeskDescriptors.h"

#include "desk/CountdownController.h"
#include "desk/CountdownPage.h"
#include "desk/GingerHouseController.h"
#include "desk/GingerHousePage.h"
#include "desk/PhotoGarlandController.h"
#include "desk/PhotoGarlandPage.h"

namespace bk {

const DecorationDescriptor& countdownDescriptor() {
  static const DecorationDescriptor d{.day = Day::countdown,
                                      .name = "countdown",
                                      .page = pageOf<CountdownPage>,
                                      .make = makeOnDisplay<CountdownController>,
                                      .perDisplay = true};
  return d;
}

const DecorationDescriptor& gingerHouseDescriptor() {
  static const DecorationDescriptor d{.day = Day::gingerHouse,
                                      .name = "gingerHouse",
                                      .page = pageOf<GingerHousePage>,
                                      .make = makeOnDisplay<GingerHouseController>,
                                      .perDisplay = true};
  return d;
}

const DecorationDescriptor& photoGarlandDescriptor() {
  // This page takes the photo chooser besides the store, so a lambda picks both out of the
  // context.
  static const DecorationDescriptor d{
      .day = Day::photoGarland,
      .name = "photoGarland",
      .page = [](const PageContext& c) { return PhotoGarlandPage(c.store, c.services.choosePhotos); },
      .make = makeOnDisplay<PhotoGarlandController>,
      .perDisplay = true};
  return d;
}

}  // namespace bk
