#include "runtime/DecorationPanel.h"

#include <algorithm>
#include <cstdlib>

#include <QPainter>
#include <QRegion>
#include "platform/Clock.h"
#include "platform/Events.h"
#include "platform/Log.h"
#include "platform/RunLoop.h"
#include "platform/WindowLevel.h"
#include "platform/Workspace.h"

#include "platform/layers/LayerHost.h"
#include "runtime/Pacer.h"
#include "runtime/Timer.h"
#include "runtime/WindowList.h"
#include "runtime/WindowSwitchWatcher.h"

namespace bk {
namespace {
// How long a hidden panel keeps its backing image: one shown again soon (a dock that
// hid for a moment) should not draw itself whole again.
constexpr double kLetGoAfter = 5;

// Collection behaviour bits: join all workspaces, transient, stationary, out of the
// window cycle, full-screen auxiliary, no full-screen.
constexpr unsigned kJoinAll = 1, kTransient = 8, kStationary = 16, kIgnoresCycle = 64, kAuxiliary = 256,
                   kFullScreenNone = 512;

std::vector<std::weak_ptr<DecorationPanel>>& registry() {
  static std::vector<std::weak_ptr<DecorationPanel>> r;
  return r;
}

// The next look at the window list for covered panels, one for them all.
struct Sight {
  std::shared_ptr<Timer> look;
  double lookAt = 0;
};
Sight& sight() {
  static Sight s;
  return s;
}

bool screensDark() {
  const Workspace& w = Workspace::shared();
  return w.screensAsleep() || w.locked() || w.screenSaverRunning();
}
}  // namespace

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
  panel->watchSight();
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
  const unsigned behavior =
      kJoinAll | kIgnoresCycle | (followsWindows ? kTransient : kStationary) | (lifted ? kAuxiliary : kFullScreenNone);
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

bool DecorationPanel::inWelcome() const { return !isVisible() && welcomeUntil_ && Clock::now() < *welcomeUntil_; }

void DecorationPanel::orderFront() {
  // A refresh never pulls a shown (maybe lifted) panel in front of the popover.
  if (isVisible())
    resumeAnimations();
  else
    orderFrontRegardless();
}

void DecorationPanel::orderFrontRegardless() {
  resumeAnimations();
  takeBackBacking();
  const bool welcome = inWelcome();
  if (welcome) window_->setAlpha(0);
  window_->orderFront();
  showContent();
  if (welcome) fadeIn();
}

void DecorationPanel::order(Panel::Ordering mode, std::uint32_t relativeTo) {
  if (mode == Panel::Ordering::out) {
    orderOut();
    return;
  }
  resumeAnimations();
  takeBackBacking();
  const bool welcome = inWelcome();
  if (welcome) window_->setAlpha(0);
  window_->order(mode, relativeTo);
  showContent();
  if (welcome) fadeIn();
}

void DecorationPanel::orderOut() {
  window_->orderOut();
  liftedAgainst_.reset();
  if (frames_) frames_->stop();
  wake_.reset();
  pauseAnimations();
  letGoSoon();
}

void DecorationPanel::letGoSoon() {
  if (!host_ || backingLetGo_ || letGo_) return;
  letGo_ = Timer::make(kLetGoAfter, false, [this](Timer&) { letGoOfBacking(); });
  letGo_->setTolerance(1);
  letGo_->schedule();
}

void DecorationPanel::letGoOfBacking() {
  letGo_.reset();
  if (!host_ || isVisible()) return;
  host_->setSize(QSizeF(0, 0), host_->scale());
  backingLetGo_ = true;
}

// Before the window maps, so that its first expose already shows the content.
void DecorationPanel::takeBackBacking() {
  letGo_.reset();
  if (!backingLetGo_) return;
  backingLetGo_ = false;
  host_->setSize(frame().size(), window_->backingScale());
  drawContent();
}

void DecorationPanel::setIgnoresMouseEvents(bool ignore) { window_->setIgnoresMouseEvents(ignore || displayIndex > 0); }

void DecorationPanel::setFrame(const QRectF& frame) {
  if (frame == window_->frame()) return;
  const bool resized = frame.size() != window_->frame().size();
  window_->setFrame(frame);
  if (resized && host_ && !backingLetGo_) {
    host_->setSize(frame.size(), window_->backingScale());
    drawContent();
  }
}

bool DecorationPanel::isSeen() const { return isVisible() && !covered_ && !screensDark(); }

void DecorationPanel::watchSight() {
  Events& events = Events::shared();
  sight_.push_back(events.activeWindowChanged.connect([](std::uint32_t) { lookSoon(0.3); }));
  sight_.push_back(events.workspaceChanged.connect([](int) { lookSoon(0.3); }));
  // A window dragged, resized, maximised or closed by the pointer ends with a release.
  sight_.push_back(events.click.connect([](const Events::Click& c) {
    if (!c.down && c.button <= 3) lookSoon(0.3);
  }));
  Workspace& w = Workspace::shared();
  for (Signal<>* changed : {&w.screensDidSleep, &w.screensDidWake, &w.screenLocked, &w.screenUnlocked,
                            &w.screenSaverStarted, &w.screenSaverStopped})
    sight_.push_back(changed->connect([this] { seenChanged(); }));
}

void DecorationPanel::lookSoon(double after) {
  Sight& s = sight();
  const double at = Clock::media() + after;
  if (s.look && s.look->isValid() && s.lookAt <= at) return;
  if (s.look) s.look->invalidate();
  s.lookAt = at;
  s.look = Timer::make(after, false, [](Timer&) { lookAtWindows(); });
  s.look->setTolerance(0.1);
  s.look->schedule();
}

void DecorationPanel::lookAtWindows() {
  sight().look.reset();
  const auto panels = all();
  std::vector<WindowInfo> windows;  // front to back, top-left points
  bool read = false, anyCovered = false;
  for (const auto& p : panels) {
    bool covered = false;
    if (p->isVisible()) {
      if (!read) windows = WindowList::onScreen(), read = true;
      QRegion front;  // opaque windows of other programs in front of the panel
      const std::uint32_t number = p->windowNumber();
      for (const WindowInfo& w : windows) {
        if (w.ours && w.number == number) {
          covered = QRegion(w.bounds.toAlignedRect()).subtracted(front).isEmpty();
          break;
        }
        // Ordinary and full-screen windows; docks and panels are mostly see-through.
        if (!w.ours && (w.layer == 0 || w.fullScreen) && w.alpha >= 0.999) front += w.bounds.toAlignedRect();
      }
    }
    anyCovered |= covered;
    if (covered == p->covered_) continue;
    p->covered_ = covered;
    p->seenChanged();
  }
  // A covering window may go without a click or an activation (a program closing it).
  if (anyCovered) lookSoon(1.0);
}

void DecorationPanel::seenChanged() {
  FrameClock::shared().retime();  // pacers following the panel rest or step again
  if (isSeen()) contentChanged();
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

DecorationPanel::~DecorationPanel() {
  if (all().empty()) sight().look.reset();  // the last panel gone: nothing to look for
}

void DecorationPanel::setDrawnWhole(bool whole) {
  drawnWhole_ = whole;
  if (host_) host_->setDrawnWhole(whole);
}

void DecorationPanel::setContentLayer(std::shared_ptr<Layer> layer, double frameInterval, double loopInterval) {
  content_ = std::move(layer);
  animationsPaused_ = false;
  backingLetGo_ = false;
  host_ = std::make_unique<LayerHost>(frame().size(), window_->backingScale());
  host_->setDrawnWhole(drawnWhole_);
  host_->setRootLayer(content_);
  host_->setOnChange([this] { contentChanged(); });
  window_->setPainter([this](QPainter& g, const QRect& dirty) {
    g.setCompositionMode(QPainter::CompositionMode_Source);
    LayerHost::drawBacking(g, dirty, host_->image(), host_->scale());
  });
  // Frames come from the shared frame clock only while something changes: at
  // `frameInterval` while things move, at the slower rate of endless loops (twinkles,
  // breathing glows) once only those run, and not at all while everything is still.
  loopInterval_ = loopInterval;
  frames_.reset();
  setFrameInterval(frameInterval);
  drawContent();
  if (!isVisible()) letGoSoon();
}

void DecorationPanel::setLoopInterval(double loopInterval) {
  if (loopInterval_ == loopInterval) return;
  loopInterval_ = loopInterval;
  if (frames_) frames_->setSlow(std::max(frameInterval_, loopInterval_));
}

void DecorationPanel::setFrameInterval(double frameInterval) {
  if (frames_ && frameInterval_ == frameInterval) return;
  frameInterval_ = frameInterval;
  const bool running = frames_ && frames_->isRunning();
  frames_ = std::make_unique<Pacer>([this](Timer&) { frameDue(); }, frameInterval,
                                    std::max(frameInterval, loopInterval_), 0.25);
  frames_->follow(weak_from_this());
  frames_->stepsWithoutPointer();  // drawing only: a panel that animates follows no motion
  if (running) frames_->start();
}

void DecorationPanel::showContent() { contentChanged(); }

void DecorationPanel::contentChanged() {
  if (!frames_ || !isVisible()) return;
  if (frames_->isRunning()) {
    frames_->wake();
    return;
  }
  // A still panel changed by a step of the frame clock is drawn as that tick ends, in its
  // one hand-off, not a frame later on a tick of its own: a decoration stepping at its frame
  // rate then shows every step, and one stepping seldom wakes once a step, not twice.
  if (FrameClock::shared().stepping() && isSeen() && Clock::media() - drawnAt_ >= 0.75 * frameInterval_) {
    frameDue();
    return;
  }
  frames_->start();
}

void DecorationPanel::drawContent() { drawContents({this}); }

// Panels whose frames fall due in one tick of the frame clock draw together once every
// decoration has stepped: their painting is one hand-off to a painting thread, not one each.
void DecorationPanel::frameDue() {
  FrameClock& clock = FrameClock::shared();
  if (!clock.stepping()) {
    drawContent();
    return;
  }
  if (framesDue_.empty()) clock.afterSteps(&DecorationPanel::drawFramesDue);
  for (const auto& w : framesDue_)
    if (w.lock().get() == this) return;
  framesDue_.push_back(weak_from_this());
}

void DecorationPanel::drawFramesDue() {
  std::vector<std::shared_ptr<DecorationPanel>> held;  // alive while they draw
  std::vector<DecorationPanel*> panels;
  for (const auto& w : framesDue_)
    if (auto p = w.lock()) {
      panels.push_back(p.get());
      held.push_back(std::move(p));
    }
  framesDue_.clear();
  drawContents(panels);
}

void DecorationPanel::drawContents(const std::vector<DecorationPanel*>& panels) {
  std::vector<LayerHost*> hosts;
  std::vector<DecorationPanel*> drawn;
  for (DecorationPanel* p : panels) {
    if (!p->host_ || p->backingLetGo_ || !p->host_->needsUpdate()) continue;
    hosts.push_back(p->host_.get());
    drawn.push_back(p);
  }
  std::vector<std::vector<QRect>> painted = LayerHost::update(hosts);
  Panel* sent = nullptr;  // the frames put go to the display together, in one write
  const double now = Clock::media();
  for (std::size_t k = 0; k < drawn.size(); ++k) {
    DecorationPanel& p = *drawn[k];
    p.drawnAt_ = now;
    // The few areas painted, each a put of its own.
    std::vector<QRect>& areas = painted[k];
    if (areas.empty()) continue;
    if (p.window_->present(p.host_->image(), areas, false)) {
      sent = p.window_.get();
      continue;
    }
    // Through the panel's painter, each flushed area costs the X server a put and us a
    // reply: a few, not many.
    for (const QRect& r : LayerHost::mergeDamage(std::move(areas), 4))
      p.window_->setNeedsDisplay(LayerHost::pointsCovering(r, p.host_->scale()));
  }
  if (sent) sent->sendPresented();
  for (DecorationPanel* p : panels)
    if (p->host_ && !p->backingLetGo_) p->pace();
}

void DecorationPanel::pace() {
  if (!frames_) return;
  const LayerHost::Activity& a = host_->activity();
  wake_.reset();
  if (!isVisible()) {
    frames_->stop();
  } else if (a.moving || a.repeating) {
    if (!frames_->isRunning()) frames_->start();
    frames_->note(a.moving);
  } else {
    frames_->stop();
    // An animation waiting for its begin time wakes the panel when it starts.
    if (a.nextStart) {
      wake_ = Timer::make(std::max(0.0, *a.nextStart - Clock::media()), false, [this](Timer&) { contentChanged(); });
      wake_->schedule();
    }
  }
}

void DecorationPanel::pauseAnimations() {
  if (!pausesWhenHidden || animationsPaused_ || !content_) return;
  animationsPaused_ = true;
  const double t = content_->convertTime(Clock::media(), nullptr);
  content_->setSpeed(0);
  content_->setTimeOffset(t);
}

void DecorationPanel::resumeAnimations() {
  if (!animationsPaused_ || !content_) return;
  animationsPaused_ = false;
  const double t = content_->timeOffset();
  content_->setSpeed(1);
  content_->setTimeOffset(0);
  content_->setBeginTime(0);
  content_->setBeginTime(content_->convertTime(Clock::media(), nullptr) - t);
}

}  // namespace bk
