/*
 * Lays one back and one front sky over a band of each display and keeps them in step with the
 * store. Screen and wallpaper signals and the periodic checks lead to `refresh`, which picks the
 * loop or the slow timer, has `build` lay the skies anew if their inputs changed, and orders the
 * panels in or out. Between refreshes the loop's `step` turns pointer movement into a fading glow
 * and sets off flares when due. `stirred_` and `lastPointer_` carry the glow from one step to the
 * next.
 */
#include "sky/AuroraController.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/Clock.h"
#include "platform/Events.h"
#include "platform/Random.h"
#include "platform/Screens.h"
#include "platform/Wallpaper.h"
#include "platform/Workspace.h"
#include "platform/layers/GradientLayer.h"
#include "platform/layers/Layer.h"
#include "platform/layers/Transaction.h"
#include "runtime/DecorationPanel.h"
#include "runtime/Displays.h"
#include "runtime/Pacer.h"
#include "runtime/Timer.h"
#include "sky/AuroraOptions.h"
#include "sky/AuroraSky.h"
#include "store/AdventStore.h"
#include "store/Day.h"

namespace bk {
namespace {

QString frameText(const QRectF& f) {
  return QStringLiteral("%1,%2,%3,%4").arg(f.x()).arg(f.y()).arg(f.width()).arg(f.height());
}

const char* yesNo(bool on) { return on ? "true" : "false"; }

}  // namespace

// The infinite time keeps flares off until `build` has laid skies and set a real one.
AuroraController::AuroraController(AdventStore& store)
    : store_(store), lastRefresh_(Clock::media()), nextFlare_{std::numeric_limits<double>::infinity()} {
  screens_ = Screens::shared().changed.connect([this] { refresh(); });
  wallpaper_ = Wallpaper::shared().changed.connect([this] {
    // Raised before the refresh, which renews the backdrops only when it finds the flag set. While
    // the aurora is not showing, the flag stays up until it shows again.
    wallpaperChanged_ = true;
    refresh();
  });
}

AuroraController::~AuroraController() = default;

bool AuroraController::reduceMotion() { return bk::reduceMotion(); }

std::shared_ptr<KeyframeAnimation> AuroraController::surge() {
  auto a = KeyframeAnimation::make("opacity", {0.0, 1.0, 0.7, 1.0, 0.5, 0.0}, {0, 0.18, 0.4, 0.6, 0.82, 1}, 22,
                                   std::nullopt);
  // Six values make five stretches between them, each with its own easing; a changed list of
  // values needs a matching count here.
  a->timingFunctions.assign(5, MediaTimingFunction::easeInEaseOut());
  return a;
}

void AuroraController::orderOut() {
  // Forgotten so that the way the pointer travels while the skies are hidden does not count as one
  // big stir on their return.
  lastPointer_.reset();
  for (const auto& sky : backs_) sky->panel->orderOut();
  for (const auto& sky : fronts_) sky->panel->orderOut();
}

std::vector<QRectF> AuroraController::shownFrames() const {
  std::vector<QRectF> shown;
  // The front skies are laid over the same bands, so the back ones are enough to tell where the
  // aurora is.
  for (const auto& sky : backs_)
    if (sky->panel->isVisible()) shown.push_back(sky->panel->frame());
  return shown;
}

void AuroraController::refresh() {
  if (!store_.isShowing(Day::aurora)) {
    if (ticker_ && ticker_->isRunning()) ticker_->stop();
    if (stillRefresh_) stillRefresh_->invalidate();
    orderOut();
    return;
  }
  if (!ticker_) {
    ticker_ = std::make_unique<Pacer>([this](Timer&) { step(); }, 1.0 / 30, 0.2, 4);
    // A pointer resting over the sky stirs nothing, so the loop steps slowly then; the
    // first move over it brings the quick steps back at once.
    ticker_->wakeNear([this] { return shownFrames(); }, 20);
  }
  // A still sky neither stirs nor flares: only the periodic refresh is left (by which motion
  // allowed again takes effect), on a timer of its own, and no loop holds the shared frame
  // clock (nor its watch on the pointer).
  if (reduceMotion()) {
    // Either the loop or the slow timer runs, not both; whichever branch is taken stops the other.
    if (ticker_->isRunning()) ticker_->stop();
    if (!stillRefresh_ || !stillRefresh_->isValid()) {
      stillRefresh_ = Timer::make(30, true, [this](Timer&) { refresh(); });
      stillRefresh_->setTolerance(1);
      stillRefresh_->schedule();
    }
  } else {
    if (stillRefresh_) stillRefresh_->invalidate();
    if (!ticker_->isRunning()) ticker_->start();
  }
  const auto editingDay = store_.editingDay();
  const bool editing = editingDay && *editingDay == Day::aurora;
  // Has to come before the backdrops are renewed: it raises `wallpaperChanged_` whenever it lays
  // the skies, so new panels get their picture in the same refresh.
  build();
  // Without a compositor nothing shows through a panel: the back skies draw the
  // wallpaper's picture under themselves, and the front skies stay away.
  const bool composited = Wallpaper::shared().composited();
  if (wallpaperChanged_) {
    wallpaperChanged_ = false;
    for (const auto& sky : backs_) {
      const auto picture = composited ? std::nullopt : Wallpaper::shared().picture(sky->panel->frame());
      sky->setBackdrop(picture ? &*picture : nullptr);
    }
  }
  for (const auto& sky : backs_) {
    sky->panel->lift(editing || store_.morningPlaying(), level);
    sky->panel->orderFront();
  }
  for (const auto& sky : fronts_) {
    if (store_.auroraOverWindows() && !editing && composited)
      sky->panel->orderFront();
    else
      sky->panel->orderOut();
  }
}

void AuroraController::build() {
  const auto screens = Displays::all();
  // With no display reported the present skies and their key are kept as they are.
  if (screens.empty()) return;
  const bool still = reduceMotion();
  QStringList frames;
  for (const Screen& s : screens) frames << frameText(s.frame) + '@' + QString::number(s.scale);
  // The key holds the settings that call for a new layout. One that `lay` depends on but that is
  // left out would not show until something else changed. Flares and the pointer option are absent
  // because `step` reads them afresh.
  const std::string key =
      (frames.join(';') + '|' + rawText(store_.auroraColours()) + '|' + rawText(store_.auroraBrightness()) + '|' +
       rawText(store_.auroraReach()) + '|' + rawText(store_.auroraPace()) + '|' + yesNo(store_.auroraStars()) + '|' +
       yesNo(store_.auroraNightSky()) + '|' + yesNo(still))
          .toStdString();
  if (key == built_) return;
  built_ = key;
  // Both lists grow and shrink together, so one index means the same display in each.
  while (backs_.size() < screens.size()) {
    backs_.push_back(std::make_unique<AuroraSky>(level));
    fronts_.push_back(std::make_unique<AuroraSky>(frontLevel));
  }
  while (backs_.size() > screens.size()) {
    backs_.back()->panel->orderOut();
    backs_.pop_back();
    fronts_.back()->panel->orderOut();
    fronts_.pop_back();
  }
  const double reach = reachFactor(store_.auroraReach());
  for (size_t i = 0; i < screens.size(); ++i) {
    const QRectF f = screens[i].frame;
    const double h = std::round(f.height() * reach);
    // The band ends at y + height of the screen: with a factor of 0.5, a screen 1080 high at y 0
    // gets a band from 540 to 1080.
    const QRectF band(f.x(), f.y() + f.height() - h, f.width(), h);
    backs_[i]->lay(store_, band, false, still);
    fronts_[i]->lay(store_, band, true, still);
  }
  wallpaperChanged_ = true;
  // Each new layout also restarts the wait for a flare at 25 seconds.
  nextFlare_ = Clock::now() + 25;
}

void AuroraController::step() {
  const double t = Clock::media();
  if (t - lastRefresh_ >= 30) {
    lastRefresh_ = t;
    refresh();
  }
  if (ticker_) ticker_->note(stirred_ > 0);
  // Motion is asked about again because the refresh above may just have stopped the loop from
  // within its own step.
  if (shownFrames().empty() || reduceMotion()) {
    lastPointer_.reset();
    return;
  }
  stirUnderPointer();
  if (store_.auroraFlares() && Clock::now() >= nextFlare_) flareUp();
}

void AuroraController::stirUnderPointer() {
  const QPointF p = Events::shared().pointer();
  const double d = lastPointer_ ? std::hypot(p.x() - lastPointer_->x(), p.y() - lastPointer_->y()) : 0;
  lastPointer_ = p;
  if (store_.auroraPointer())
    for (const auto& sky : backs_)
      if (sky->panel->frame().contains(p)) {
        // One step adds at most 60 / 220, about 0.27, however far the pointer jumped, and the
        // total stops at 1.
        stirred_ = std::min(stirred_ + std::min(d, 60.0) / 220, 1.0);
        break;
      }
  // Fades even with the pointer option off, so a glow in progress dies away; from 1 it takes about
  // 155 steps to fall below 0.004.
  stirred_ *= 0.965;
  if (stirred_ < 0.004) {
    stirred_ = 0;
    // Once more, to clear a patch still lit; after that nothing is left to do.
    if (std::none_of(backs_.begin(), backs_.end(), [](const auto& s) { return s->stirPatch->opacity() > 0; })) return;
  }
  Transaction::withoutActions([&] {
    for (const auto* skies : {&backs_, &fronts_})
      for (const auto& sky : *skies) {
        // Each sky gets the spot relative to its own left edge. With the pointer at 2200, a sky
        // starting at 1920 has it from 20 to 540, while one from 0 to 1920 has it at 1940, beyond
        // its right edge.
        const double x = p.x() - sky->panel->frame().x();
        sky->stirSpot->setFrame(QRectF(x - 260, 0, 520, sky->root->bounds().height()));
        sky->stirPatch->setOpacity(stirred_);
      }
  });
}

void AuroraController::flareUp() {
  // The pace scales the random wait: a factor of 2 turns 150 to 330 seconds into 300 to 660. The
  // next flare is set before this one plays, so later steps do not start it again.
  const double gap = uniform(150, 330) * flareGapFactor(store_.auroraPace());
  nextFlare_ = Clock::now() + gap;
  for (const auto* skies : {&backs_, &fronts_})
    for (const auto& sky : *skies) sky->flare->colour->addAnimation(surge(), "surge");
}

}  // namespace bk
