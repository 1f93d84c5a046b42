// The installed desktop backends, and what stands in while none is installed.
#include "platform/DockSource.h"
#include "platform/Events.h"
#include "platform/ProcessState.h"
#include "platform/Wallpaper.h"
#include "platform/WindowSource.h"

namespace bk {

namespace {
class NoWindows final : public WindowSource {
 public:
  std::vector<WindowInfo> onScreen() override { return {}; }
  std::vector<WindowInfo> describe(const std::vector<std::uint32_t>&) override { return {}; }
  std::optional<MainWindowHints> hints(std::uint32_t) override { return std::nullopt; }
  void activate(std::uint32_t) override {}
};
class NoDock final : public DockSource {
 public:
  std::optional<DockInfo> dock() override { return std::nullopt; }
  DockPreferences preferences() override { return {}; }
};
// Idle time reads 0 here, so a desktop nobody reports on looks just used, never idle;
// keyDownSeconds is inherited and stays at infinity.
class StillDesktop final : public Events {
 public:
  QPointF pointer() override { return {}; }
  unsigned pressedButtons() override { return 0; }
  double idleSeconds() override { return 0; }
  std::uint32_t activeWindow() override { return 0; }
  std::int64_t activePid() override { return 0; }
  int workspace() override { return 0; }
};
WindowSource* installedWindows = nullptr;
DockSource* installedDocks = nullptr;
Events* installedEvents = nullptr;
// The bool exists so that its initializer registers the callback during static initialization; a
// reset drops the borrowed pointers without deleting what they point to.
[[maybe_unused]] const bool desktopReset = ProcessState::onReset([] {
  installedWindows = nullptr;
  installedDocks = nullptr;
  installedEvents = nullptr;
  Wallpaper::install(nullptr);
});
}  // namespace

WindowSource& WindowSource::shared() {
  // Built at the first call and kept until the program ends, so the reference stays valid; signals
  // connected on it do not move to a source installed later.
  static NoWindows none;
  return installedWindows ? *installedWindows : none;
}
void WindowSource::install(WindowSource* source) { installedWindows = source; }

DockSource& DockSource::shared() {
  static NoDock none;
  return installedDocks ? *installedDocks : none;
}
void DockSource::install(DockSource* source) { installedDocks = source; }

Events& Events::shared() {
  static StillDesktop none;
  return installedEvents ? *installedEvents : none;
}
void Events::install(Events* e) { installedEvents = e; }

std::shared_ptr<void> Events::watchPointer() { return pointerWatches_.take(); }

std::shared_ptr<Events::Reach> Events::watchPointerWithin(std::vector<QRectF> zones) {
  std::weak_ptr<Events*> self = self_;
  // By the time this deleter runs the last strong reference is gone, so the reach's own entry in
  // reaches_ already counts as expired and is erased before reachChanged is called. If the Events
  // object went first, lock fails and only the memory is freed.
  auto reach = std::shared_ptr<Reach>(new Reach, [self](Reach* r) {
    delete r;
    if (const auto e = self.lock()) {
      std::erase_if((*e)->reaches_, [](const auto& w) { return w.expired(); });
      (*e)->reachChanged();
    }
  });
  reach->events_ = self;
  reach->zones_ = std::move(zones);
  reaches_.push_back(reach);
  reachChanged();
  return reach;
}

void Events::Reach::setZones(std::vector<QRectF> zones) {
  // Equal zones in the same order return early, so a caller may repeat them without setting off
  // reachChanged.
  if (zones == zones_) return;
  zones_ = std::move(zones);
  if (const auto e = events_.lock()) (*e)->reachChanged();
}

std::vector<QRectF> Events::reachZones() const {
  std::vector<QRectF> all;
  for (const auto& w : reaches_)
    if (const auto r = w.lock()) all.insert(all.end(), r->zones().begin(), r->zones().end());
  return all;
}

std::shared_ptr<void> Events::watchKeys() { return keyWatches_.take(); }

}  // namespace bk
