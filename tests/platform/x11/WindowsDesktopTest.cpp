#include <gtest/gtest.h>

#include "Desktop.h"

namespace bk {
namespace {}  // namespace
}  // namespace bk
