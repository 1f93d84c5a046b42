/*
 * Builds the descriptors from which the snow and the snowman are created for a display. Each
 * factory looks up the decorations it depends on through the context, constructs its controller
 * from the store and display index, then links the fire before handing over ownership. Both
 * controllers get their warmth through the same helper, which copes with a display that has no
 * fireplace.
 */
#include "snow/SnowDescriptors.h"

#include "snow/SnowController.h"
#include "snow/SnowPage.h"
#include "snow/SnowmanController.h"
#include "snow/SnowmanPage.h"

namespace bk {
namespace {

// The warm rectangle of the fire on the same display.
std::function<std::optional<QRectF>()> warmth(const DecorationContext& c) {
  // The fireplace is looked up once, but its warmth is asked for on each call, so the caller sees
  // the fire as it is now. The raw pointer is not owned and must outlive the returned function.
  Decoration* fire = c.made(Day::fireplace);
  return [fire]() -> std::optional<QRectF> { return fire ? fire->warmth() : std::nullopt; };
}

}  // namespace

// It settles on the tree of its display and melts by its fire.
const DecorationDescriptor& snowDescriptor() {
  static const DecorationDescriptor d{.day = Day::snow,
                                      .name = "snow",
                                      .page = pageOf<SnowPage>,
                                      .make = [](const DecorationContext& c) -> std::unique_ptr<Decoration> {
                                        Decoration* tree = c.made(Day::tree);
                                        // The perches are fixed at construction, and without a
                                        // tree an empty set is passed; the fire is a public
                                        // member, so it can only be linked afterwards.
                                        auto snow = std::make_unique<SnowController>(
                                            c.store, tree ? tree->snowPerches() : SnowPerches{}, c.displayIndex);
                                        snow->fire = warmth(c);
                                        return snow;
                                      },
                                      .needs = {Day::tree, Day::fireplace},
                                      .perDisplay = true,
                                      .broughtBackBy = {"treeSnow", "snowOnWreath", "snowOnCountdown"}};
  return d;
}

// He melts by the fire of his display and steps aside from the popover.
const DecorationDescriptor& snowmanDescriptor() {
  static const DecorationDescriptor d{.day = Day::snowman,
                                      .name = "snowman",
                                      .page = pageOf<SnowmanPage>,
                                      .make = [](const DecorationContext& c) -> std::unique_ptr<Decoration> {
                                        auto snowman = std::make_unique<SnowmanController>(c.store, c.displayIndex);
                                        snowman->setFire(warmth(c));
                                        snowman->menuFrame = c.menuFrame;
                                        return snowman;
                                      },
                                      .needs = {Day::fireplace},
                                      .perDisplay = true};
  return d;
}

}  // namespace bk
