#pragma once
#include "runtime/DecorationDescriptor.h"

namespace bk {

// Returns the same static object on every call.
const DecorationDescriptor& snowDescriptor();
const DecorationDescriptor& snowmanDescriptor();

}  // namespace bk
