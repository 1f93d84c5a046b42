/*
 * Declares the accessors through which other code reaches the four Dock decorations' descriptors.
 */
#pragma once
#include "runtime/DecorationDescriptor.h"

namespace bk {

const DecorationDescriptor& sleighsDescriptor();
const DecorationDescriptor& lightsDescriptor();
const DecorationDescriptor& villageDescriptor();
const DecorationDescriptor& dockGarlandDescriptor();

}  // namespace bk
