#pragma once
#include "runtime/DecorationDescriptor.h"

namespace bk {

const DecorationDescriptor& treeDescriptor();
const DecorationDescriptor& ribbonDescriptor();  // drawn by the tree
const DecorationDescriptor& starDescriptor();    // drawn by the tree

}  // namespace bk
