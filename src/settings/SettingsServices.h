#pragma once
#include <functional>
#include <memory>

#include "platform/LoginItem.h"

namespace bk {

class AdventStore;

// What the settings page asks of the system: quitting, erasing everything and starting
// again, and the login entry. Tests put fakes in their place.
struct SettingsServices {
  std::function<void()> quit;
  std::function<void(AdventStore&)> eraseEverythingAndRelaunch;
  std::shared_ptr<LoginItem> loginItem;

  static SettingsServices& shared();
};

}  // namespace bk
