/*
 * Describes the Dock decorations: each function ties a day and a name to the page and controller
 * types that serve it. Every descriptor is a static inside its function, built on that function's
 * first call and kept until the program ends, so repeated calls return the same object and callers
 * may hold the reference.
 */
#include "dock/DockDescriptors.h"

#include "dock/DockGarlandController.h"
#include "dock/DockGarlandPage.h"
#include "dock/LightsController.h"
#include "dock/LightsPage.h"
#include "dock/SleighController.h"
#include "dock/SleighPage.h"
#include "dock/VillageController.h"
#include "dock/VillagePage.h"

namespace bk {

const DecorationDescriptor& sleighsDescriptor() {
  // Designated initialisers must follow the order in which DecorationDescriptor declares its
  // members.
  static const DecorationDescriptor d{
      .day = Day::sleighs, .name = "sleighs", .page = pageOf<SleighPage>, .make = makeOnce<SleighController>};
  return d;
}

// They string along every display's dock themselves.
const DecorationDescriptor& lightsDescriptor() {
  static const DecorationDescriptor d{
      .day = Day::lights, .name = "lights", .page = pageOf<LightsPage>, .make = makeOnce<LightsController>};
  return d;
}

const DecorationDescriptor& villageDescriptor() {
  static const DecorationDescriptor d{
      .day = Day::village, .name = "village", .page = pageOf<VillagePage>, .make = makeOnce<VillageController>};
  return d;
}

const DecorationDescriptor& dockGarlandDescriptor() {
  static const DecorationDescriptor d{.day = Day::dockGarland,
                                      .name = "dockGarland",
                                      .page = pageOf<DockGarlandPage>,
                                      .make = makeOnce<DockGarlandController>};
  return d;
}

}  // namespace bk
