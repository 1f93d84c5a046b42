/*
 * Translates between decoration ids and pages through one ordered table, where position plus one
 * is the id; reordering it changes both directions.
 */
#include "popover/PopoverPage.h"

#include <array>

namespace bk::popover {
namespace {
using enum PopoverPage;
// Decoration id 1..25 -> page; the one mapping between ids and pages.
constexpr std::array<PopoverPage, 25> kPages{tree,     snow,     cursor,  wreath, stockings, countdown,   sleighs,
                                             lights,   blanket,  mistletoe, garland, treeLights, snowman, village,
                                             frost,    focus,    wrap,    dockGarland, aurora, gifts,    santa,
                                             photos,   gingerHouse, treeTop, morning};
}  // namespace

std::optional<int> dayFor(PopoverPage page) {
  // Searches the table; a page outside it gives no id.
  for (int i = 0; i < 25; ++i)
    if (kPages[i] == page) return i + 1;
  return std::nullopt;
}

std::optional<PopoverPage> pageFor(int day) {
  // Checked before indexing: 1 reads slot 0, 25 reads slot 24, and 0 or 26 gives nothing.
  if (day < 1 || day > 25) return std::nullopt;
  return kPages[day - 1];
}

}  // namespace bk::popover
