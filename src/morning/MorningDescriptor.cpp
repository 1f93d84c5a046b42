/*
 * Describes the morning decoration to the runtime through callbacks that build its page and its
 * controller and ask for a show. Both builders get the tree's picture as a function, so it is
 * fetched when wanted.
 */
#include "morning/MorningDescriptor.h"

#include "morning/MorningController.h"
#include "morning/MorningPage.h"
#include "store/AdventStore.h"

namespace bk {

// The card's little door opens on the first display's tree; the show plays only when asked.
const DecorationDescriptor& morningDescriptor() {
  static const DecorationDescriptor d{
      .day = Day::morning,
      .name = "morning",
      .page = [](const PageContext& c) -> ui::Children {
        // The page looks the tree up at every call, and a missing lookup or tree gives no picture.
        auto made = c.services.made;
        return {MorningPage([made]() -> std::optional<QImage> {
          Decoration* tree = made ? made(Day::tree) : nullptr;
          return tree ? tree->likeness() : std::nullopt;
        })};
      },
      .make = [](const DecorationContext& c) -> std::unique_ptr<Decoration> {
        Decoration* tree = c.made(Day::tree);
        return std::make_unique<MorningController>(
            c.store, [tree]() -> std::optional<QImage> { return tree ? tree->likeness() : std::nullopt; });
      },
      .needs = {Day::tree},
      .ask = [](AdventStore& store) { store.morningShows.set(store.morningShows() + 1); }};
  return d;
}

}  // namespace bk
