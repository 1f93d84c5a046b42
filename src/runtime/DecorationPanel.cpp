#include "runtime/DecorationPanel.h"

#include <algorithm>
#include <cstdlib>

#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/RunLoop.h"
#include "platform/WindowLevel.h"
#include "runtime/WindowSwitchWatcher.h"

namespace bk {
namespace {
// Collection behaviour bits: join all workspaces, transient, stationary, out of the
// window cycle, full-screen auxiliary, no full-screen.
constexpr unsigned kJoinAll = 1, kTransient = 8, kStationary = 16, kIgnoresCycle = 64, kAuxiliary = 256,
                   kFullScreenNone = 512;

std::vector<std::weak_ptr<DecorationPanel>>& registry() {
  static std::vector<std::weak_ptr<DecorationPanel>> r;
  return r;
}
}  // namespace

std::optional<Date> DecorationPanel::welcomeUntil;
std::weak_ptr<DecorationPanel::MenuWindow> DecorationPanel::menuWindow_;
bool DecorationPanel::hiddenFromSharing_ = true;

std::shared_ptr<DecorationPanel> DecorationPanel::make(const QRectF& contentRect, bool clickThrough, int level) {
  auto window = Panel::create(contentRect, clickThrough, level);
  if (!window) {
    // A programming error: the desktop backend installs the panel factory at launch.
    log("no panel backend installed");
    std::abort();
  }
  std::shared_ptr<DecorationPanel> panel(new DecorationPanel(std::move(window), clickThrough));
  std::erase_if(registry(), [](const auto& w) { return w.expired(); });
  registry().push_back(panel);
  std::weak_ptr<DecorationPanel> weak = panel;
  panel->clicks_ = panel->window_->mouse.connect([weak](const Panel::MouseEvent& e) {
    if (e.button != 1 || (e.type != Panel::MouseEvent::Type::down && e.type != Panel::MouseEvent::Type::up)) return;
    if (auto p = weak.lock()) p->stayBehindMenu();
  });
  return panel;
}

DecorationPanel::DecorationPanel(std::unique_ptr<Panel> window, bool clickThrough) : window_(std::move(window)) {
  window_->setHiddenFromSharing(hiddenFromSharing_);
  window_->setIgnoresMouseEvents(clickThrough);
  window_->setCollectionBehavior(kJoinAll | kStationary | kIgnoresCycle | kFullScreenNone);
}

DecorationPanel::~DecorationPanel() = default;

std::vector<std::shared_ptr<DecorationPanel>> DecorationPanel::all() {
  std::vector<std::shared_ptr<DecorationPanel>> out;
  for (const auto& w : registry())
    if (auto p = w.lock()) out.push_back(std::move(p));
  return out;
}

void DecorationPanel::setHiddenFromSharing(bool hidden) {
  if (hidden == hiddenFromSharing_) return;
  hiddenFromSharing_ = hidden;
  for (const auto& p : all()) p->window_->setHiddenFromSharing(hidden);
}

void DecorationPanel::lift(bool lifted, int restingAt) {
  isLifted_ = lifted;
  const auto menu = menuWindow_.lock();
  const bool menuVisible = menu && menu->isVisible();
  int level = restingAt;
  if (lifted) level = menuVisible ? std::min(WindowLevel::status, menu->level()) : WindowLevel::status;
  if (level != window_->level()) window_->setLevel(level);
  const unsigned behavior = kJoinAll | kIgnoresCycle | (followsWindows ? kTransient : kStationary) |
                            (lifted ? kAuxiliary : kFullScreenNone);
  if (behavior != window_->collectionBehavior()) window_->setCollectionBehavior(behavior);
  if (!lifted || !isVisible()) {
    liftedAgainst_.reset();
    return;
  }
  const std::int64_t target = menuVisible ? std::int64_t(menu->windowNumber()) : -1;
  if (liftedAgainst_ == target) return;
  liftedAgainst_ = target;
  if (menuVisible && menu->level() == window_->level())
    order(Panel::Ordering::below, menu->windowNumber());
  else
    orderFrontRegardless();
}

bool DecorationPanel::inWelcome() const {
  return !isVisible() && welcomeUntil && Clock::now() < *welcomeUntil;
}

void DecorationPanel::orderFront() {
  if (isVisible()) return;  // a refresh never pulls a lifted panel in front of the popover
  const bool welcome = inWelcome();
  if (welcome) window_->setAlpha(0);
  window_->orderFront();
  if (welcome) fadeIn();
}

void DecorationPanel::orderFrontRegardless() {
  const bool welcome = inWelcome();
  if (welcome) window_->setAlpha(0);
  window_->orderFront();
  if (welcome) fadeIn();
}

void DecorationPanel::order(Panel::Ordering mode, std::uint32_t relativeTo) {
  if (mode == Panel::Ordering::out) {
    orderOut();
    return;
  }
  const bool welcome = inWelcome();
  if (welcome) window_->setAlpha(0);
  window_->order(mode, relativeTo);
  if (welcome) fadeIn();
}

void DecorationPanel::orderOut() {
  window_->orderOut();
  liftedAgainst_.reset();
}

void DecorationPanel::setIgnoresMouseEvents(bool ignore) {
  window_->setIgnoresMouseEvents(ignore || displayIndex > 0);
}

void DecorationPanel::setFrame(const QRectF& frame) {
  if (frame == window_->frame()) return;
  window_->setFrame(frame);
}

void DecorationPanel::fadeIn() {
  std::weak_ptr<DecorationPanel> weak = weak_from_this();
  window_->animateAlpha(1, 0.9, Panel::Timing::easeOut, [weak] {
    RunLoop::nextTurn([weak] {
      auto p = weak.lock();
      if (!p || !p->isVisible() || p->steppedOut || WindowSwitchWatcher::shared().busy()) return;
      if (p->alpha() < 1.0) p->setAlpha(1.0);
    });
  });
}

void DecorationPanel::stayBehindMenu() {
  const auto menu = menuWindow_.lock();
  if (!isVisible() || !menu || !menu->isVisible() || menu->level() != window_->level()) return;
  if (menu->windowNumber() == window_->windowNumber()) return;
  window_->order(Panel::Ordering::below, menu->windowNumber());
}

}  // namespace bk
