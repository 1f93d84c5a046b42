#pragma once
#include <functional>

namespace bk {

// What the process keeps for its whole life outside any object a caller holds: lists kept of
// the desktop's windows, the Dock's measures, the layer engine's kept bitmaps, the desktop
// installed. Each keeper registers how it goes back to as it was at start; the test programs
// put it all back before and after every test, so no test sees what another left.
class ProcessState {
 public:
  // Registers `reset`; true, so a file registers as the program starts:
  //   [[maybe_unused]] const bool listReset = ProcessState::onReset(&List::reset);
  static bool onReset(std::function<void()> reset);
  // Everything back as at start; each reset stands alone, in whatever order the files started.
  static void reset();
};

}  // namespace bk
