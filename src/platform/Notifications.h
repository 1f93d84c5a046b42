#pragma once
#include <map>
#include <memory>
#include <string>

#include "platform/Signal.h"

namespace bk {

// The in-process notification centre: post and observe by name, no object, no payload.
class Notifications {
 public:
  static void post(const std::string& name);
  [[nodiscard]] static Subscription observe(const std::string& name, std::function<void()> handler);
};

}  // namespace bk
