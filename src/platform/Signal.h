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

  [[nodiscard]] Subscription connect(Slot fn) {
    const auto id = state_->next++;
    state_->entries.emplace(id, std::make_shared<Slot>(std::move(fn)));
    std::weak_ptr<State> weak = state_;
    return Subscription([weak, id] {
      if (auto s = weak.lock()) s->entries.erase(id);
    });
  }

  // Named as Combine names it; "emit" is a macro wherever Qt headers are included.
  void send(Args... args) const {
    std::vector<std::pair<unsigned long, std::shared_ptr<Slot>>> snapshot(state_->entries.begin(),
                                                                          state_->entries.end());
    for (auto& [id, fn] : snapshot) {
      if (state_->entries.count(id)) (*fn)(args...);
    }
  }

  bool empty() const { return state_->entries.empty(); }

 private:
  struct State {
    unsigned long next = 0;
    std::map<unsigned long, std::shared_ptr<Slot>> entries;
  };
  std::shared_ptr<State> state_;
};

}  // namespace bk
