/*
 * Gives callers the one shared description of the morning decoration.
 */
#pragma once
#include "runtime/DecorationDescriptor.h"

namespace bk {

const DecorationDescriptor& morningDescriptor();

}  // namespace bk
