/*
 * Decides whether the active application fills a screen and writes the answer to the store's pause
 * flag. Workspace and application switches cause looks at once and shortly after, while a
 * repeating timer catches an application that goes full screen without a switch. All of these end
 * in `update`, which writes only when the answer changes. `refresh` has to follow a change of the
 * option, since it starts and stops the timer.
 */
#include "shell/FullScreenWatcher.h"

#include <unistd.h>

#include <cmath>

#include "platform/Events.h"
#include "platform/RunLoop.h"
#include "platform/Screens.h"
#include "runtime/Quiet.h"
#include "runtime/Timer.h"
#include "runtime/WindowList.h"
#include "store/AdventStore.h"

namespace bk {

FullScreenWatcher::FullScreenWatcher(AdventStore& store) : store_(store) {
  workspace_ = Events::shared().workspaceChanged.connect([this](int) { lookNow(); });
  activation_ = Events::shared().applicationActivated.connect([this] { lookNow(); });
}

FullScreenWatcher::~FullScreenWatcher() {
  *alive_ = false;
  if (timer_) timer_->invalidate();
}

void FullScreenWatcher::refresh() {
  if (store_.hideInFullScreen()) {
    if (!timer_) {
      timer_ = Timer::make(1.5, true, [this](Timer&) { update(); });
      Quiet::add(timer_);
    }
    return;
  }
  if (timer_) {
    timer_->invalidate();
    timer_.reset();
  }
  // With the option off `update` returns early, so a flag left set here would keep the decorations
  // paused.
  if (store_.pausedForFullScreen()) store_.pausedForFullScreen.set(false);
}

void FullScreenWatcher::lookNow() {
  if (!store_.hideInFullScreen()) return;
  update();
  // A window takes a moment to reach full size after a switch.
  for (const double delay : {0.12, 0.35, 0.8}) {
    // A look may come due after the watcher is gone; the weak pointer has then expired and nothing
    // is touched.
    RunLoop::after(delay, [this, alive = std::weak_ptr<bool>(alive_)] {
      if (alive.lock()) update();
    });
  }
}

void FullScreenWatcher::update() {
  if (!store_.hideInFullScreen()) return;
  std::vector<QSizeF> sizes;
  for (const Screen& s : Screens::shared().all()) sizes.push_back(s.frame.size());
  const bool full = somethingIsFullScreen(Events::shared().activePid(), getpid(), WindowList::onScreen(), sizes,
                                          [](std::uint32_t w) { return WindowSource::shared().seeThrough(w); });
  if (full != store_.pausedForFullScreen()) store_.pausedForFullScreen.set(full);
}

bool FullScreenWatcher::somethingIsFullScreen(std::int64_t frontPid, std::int64_t ownPid,
                                              const std::vector<WindowInfo>& windows,
                                              const std::vector<QSizeF>& screenSizes,
                                              const std::function<bool(std::uint32_t)>& seeThrough) {
  if (frontPid == 0 || frontPid == ownPid) return false;
  for (const WindowInfo& w : windows) {
    if (w.pid != frontPid) continue;
    if (w.fullScreen) return true;
    if (w.layer != 0 || w.bounds.isEmpty()) continue;
    // Only sizes are compared, not positions: on a 1920 by 1080 screen a width of 1919.5 matches
    // and 1919 does not.
    for (const QSizeF& s : screenSizes)
      if (std::fabs(w.bounds.width() - s.width()) < 1 && std::fabs(w.bounds.height() - s.height()) < 1 &&
          !seeThrough(w.number))
        return true;
  }
  return false;
}

}  // namespace bk
