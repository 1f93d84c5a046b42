/*
 * Gives access to three desk decorations' descriptors as shared constant references.
 */
#pragma once
#include "runtime/DecorationDescriptor.h"

namespace bk {

const DecorationDescriptor& countdownDescriptor();
const DecorationDescriptor& gingerHouseDescriptor();
const DecorationDescriptor& photoGarlandDescriptor();

}  // namespace bk
