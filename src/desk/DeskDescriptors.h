#pragma once
#include "runtime/DecorationDescriptor.h"

namespace bk {

const DecorationDescriptor& countdownDescriptor();
const DecorationDescriptor& houseDescriptor();
const DecorationDescriptor& photoGarlandDescriptor();

}  // namespace bk
