/*
 * Supplies the descriptors that tie each sky decoration's day and name to its settings page and to
 * the code that makes its controller. Each is a function-local static, built on the first call and
 * returned by reference from then on. Only Santa's names another decoration it needs, the tree.
 */
#include "sky/SkyDescriptors.h"

#include "sky/AuroraController.h"
#include "sky/AuroraPage.h"
#include "sky/CursorController.h"
#include "sky/CursorPage.h"
#include "sky/SantaController.h"
#include "sky/SantaPage.h"
#include "store/AdventStore.h"

namespace bk {

const DecorationDescriptor& cursorDescriptor() {
  static const DecorationDescriptor d{
      .day = Day::cursor, .name = "cursor", .page = pageOf<CursorPage>, .make = makeOnce<CursorController>};
  return d;
}

// It covers every display itself.
const DecorationDescriptor& auroraDescriptor() {
  static const DecorationDescriptor d{
      .day = Day::aurora, .name = "aurora", .page = pageOf<AuroraPage>, .make = makeOnce<AuroraController>};
  return d;
}

// His presents land beside the tree of his display; he shows only while he flies.
const DecorationDescriptor& santaDescriptor() {
  static const DecorationDescriptor d{
      .day = Day::santa,
      .name = "santa",
      .page = pageOf<SantaPage>,
      .make = [](const DecorationContext& c) -> std::unique_ptr<Decoration> {
        auto santa = std::make_unique<SantaController>(c.store, c.displayIndex);
        Decoration* tree = c.made(Day::tree);
        // The tree may be absent, which gives null. Its window is asked for at each call, but the
        // tree itself is held as a plain pointer and must outlive those calls.
        santa->treeWindow = [tree] { return tree ? tree->standingWindow() : nullptr; };
        return santa;
      },
      .needs = {Day::tree},
      .perDisplay = true,
      .ask = [](AdventStore& store) { store.santaFlights.set(store.santaFlights() + 1); }};
  return d;
}

}  // namespace bk
