/*
 * Gives access to the blanket, fireplace and wrap descriptors by constant reference.
 */
#pragma once
#include "runtime/DecorationDescriptor.h"

namespace bk {

const DecorationDescriptor& blanketDescriptor();
const DecorationDescriptor& fireplaceDescriptor();
const DecorationDescriptor& wrapDescriptor();

}  // namespace bk
