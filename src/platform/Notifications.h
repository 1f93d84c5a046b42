#pragma once
#include <QVariant>
#include <map>
#include <memory>
#include <string>

#include "platform/Signal.h"

namespace bk {

// The in-process notification centre: post and observe by name. A notification may carry
// one object; observers that take one see an invalid QVariant when none was posted.
class Notifications {
 public:
  static void post(const std::string& name);
  static void post(const std::string& name, const QVariant& object);
  [[nodiscard]] static Subscription observe(const std::string& name, std::function<void()> handler);
  [[nodiscard]] static Subscription observe(const std::string& name, std::function<void(const QVariant&)> handler);
};

}  // namespace bk
