/*
 * Describes the wreath, the garland and the frost to the decoration runtime: each function returns
 * a record that ties a day to its name, its settings page and a way to make its controller. The
 * records are function-local statics, built on the first call and shared by later ones.
 */
#include "windows/WindowsDescriptors.h"

#include "windows/FrostController.h"
#include "windows/FrostPage.h"
#include "windows/GarlandController.h"
#include "windows/GarlandPage.h"
#include "windows/WreathController.h"
#include "windows/WreathPage.h"

namespace bk {

// Up to four wreaths on each display.
const DecorationDescriptor& wreathDescriptor() {
  // The wreath has a maker of its own because its controller also needs the display index and the
  // piece number from the context.
  static const DecorationDescriptor d{.day = Day::wreath,
                                      .name = "wreath",
                                      .page = pageOf<WreathPage>,
                                      .make = [](const DecorationContext& c) -> std::unique_ptr<Decoration> {
                                        return std::make_unique<WreathController>(c.store, c.displayIndex, c.piece);
                                      },
                                      .perDisplay = true,
                                      .pieces = 4};
  return d;
}

const DecorationDescriptor& garlandDescriptor() {
  static const DecorationDescriptor d{
      .day = Day::garland, .name = "garland", .page = pageOf<GarlandPage>, .make = makeOnce<GarlandController>};
  return d;
}

const DecorationDescriptor& frostDescriptor() {
  static const DecorationDescriptor d{
      .day = Day::frost, .name = "frost", .page = pageOf<FrostPage>, .make = makeOnce<FrostController>};
  return d;
}

}  // namespace bk
