#include "shell/HideHotKey.h"

#include "platform/Log.h"
#include "store/AdventStore.h"

namespace bk {

void HideHotKey::refresh() {
  if (!store_.hideShortcut()) {
    hotKey_.reset();
    refusedBefore_ = false;
    return;
  }
  if (hotKey_) return;
  // The handler may outlive a press that is already queued; it only reaches the store
  // through this object, which lives as long as the application.
  hotKey_ = HotKey::grab('h', [this] { pressed(); });
  if (!hotKey_ && !refusedBefore_)
    log("Ctrl+Alt+H could not be taken (another program may hold it); it is tried again on every change");
  refusedBefore_ = !hotKey_;
}

void HideHotKey::pressed() {
  if (store_.opened().empty()) return;
  store_.hideEverything.set(!store_.hideEverything());
}

}  // namespace bk
