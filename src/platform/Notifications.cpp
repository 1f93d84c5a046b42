#include "platform/Notifications.h"

namespace bk {
namespace {
std::map<std::string, std::unique_ptr<Signal<>>>& names() {
  static std::map<std::string, std::unique_ptr<Signal<>>> n;
  return n;
}
Signal<>& signalFor(const std::string& name) {
  auto& slot = names()[name];
  if (!slot) slot = std::make_unique<Signal<>>();
  return *slot;
}
}  // namespace

void Notifications::post(const std::string& name) { signalFor(name).send(); }

Subscription Notifications::observe(const std::string& name, std::function<void()> handler) {
  return signalFor(name).connect(std::move(handler));
}

}  // namespace bk
