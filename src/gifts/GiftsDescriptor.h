/*
 * Gives out the one shared description of the gift pile.
 */
#pragma once
#include "runtime/DecorationDescriptor.h"

namespace bk {

const DecorationDescriptor& giftsDescriptor();

}  // namespace bk
