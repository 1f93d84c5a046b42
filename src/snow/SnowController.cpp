/*
 * Runs the snowfall over one display, from the store's settings to the picture on its panel.
 * refresh() turns those settings into starts, stops and blizzards, and while the ticker runs,
 * step() moves everything on by a fixed thirtieth of a second. The flakes live in one vector that
 * the canvas holds by reference, and a removed flake leaves its last drawn box in vacated_ so its
 * pixels get repainted. Blizzard strength is worked out in weather() from the time since
 * blizzardBegan_, and spawning, falling and wind scale with it, so it has to run before them.
 */
#include "snow/SnowController.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "platform/Clock.h"
#include "platform/Events.h"
#include "platform/Notifications.h"
#include "platform/Wallpaper.h"
#include "platform/WindowLevel.h"
#include "platform/Workspace.h"
#include "runtime/DecorationPanel.h"
#include "runtime/Displays.h"
#include "runtime/DockGeometry.h"
#include "runtime/DockHiding.h"
#include "runtime/Pacer.h"
#include "snow/SnowCanvas.h"
#include "store/AdventStore.h"
#include "store/Day.h"
#include "store/Notices.h"

namespace bk {
namespace {
constexpr double kTick = 1.0 / 30;

}  // namespace

int SnowController::level() { return WindowLevel::dock + 3; }

double SnowController::media() { return Clock::media(); }

bool SnowController::reduceMotion() { return bk::reduceMotion(); }

double SnowController::random(double a, double b) {
  // The distribution leaves out its upper end, so that end is moved to the next double above b and
  // b itself can come up. Needs a no greater than b.
  return std::uniform_real_distribution<double>(a, std::nextafter(b, b + 1))(random_);
}

SnowController::SnowController(AdventStore& store, SnowPerches treePerches, int displayIndex)
    : store_(store), treePerches_(std::move(treePerches)), displayIndex_(displayIndex) {
  perchSnow_.assign(treePerches_.points.size(), 0);
  const auto screens = Displays::all();
  QRectF frame(0, 0, 1440, 900);
  if (displayIndex_ >= 0 && std::size_t(displayIndex_) < screens.size())
    frame = screens[std::size_t(displayIndex_)].frame;
  panel_ = DecorationPanel::make(frame, true, level());
  panel_->leftOffCard = true;
  panel_->displayIndex = displayIndex_;

  canvas_ = std::make_unique<SnowCanvas>(panel_->window(), flakes_);

  // Requests counted before this controller existed are taken as seen, so the first refresh() does
  // not start a blizzard for an old one.
  blizzardStartsSeen_ = store_.blizzardStarts();
  blizzardStopsSeen_ = store_.blizzardStops();
  DockHiding::watch();
  clearObserver_ = Notifications::observe(kClearSnow, [this] { clear(); });
}

Pacer& SnowController::ticker() {
  if (!ticker_) ticker_ = std::make_unique<Pacer>([this](Timer&) { step(); }, kTick, 0.2, 4);
  return *ticker_;
}

bool SnowController::isRunning() const { return ticker_ && ticker_->isRunning(); }

// A negative dockFadeAt_ means no fade is under way. Fading out is quick at first: from 1 to 0,
// after 0.075 s, t is 0.5, eased 0.75 and the opacity 0.25. Fading in takes 0.6 s and is gentle at
// both ends.
double SnowController::dockPileOpacity() const {
  if (dockFadeAt_ < 0) return dockTarget_;
  const double duration = dockTarget_ == 0 ? 0.15 : 0.6;
  const double t = std::clamp((media() - dockFadeAt_) / duration, 0.0, 1.0);
  const double eased = dockTarget_ == 0 ? 1 - (1 - t) * (1 - t) : t * t * (3 - 2 * t);
  return dockFadeFrom_ + (dockTarget_ - dockFadeFrom_) * eased;
}

void SnowController::refresh() {
  if (store_.isShowing(Day::snow) && displayPresent)
    start();
  else
    stop();

  // The request is marked as seen even when snow is not running, so it is dropped rather than held
  // for the next start.
  if (store_.blizzardStarts() != blizzardStartsSeen_) {
    blizzardStartsSeen_ = store_.blizzardStarts();
    if (isRunning()) beginBlizzard();
  }
  if (store_.blizzardStops() != blizzardStopsSeen_) {
    blizzardStopsSeen_ = store_.blizzardStops();
    if (blizzardBegan_) {
      // Jump into the fade-out at the point of equal strength; a fade never lengthens.
      const double now = media();
      const double t = now - *blizzardBegan_;
      // At t = 1.5 the level is 0.5, so the start moves back to 27 s ago, where the fade-out is
      // also at 0.5. Already at 28 s, the formula gives the same start again and nothing moves.
      const double level = std::min({(30 - t) / 6, t / 3, 1.0});
      const double begin = now - 30 + std::max(0.0, level) * 6;
      if (begin < *blizzardBegan_) blizzardBegan_ = begin;
    }
  }
  if (!blizzardTimeSeen_ || *blizzardTimeSeen_ != store_.blizzardTime()) {
    blizzardTimeSeen_ = store_.blizzardTime();
    nextBlizzard_ = nextAfter(store_.blizzardTime(), Clock::now());
  }
}

void SnowController::start() {
  if (isRunning()) return;
  const auto screens = Displays::all();
  if (displayIndex_ >= 0 && std::size_t(displayIndex_) < screens.size())
    followFrame(screens[std::size_t(displayIndex_)].frame);
  panel_->orderFront();
  // Relative to the frame's corner, so followFrame() has to come first.
  lastPointer_ = Events::shared().pointer() - screenFrame_.topLeft();
  readWindows();
  ticker().start();
}

void SnowController::stop() {
  if (!isRunning()) return;
  ticker_->stop();
  // Before clear(), which keeps deepHold_ for as long as a blizzard is under way.
  endBlizzard();
  clear();
  panel_->orderOut();
  takeDownDrifts();
}

void SnowController::followFrame(const QRectF& frame) {
  if (frame == screenFrame_) return;
  screenFrame_ = frame;
  panel_->setFrame(frame);
  canvas_->setSize(frame.size(), panel_->window().backingScale());
}

void SnowController::step() {
  const long before = tickCount_++;
  // Windows are read on every fourth tick, about 7.5 times a second, but on every tick while a
  // mouse button is down.
  if (before % 4 == 3 || Events::shared().pressedButtons() != 0) {
    const double now = media();
    sinceLook_ = std::clamp(now - lastLook_, 1.0 / 60, 0.5);
    lastLook_ = now;
    readWindows();
  }
  weather(kTick);
  spawn(kTick);
  fall(kTick);
  meltByFire(kTick);
  brush();
  slump();
  draw();
  if (ticker_) ticker_->note(true);
}

// ---- Blizzards ----

void SnowController::beginBlizzard() {
  if (blizzardBegan_) return;
  blizzardBegan_ = media();
  windSide_ = random(0, 1) < 0.5 ? 1 : -1;
  gust_ = gustAim_ = 300;
  // No time left makes the next weather() pick a fresh gust at once.
  gustLeft_ = 0;
  deepHold_ = true;
  readWindows();  // the surfaces take the blizzard depth at once
  if (displayIndex_ == 0 && !store_.blizzardOn()) store_.blizzardOn.set(true);
}

void SnowController::endBlizzard() {
  blizzardBegan_.reset();
  blizzard_ = 0;
  haze_ = 0;
  if (displayIndex_ == 0 && store_.blizzardOn()) store_.blizzardOn.set(false);
}

void SnowController::weather(double dt) {
  if (tickCount_ % 30 == 0 && nextBlizzard_ && Clock::now() >= *nextBlizzard_) {
    const Date due = *nextBlizzard_;
    // Rescheduled before the lateness check, so a missed start is not tried again every second.
    nextBlizzard_ = nextAfter(store_.blizzardTime(), Clock::now());
    // A start missed by five minutes or more (the computer slept) waits for the next day.
    if (Clock::now() - due < 300) beginBlizzard();
  }
  if (!blizzardBegan_) return;
  const double t = media() - *blizzardBegan_;
  if (t >= 30) {
    endBlizzard();
    return;
  }
  // Rises over 3 s, holds until 24 s and fades over the last 6; the next line rounds off the
  // corners.
  const double a = std::min((30 - t) / 6, std::min(t / 3, 1.0));
  blizzard_ = a * a * (3 - 2 * a);
  gustLeft_ -= dt;
  if (gustLeft_ <= 0) {
    gustLeft_ = random(0.8, 2.6);
    gustAim_ = random(190, 520);
  }
  // Closes about 5% of the gap each tick; the cap at 1 keeps a long step from overshooting.
  gust_ += (gustAim_ - gust_) * std::min(dt * 1.6, 1.0);
  const double target = reduceMotion() ? 0 : blizzard_ * 0.3;
  // Small changes are skipped because a new haze repaints the whole panel.
  if (std::abs(haze_ - target) > 0.005) haze_ = target;
}

double SnowController::hazeShown() const {
  // Without a compositor a translucent haze cannot be shown; the blizzard goes without.
  return Wallpaper::shared().composited() ? haze_ : 0;
}

// Sideways speed in points a second, positive to the right; bigger flakes are blown faster. At
// full strength with a gust of 300, size 4.5 gives 1.05 * 300 = 315.
double SnowController::wind(double size) const {
  if (blizzard_ <= 0) return 0;
  const double w = (size / 9 + 0.55) * windSide_ * blizzard_ * gust_;
  return reduceMotion() ? w * 0.35 : w;
}

// ---- Snowfall ----

void SnowController::spawn(double dt) {
  double rate = 14;
  switch (store_.snowAmount()) {
    case SnowAmount::light: rate = 6; break;
    case SnowAmount::steady: rate = 14; break;
    case SnowAmount::heavy: rate = 26; break;
  }
  // Fractions carry over: steady snow earns 14 / 30, about 0.47 of a flake a tick, so one comes
  // roughly every other tick.
  spawnBudget_ += (blizzard_ * 190 + rate) * dt;
  const double W = screenFrame_.width(), H = screenFrame_.height();
  const bool still = reduceMotion();
  while (spawnBudget_ >= 1) {
    spawnBudget_ -= 1;
    Flake f;
    f.front = std::uniform_int_distribution<int>(0, 19)(random_) < 9;
    f.size = f.front ? random(3.2, 5.6) : random(2.2, 4.4);
    f.x = random(0, std::max(1.0, W));
    f.y = H + 8;
    if (blizzard_ > 0 && random(0, 1) < blizzard_ * 0.45) {
      f.x = windSide_ > 0 ? -8 : W + 8;  // from the side the wind comes from
      f.y = random(0.15 * H, H);
    }
    f.fall = f.front ? random(55, 100) : random(34, 72);
    // The budget is already spent here, so flakes over the limit (170 in calm, 690 at full
    // strength) are lost instead of bursting out later.
    if (flakes_.size() >= std::size_t(int(blizzard_ * 520) + 170)) continue;
    if (blizzard_ > 0.2 && !still) {
      f.stretch = blizzard_ * 2.4 + 1;
      // Uses the same blizzard fall factor as fall(), so the streak points along its path;
      // negative because y runs up.
      f.angle = std::atan2(-(blizzard_ * 0.8 + 1) * f.fall, wind(f.size));
    }
    f.opacity = f.front ? random(0.85, 1.0) : random(0.6, 0.95);
    f.sway = random(0, 6.28);
    f.mass = f.size / 4;
    flakes_.push_back(f);
  }
}

void SnowController::fall(double dt) {
  const Perches& perches = perchesNow();
  const auto warm = warmPatch();
  const bool melts = warm && warm->width() > 0 && warm->height() > 0;
  const double W = screenFrame_.width();
  const double b = 0.8 * blizzard_;
  // Survivors are moved down within the same vector, keeping their order, which is also the order
  // they are drawn in.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < flakes_.size(); ++i) {
    Flake f = flakes_[i];
    const double oldY = f.y;
    f.sway += 1.6 * dt;
    f.fall = std::min(f.fall + f.gravity * dt, 520.0);
    f.push *= 0.96;
    // Zero gravity marks ordinary snow, which keeps its speed and feels the wind; anything else
    // speeds up to 520 and ignores the wind.
    const bool snowflake = f.gravity == 0;
    const double blown = snowflake && blizzard_ > 0 ? wind(f.size) : 0;
    const double vx = f.push + (1 - b) * 14 * std::sin(f.sway) + blown;
    const double vy = snowflake ? f.fall * (1 + b) : f.fall;
    f.x += vx * dt;
    f.y -= vy * dt;
    bool gone = f.y < -12 || f.x < -30 || f.x > W + 30;
    if (!gone && melts) {
      // Inside the ellipse that fits the warm patch when the squares sum to less than 1; the size
      // check above prevents a division by zero.
      const double ex = (f.x - warm->center().x()) / (warm->width() / 2);
      const double ey = (f.y - warm->center().y()) / (warm->height() / 2);
      gone = ex * ex + ey * ey < 1;
    }
    // land() is not asked about a flake already gone, so a melted one adds nothing to a pile.
    if (gone || land(f, oldY, perches)) {
      if (!f.drawn.isEmpty()) vacated_.push_back(f.drawn);
      continue;
    }
    flakes_[kept++] = f;
  }
  flakes_.resize(kept);
}

void SnowController::clear() {
  for (const Flake& f : flakes_)
    if (!f.drawn.isEmpty()) vacated_.push_back(f.drawn);
  flakes_.clear();
  for (auto& [key, s] : surfaces_) std::fill(s.heights.begin(), s.heights.end(), 0.0);
  std::fill(perchSnow_.begin(), perchSnow_.end(), 0.0);
  deepHold_ = blizzardBegan_.has_value();
  pilesChanged_ = treeChanged_ = true;
  // Drawn here since the ticker may be stopped, as it is when stop() calls this.
  draw();
}

// Levels a whole surface to one height, negative counting as 0; an unknown key is ignored. It
// shows at the next draw().
void SnowController::pile(std::int64_t key, double height) {
  auto it = surfaces_.find(key);
  if (it == surfaces_.end()) return;
  for (double& h : it->second.heights) h = std::max(0.0, height);
  pilesChanged_ = true;
}

}  // namespace bk
