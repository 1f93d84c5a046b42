#pragma once
#include <QRectF>
#include <QSizeF>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/Signal.h"
#include "platform/WindowSource.h"

namespace bk {

class AdventStore;
class Timer;

// Pauses every decoration while another application fills a screen, while the user
// keeps that option on: it only writes the store's `pausedForFullScreen`.
class FullScreenWatcher {
 public:
  explicit FullScreenWatcher(AdventStore& store);
  ~FullScreenWatcher();
  void refresh();

  // Whether the frontmost application (by process) has a window whose state says full
  // screen, or an ordinary window the size of a screen within less than a point that is
  // opaque and takes clicks (not `seeThrough`, as another program's overlay is); never
  // for this process itself.
  static bool somethingIsFullScreen(std::int64_t frontPid, std::int64_t ownPid, const std::vector<WindowInfo>& windows,
                                    const std::vector<QSizeF>& screenSizes,
                                    const std::function<bool(std::uint32_t)>& seeThrough);

 private:
  void lookNow();
  void update();

  AdventStore& store_;
  std::shared_ptr<Timer> timer_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  Subscription workspace_, activation_;
};

}  // namespace bk
