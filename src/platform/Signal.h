#pragma once
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace bk {

// Disconnects its slot when destroyed (or when reset); movable, not copyable.
class Subscription {
 public:
  Subscription() = default;
  explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
  Subscription(Subscription&& o) noexcept : cancel_(std::move(o.cancel_)) { o.cancel_ = nullptr; }
  Subscription& operator=(Subscription&& o) noexcept {
    if (this != &o) {
      reset();
      cancel_ = std::move(o.cancel_);
      o.cancel_ = nullptr;
    }
    return *this;
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription() { reset(); }
  void reset() {
    if (cancel_) {
      auto c = std::move(cancel_);
      cancel_ = nullptr;
      c();
    }
  }
  explicit operator bool() const { return static_cast<bool>(cancel_); }

 private:
  std::function<void()> cancel_;
};

// A synchronous publisher. Slots connected or disconnected while it emits take
// effect from the next emission; a slot disconnected mid-emission is not called.
template <class... Args>
class Signal {
 public:
  using Slot = std::function<void(Args...)>;

  Signal() : state_(std::make_shared<State>()) {}
  Signal(const Signal&) = delete;
  Signal& operator=(const Signal&) = delete;

  [[nodiscard]] Subscription connect(Slot slot) {
    const auto id = state_->next++;
    state_->slots.emplace(id, std::make_shared<Slot>(std::move(slot)));
    std::weak_ptr<State> weak = state_;
    return Subscription([weak, id] {
      if (auto s = weak.lock()) s->slots.erase(id);
    });
  }

  // Named as Combine names it; "emit" is a macro wherever Qt headers are included.
  void send(Args... args) const {
    std::vector<std::pair<unsigned long, std::shared_ptr<Slot>>> snapshot(state_->slots.begin(),
                                                                          state_->slots.end());
    for (auto& [id, slot] : snapshot) {
      if (state_->slots.count(id)) (*slot)(args...);
    }
  }

  bool empty() const { return state_->slots.empty(); }

 private:
  struct State {
    unsigned long next = 0;
    std::map<unsigned long, std::shared_ptr<Slot>> slots;
  };
  std::shared_ptr<State> state_;
};

}  // namespace bk
