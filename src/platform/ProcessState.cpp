/*
 * Runs the registered functions in order, keeping them for the next reset.
 */
#include "platform/ProcessState.h"

#include <vector>

namespace bk {

namespace {
// Built on first use, so statics of other files can register.
std::vector<std::function<void()>>& resets() {
  static std::vector<std::function<void()>> all;
  return all;
}
}  // namespace

bool ProcessState::onReset(std::function<void()> reset) {
  resets().push_back(std::move(reset));
  return true;
}

void ProcessState::reset() {
  for (const auto& r : resets()) r();
}

}  // namespace bk
