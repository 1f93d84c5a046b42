/*
 * Describes the tree, its lights and its top as decorations, each with a function that builds its
 * page. Each descriptor is a function-local static, built on the first call and returned by
 * reference from then on. Only the tree has a .make; the other two name it in .partOf.
 */
#include "tree/TreeDescriptors.h"

#include "tree/TreeLightsPage.h"
#include "tree/TreePage.h"
#include "tree/TreeTopPage.h"
#include "tree/TreeWindowController.h"

namespace bk {

const DecorationDescriptor& treeDescriptor() {
  static const DecorationDescriptor d{
      .day = Day::tree,
      .name = "tree",
      .page = [](const PageContext& c) -> ui::Children { return {TreePage(c.card, c.opensOrnaments)}; },
      .make = makeOnDisplay<TreeWindowController>,
      .perDisplay = true};
  return d;
}

const DecorationDescriptor& treeLightsDescriptor() {
  static const DecorationDescriptor d{
      .day = Day::treeLights,
      .name = "treeLights",
      .page = [](const PageContext& c) -> ui::Children { return {TreeLightsPage(c.card)}; },
      .broughtBackBy = {"treeRibbon"},
      .partOf = Day::tree};
  return d;
}

const DecorationDescriptor& treeTopDescriptor() {
  static const DecorationDescriptor d{
      .day = Day::treeTop,
      .name = "treeTop",
      .page = [](const PageContext& c) -> ui::Children { return {TreeTopPage(c.card)}; },
      .partOf = Day::tree};
  return d;
}

}  // namespace bk
