#include "desk/DeskDescriptors.h"

#include "desk/CountdownController.h"
#include "desk/CountdownPage.h"
#include "desk/GingerHouseController.h"
#include "desk/GingerHousePage.h"
#include "desk/PhotoGarlandController.h"
#include "desk/PhotoGarlandPage.h"

namespace bk {

const DecorationDescriptor& countdownDescriptor() {
  static const DecorationDescriptor d{.door = Door::countdown,
                                      .name = "countdown",
                                      .page = [](const PageContext& c) { return CountdownPage(c.store); },
                                      .make = makeOnDisplay<CountdownController>,
                                      .perDisplay = true};
  return d;
}

const DecorationDescriptor& houseDescriptor() {
  static const DecorationDescriptor d{.door = Door::house,
                                      .name = "house",
                                      .page = [](const PageContext& c) { return GingerHousePage(c.store); },
                                      .make = makeOnDisplay<GingerHouseController>,
                                      .perDisplay = true};
  return d;
}

const DecorationDescriptor& photoGarlandDescriptor() {
  static const DecorationDescriptor d{.door = Door::photoGarland,
                                      .name = "photoGarland",
                                      .page = [](const PageContext& c) { return PhotoGarlandPage(c.store, c.services.choosePhotos); },
                                      .make = makeOnDisplay<PhotoGarlandController>,
                                      .perDisplay = true};
  return d;
}

}  // namespace bk
