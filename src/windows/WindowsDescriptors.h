#pragma once
#include "runtime/DecorationDescriptor.h"

namespace bk {

const DecorationDescriptor& wreathDescriptor();
const DecorationDescriptor& windowGarlandDescriptor();
const DecorationDescriptor& frostDescriptor();

}  // namespace bk
