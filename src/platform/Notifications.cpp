/*
 * Keeps one signal per name in a process-wide map; posting sends through it and observing connects
 * to it, whichever comes first creating it.
 */
#include "platform/Notifications.h"

namespace bk {
namespace {
using Carrier = Signal<const QVariant&>;

std::map<std::string, std::unique_ptr<Carrier>>& names() {
  static std::map<std::string, std::unique_ptr<Carrier>> n;
  return n;
}
Carrier& signalFor(const std::string& name) {
  auto& slot = names()[name];
  // A new name starts as a null slot; entries are never removed, so the returned reference stays
  // valid.
  if (!slot) slot = std::make_unique<Carrier>();
  return *slot;
}
}  // namespace

void Notifications::post(const std::string& name) { signalFor(name).send(QVariant()); }

void Notifications::post(const std::string& name, const QVariant& object) { signalFor(name).send(object); }

Subscription Notifications::observe(const std::string& name, std::function<void()> handler) {
  // Drops the object, so both kinds of observer share one signal.
  return signalFor(name).connect([handler = std::move(handler)](const QVariant&) { handler(); });
}

Subscription Notifications::observe(const std::string& name, std::function<void(const QVariant&)> handler) {
  return signalFor(name).connect(std::move(handler));
}

}  // namespace bk
