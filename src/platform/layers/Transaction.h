#pragma once
#include <functional>
#include <memory>
#include <optional>

#include "platform/layers/MediaTimingFunction.h"

namespace bk {

// Waits for the animations added while its transaction was open, then runs the
// transaction's completion block once.
struct TransactionGroup {
  int pending = 0;
  bool committed = false;
  bool ran = false;
  std::function<void()> completion;
  void animationEnded();
  void maybeRun();
};

// Core Animation's CATransaction. Changing a layer's animatable property animates
// implicitly only inside a transaction that asks for it (an animation duration
// above 0 set on it or on an enclosing one) and does not disable actions.
// Transactions nest; the completion block runs once every animation added inside
// (nested ones included) has ended or been removed, or on the next run-loop turn
// when none was added.
class Transaction {
 public:
  static void begin();
  static void commit();

  static void setAnimationDuration(double seconds);
  static double animationDuration();  // innermost setting, 0 when none
  static void setAnimationTimingFunction(MediaTimingFunction f);
  static std::optional<MediaTimingFunction> animationTimingFunction();
  static void setDisableActions(bool disable);
  static bool disableActions();
  static void setCompletionBlock(std::function<void()> block);

  // Whether a property change now becomes an implicit animation.
  static bool animatesChanges();
  // The group an animation added now belongs to (none outside a transaction).
  static std::shared_ptr<TransactionGroup> currentGroup();
  static int depth();

  // Runs `body` in a transaction without implicit animations.
  static void withoutActions(const std::function<void()>& body);
  // Runs `body` in a transaction that animates its changes over `seconds`.
  static void animate(double seconds, const std::function<void()>& body,
                      std::optional<MediaTimingFunction> timing = std::nullopt,
                      std::function<void()> completion = nullptr);
};

}  // namespace bk
