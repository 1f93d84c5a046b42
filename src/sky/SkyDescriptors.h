/*
 * Declares the accessors for the shared cursor, aurora and Santa descriptors.
 */
#pragma once
#include "runtime/DecorationDescriptor.h"

namespace bk {

const DecorationDescriptor& cursorDescriptor();
const DecorationDescriptor& auroraDescriptor();
const DecorationDescriptor& santaDescriptor();

}  // namespace bk
