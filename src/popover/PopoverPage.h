#pragma once
#include <optional>

namespace bk::popover {

// The pages of the popover, one shown at a time. The order is that of the decoration
// ids except that the gift list (20) stands before ids 16 to 19.
enum class PopoverPage {
  home, tree, snow, cursor, wreath, stockings, countdown, sleighs, lights, blanket, mistletoe, garland,
  treeLights, snowman, village, frost, gifts, focus, wrap, dockGarland, aurora, santa, photos, gingerHouse,
  treeTop, morning, settings, setups
};

// The decoration id a page edits: none for home, settings and setups.
std::optional<int> dayFor(PopoverPage page);
// The page of a decoration id; none outside 1 to 25.
std::optional<PopoverPage> pageFor(int day);

}  // namespace bk::popover
