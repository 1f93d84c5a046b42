#pragma once
#include "runtime/DecorationDescriptor.h"

namespace bk {

const DecorationDescriptor& charmDescriptor();
const DecorationDescriptor& northernLightsDescriptor();
const DecorationDescriptor& santaDescriptor();

}  // namespace bk
