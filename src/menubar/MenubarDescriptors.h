/*
 * Declares accessors that return references to two shared decoration descriptors.
 */
#pragma once
#include "runtime/DecorationDescriptor.h"

namespace bk {

const DecorationDescriptor& stockingsDescriptor();
const DecorationDescriptor& mistletoeDescriptor();

}  // namespace bk
