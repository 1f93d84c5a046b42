/*
 * Hands out the installed Screens object, or one with an empty list when none is installed or a
 * process reset cleared it.
 */
#include "platform/Screens.h"

#include "platform/ProcessState.h"

namespace bk {

namespace {
class NoScreens final : public Screens {
 public:
  std::vector<Screen> all() const override { return {}; }
};
Screens* installedScreens = nullptr;
[[maybe_unused]] const bool screensReset = ProcessState::onReset([] { installedScreens = nullptr; });
}  // namespace

Screens& Screens::shared() {
  static NoScreens none;
  return installedScreens ? *installedScreens : none;
}

// Sends nothing and moves no subscriptions: those made on the previous object's `changed` stay
// there.
void Screens::install(Screens* screens) { installedScreens = screens; }

double Screens::primaryHeight() const {
  const auto list = all();
  return list.empty() ? 0 : list.front().frame.height();
}

}  // namespace bk
