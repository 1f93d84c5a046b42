#include "tree/TreeDescriptors.h"

#include "tree/Page01Tree.h"
#include "tree/Page12TreeLights.h"
#include "tree/Page24TreeTop.h"
#include "tree/TreeWindowController.h"

namespace bk {

const DecorationDescriptor& treeDescriptor() {
  static const DecorationDescriptor d{
      .door = Door::tree,
      .name = "tree",
      .page = [](const PageContext& c) -> ui::Children { return {Page01Tree(c.card, c.opensOrnaments)}; },
      .make = makeOnDisplay<TreeWindowController>,
      .perDisplay = true};
  return d;
}

const DecorationDescriptor& ribbonDescriptor() {
  static const DecorationDescriptor d{
      .door = Door::ribbon,
      .name = "ribbon",
      .page = [](const PageContext& c) -> ui::Children { return {Page12TreeLights(c.card)}; },
      .broughtBackBy = {"treeRibbon"},
      .partOf = Door::tree};
  return d;
}

const DecorationDescriptor& starDescriptor() {
  static const DecorationDescriptor d{
      .door = Door::star,
      .name = "star",
      .page = [](const PageContext& c) -> ui::Children { return {Page24TreeTop(c.card)}; },
      .partOf = Door::tree};
  return d;
}

}  // namespace bk
