/*
 * Keeps one static stack of open transactions, whose optional settings are read from the innermost
 * frame outward, so an unset value falls through to the enclosing transaction. Each frame owns a
 * group; its completion runs only once the group is committed and its pending count is back to
 * zero. begin() and commit() must pair up, and setters called with no transaction open do nothing.
 */
#include "platform/layers/Transaction.h"

#include <vector>

#include "platform/RunLoop.h"

namespace bk {

namespace {

struct Frame {
  std::optional<double> duration;
  std::optional<MediaTimingFunction> timing;
  std::optional<bool> disableActions;
  std::shared_ptr<TransactionGroup> group = std::make_shared<TransactionGroup>();
};

std::vector<Frame>& stack() {
  static std::vector<Frame> s;
  return s;
}

}  // namespace

void TransactionGroup::animationEnded() {
  --pending;
  maybeRun();
}

void TransactionGroup::maybeRun() {
  if (!committed || pending > 0 || ran) return;
  ran = true;
  if (completion) {
    // Moved out before the call, so what the block captured is released when this returns, even if
    // the group lives on.
    auto c = std::move(completion);
    completion = nullptr;
    c();
  }
}

void Transaction::begin() { stack().emplace_back(); }

void Transaction::commit() {
  auto& s = stack();
  if (s.empty()) return;
  // Kept by shared pointer, since the queued run-loop call below outlives the popped frame.
  auto group = s.back().group;
  s.pop_back();
  // A nested transaction's animations also hold the enclosing one's completion.
  if (!s.empty() && group->pending > 0) {
    auto outer = s.back().group;
    // The nested group counts as one animation of the outer, however many it holds; its own
    // completion runs first, then gives that one back.
    outer->pending += 1;
    auto chained = std::move(group->completion);
    group->completion = [chained = std::move(chained), outer] {
      if (chained) chained();
      outer->animationEnded();
    };
  }
  group->committed = true;
  if (group->pending == 0) {
    // With nothing to wait for, the block still runs on a later turn, not inside commit().
    if (group->completion)
      RunLoop::nextTurn([group] { group->maybeRun(); });
    else
      group->ran = true;
  }
}

void Transaction::setAnimationDuration(double seconds) {
  if (!stack().empty()) stack().back().duration = seconds;
}

double Transaction::animationDuration() {
  // An explicit 0 ends the search: with 0.3 outside and 0 inside the result is 0, and changes
  // jump.
  for (auto it = stack().rbegin(); it != stack().rend(); ++it)
    if (it->duration) return *it->duration;
  return 0;
}

void Transaction::setAnimationTimingFunction(MediaTimingFunction f) {
  if (!stack().empty()) stack().back().timing = f;
}

std::optional<MediaTimingFunction> Transaction::animationTimingFunction() {
  for (auto it = stack().rbegin(); it != stack().rend(); ++it)
    if (it->timing) return it->timing;
  return std::nullopt;
}

void Transaction::setDisableActions(bool disable) {
  if (!stack().empty()) stack().back().disableActions = disable;
}

bool Transaction::disableActions() {
  for (auto it = stack().rbegin(); it != stack().rend(); ++it)
    if (it->disableActions) return *it->disableActions;
  return false;
}

void Transaction::setCompletionBlock(std::function<void()> block) {
  if (!stack().empty()) stack().back().group->completion = std::move(block);
}

bool Transaction::animatesChanges() { return !stack().empty() && !disableActions() && animationDuration() > 0; }

std::shared_ptr<TransactionGroup> Transaction::currentGroup() {
  return stack().empty() ? nullptr : stack().back().group;
}

int Transaction::depth() { return static_cast<int>(stack().size()); }

void Transaction::withoutActions(const std::function<void()>& body) {
  begin();
  setDisableActions(true);
  body();
  commit();
}

void Transaction::animate(double seconds, const std::function<void()>& body, std::optional<MediaTimingFunction> timing,
                          std::function<void()> completion) {
  begin();
  setAnimationDuration(seconds);
  if (timing) setAnimationTimingFunction(*timing);
  if (completion) setCompletionBlock(std::move(completion));
  body();
  commit();
}

}  // namespace bk
