#pragma once
#include "runtime/DecorationDescriptor.h"

namespace bk {

const DecorationDescriptor& blanketDescriptor();
const DecorationDescriptor& fireDescriptor();
const DecorationDescriptor& wrapDescriptor();

}  // namespace bk
