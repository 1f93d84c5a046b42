#pragma once
#include "runtime/DecorationDescriptor.h"

namespace bk {

const DecorationDescriptor& treeDescriptor();
const DecorationDescriptor& treeLightsDescriptor();  // drawn by the tree
const DecorationDescriptor& treeTopDescriptor();     // drawn by the tree

}  // namespace bk
