#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/WindowSource.h"

namespace bk::x11 {

// The picture a window offers in its _NET_WM_ICON property: 32-bit items, for each size its
// width, its height, then width x height pixels (ARGB, not premultiplied, rows from the top).
// Of the sizes whose items all arrived, the one whose width is nearest `pixels` (the larger
// of two as near); none when no size is whole. Another program writes the property: reading
// stops at the first size that does not fit in the items.
std::optional<WindowIcon> iconFromItems(const std::uint32_t* items, std::size_t count, int pixels);

}  // namespace bk::x11
