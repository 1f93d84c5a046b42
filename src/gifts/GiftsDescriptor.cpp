/*
 * Describes the gift pile to the runtime in a single object, built on first use, whose `make`
 * creates a pile for a display and links it to the tree made for the same context.
 */
#include "gifts/GiftsDescriptor.h"

#include "gifts/GiftListPage.h"
#include "gifts/GiftPileController.h"

namespace bk {

// The presents stand under the tree of their display and follow it.
const DecorationDescriptor& giftsDescriptor() {
  static const DecorationDescriptor d{.day = Day::gifts,
                                      .name = "gifts",
                                      .page = pageOf<GiftListPage>,
                                      .make = [](const DecorationContext& c) -> std::unique_ptr<Decoration> {
                                        auto pile = std::make_unique<GiftPileController>(c.store, c.displayIndex);
                                        Decoration* tree = c.made(Day::tree);
                                        // The tree is looked up once, but its window is asked for
                                        // at each call; without a tree the answer is null and the
                                        // pile stays put.
                                        pile->treeWindow = [tree] { return tree ? tree->standingWindow() : nullptr; };
                                        return pile;
                                      },
                                      .needs = {Day::tree},
                                      .perDisplay = true,
                                      .partOf = Day::tree};
  return d;
}

}  // namespace bk
