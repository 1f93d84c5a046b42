#pragma once
#include <memory>

#include "platform/HotKey.h"

namespace bk {

class AdventStore;

// Ctrl+Alt+H hides or shows every decoration, while the user keeps the shortcut on.
class HideHotKey {
 public:
  explicit HideHotKey(AdventStore& store) : store_(store) {}
  // Grabs or lets go of the key as the store's setting says; a refused grab is tried
  // again on the next refresh.
  void refresh();
  // What a press does: flips hide-all once some door is open.
  void pressed();

 private:
  AdventStore& store_;
  std::unique_ptr<HotKey> hotKey_;
  bool refusedBefore_ = false;
};

}  // namespace bk
