/*
 * Declares the accessors for the wreath, garland and frost decoration descriptors.
 */
#pragma once
#include "runtime/DecorationDescriptor.h"

namespace bk {

const DecorationDescriptor& wreathDescriptor();
const DecorationDescriptor& garlandDescriptor();
const DecorationDescriptor& frostDescriptor();

}  // namespace bk
