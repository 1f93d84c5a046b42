#pragma once
#include <functional>
#include <memory>
#include <utility>

namespace bk {

// Watches handed out and counted: `changed` hears when the first is taken (true) and when
// the last is dropped (false). A watch dropped after its count is gone does nothing.
class WatchCount {
 public:
  explicit WatchCount(std::function<void(bool)> changed) : state_(std::make_shared<State>(State{std::move(changed)})) {}

  [[nodiscard]] std::shared_ptr<void> take() {
    if (++state_->count == 1) state_->changed(true);
    std::weak_ptr<State> state = state_;
    return std::shared_ptr<void>(nullptr, [state](void*) {
      const auto s = state.lock();
      if (s && --s->count == 0) s->changed(false);
    });
  }
  bool any() const { return state_->count > 0; }

 private:
  struct State {
    std::function<void(bool)> changed;
    int count = 0;
  };
  std::shared_ptr<State> state_;
};

}  // namespace bk
