#pragma once
// Every decoration the application shows, one descriptor for each door. The application
// walks them to make, refresh and copy decorations, to build their pages and to apply
// their rules, and names none of them itself.
#include <vector>

#include "runtime/DecorationDescriptor.h"

namespace bk {

// In the order they are made and refreshed, except that a decoration is made after those
// it needs (`makingOrder`: the snow after the tree and the fire).
const std::vector<const DecorationDescriptor*>& decorationDescriptors();

}  // namespace bk
