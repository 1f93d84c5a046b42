// How a pane comes on and goes, and how it answers the pointer: a click unwraps its
// window, the bow swells while the pointer is over it.
#include <algorithm>

#include "focus/WrapController.h"
#include "platform/Clock.h"
#include "platform/Events.h"
#include "platform/WindowLevel.h"
#include "platform/WindowSource.h"
#include "platform/Workspace.h"
#include "platform/layers/Animation.h"
#include "platform/layers/Layer.h"
#include "platform/layers/Transaction.h"
#include "platform/layers/Transform3D.h"
#include "runtime/DecorationPanel.h"
#include "runtime/Pacer.h"
#include "runtime/WindowDressing.h"

namespace bk {

namespace {

// An animation that waits at its start value until its delay has passed.
void animate(Layer& layer, const char* keyPath, double from, double to, double delay, double duration,
             MediaTimingFunction timing, bool stays, const std::string& key = {}) {
  auto a = BasicAnimation::make(keyPath);
  a->fromValue = from;
  a->toValue = to;
  // The start is given in the layer's own time, so the delay is added to that and not to the
  // clock.
  a->beginTime = layer.localTime() + delay;
  a->duration = duration;
  a->timingFunction = timing;
  // Filling backwards holds the start value during the delay; without it a part would show in its
  // final place and then jump back. Filling both ways, with removal turned off, also holds the end
  // value, so a part that has left does not reappear.
  a->fillMode = stays ? FillMode::Both : FillMode::Backwards;
  a->removedOnCompletion = !stays;
  // The key falls back to the key path, so the motions of a half coming on and going off share one
  // key.
  layer.addAnimation(a, key.empty() ? std::string(keyPath) : key);
}

void fadeSheet(WrapController::Pane& pane) {
  // The layer itself is set to full opacity without an implicit animation. The explicit fade is
  // removed when it ends, and the sheet then shows this value.
  Transaction::withoutActions([&] { pane.sheet->setOpacity(1); });
  animate(*pane.sheet, "opacity", 0, 1, 0, 0.3, MediaTimingFunction::easeOut(), false);
}

}  // namespace

void WrapController::fadeIn(Pane& pane) {
  // Only a panel with display index 0 or below takes the pointer; one with a higher index lets
  // clicks through.
  pane.panel->setIgnoresMouseEvents(pane.panel->displayIndex > 0);
  fadeSheet(pane);
}

void WrapController::putOn(Pane& pane) {
  if (reduceMotion()) {
    fadeSheet(pane);
    return;
  }
  // The distances come from the laid-out sizes, so layout has to run first. With a null window
  // both ribbons would start 0 points away and not move.
  const double w = pane.window.width(), h = pane.window.height();
  const double lw = pane.left.clip->bounds().width(), rw = pane.right.clip->bounds().width();
  const auto out = MediaTimingFunction::easeOut(), both = MediaTimingFunction::easeInEaseOut();
  // Paper first, ribbons over it, bow last, with small overlaps: the halves arrive at 0.5 and 0.53
  // seconds, the ribbon across at 0.8, the one down at 0.96, and the bow starts at 0.9. Each
  // translation ends at 0, so removing it leaves the part where it is.
  animate(*pane.left.slide, "transform.translation.x", -lw, 0, 0, 0.5, out, false);
  animate(*pane.right.slide, "transform.translation.x", rw, 0, 0.08, 0.45, out, false);
  animate(*pane.across, "transform.translation.x", -w, 0, 0.42, 0.38, both, false);
  animate(*pane.down, "transform.translation.y", h, 0, 0.6, 0.36, both, false);
  // Damping 13 is below the critical value, 2 times the root of 170, about 26, so the bow
  // overshoots before it settles. The duration is asked for after mass, stiffness and damping are
  // set, since it depends on them.
  auto tie = SpringAnimation::make("transform.scale");
  tie->mass = 1;
  tie->stiffness = 170;
  tie->damping = 13;
  tie->fromValue = 0.01;
  tie->toValue = 1.0;
  tie->beginTime = pane.bowGroup->localTime() + 0.9;
  tie->duration = tie->settlingDuration();
  tie->fillMode = FillMode::Backwards;
  // hover looks for this key to leave the bow alone while it is being tied, and takeOff removes
  // it, so the three must agree on the name.
  pane.bowGroup->addAnimation(tie, "tie");
}

void WrapController::takeOff(const std::shared_ptr<Pane>& pane) {
  pane->panel->setIgnoresMouseEvents(true);
  // unwrap brings the window underneath forward just before this, and the raised level keeps the
  // departing paper above it.
  pane->panel->window().setLevel(WindowLevel::floating);
  pane->panel->orderFrontRegardless();
  leaving_.push_back(pane);
  if (reduceMotion()) {
    pane->goneAt = Clock::now() + 0.3;
    animate(*pane->sheet, "opacity", 1, 0, 0, 0.25, MediaTimingFunction::easeIn(), true);
  } else {
    // The last motions, those of the halves, end at 0.4 + 0.5 = 0.9 seconds, so the pane is not
    // due to go before they finish.
    pane->goneAt = Clock::now() + 0.95;
    // The spring has its own key, so the shrinking below, keyed by its path, would not take its
    // place and both would drive the scale.
    pane->bowGroup->removeAnimationForKey("tie");
    const double w = pane->window.width(), h = pane->window.height();
    const double lw = pane->left.clip->bounds().width(), rw = pane->right.clip->bounds().width();
    const auto in = MediaTimingFunction::easeIn(), both = MediaTimingFunction::easeInEaseOut();
    animate(*pane->bowGroup, "transform.scale", 1, 0.01, 0, 0.2, in, true);
    animate(*pane->down, "transform.translation.y", 0, h, 0.12, 0.3, in, true);
    animate(*pane->across, "transform.translation.x", 0, -w, 0.2, 0.3, in, true);
    animate(*pane->left.slide, "transform.translation.x", 0, -lw, 0.4, 0.5, both, true);
    animate(*pane->right.slide, "transform.translation.x", 0, rw, 0.4, 0.5, both, true);
  }
  if (ticker_) ticker_->note(true);
}

void WrapController::slipOff(const std::shared_ptr<Pane>& pane) {
  pane->panel->setIgnoresMouseEvents(true);
  // A plain fade, 0.14 seconds within the 0.18 allowed. Nothing moves, so reduced motion needs no
  // case of its own, and the panel keeps its level and place in the stack.
  pane->goneAt = Clock::now() + 0.18;
  leaving_.push_back(pane);
  animate(*pane->sheet, "opacity", 1, 0, 0, 0.14, MediaTimingFunction::easeOut(), true);
  if (ticker_) ticker_->note(true);
}

void WrapController::unwrap(std::uint32_t window) {
  const auto it = panes_.find(window);
  if (it == panes_.end()) return;
  // A copy of the shared pointer, because the map entry is erased below while the pane still has
  // to play its leaving motion.
  const auto pane = it->second;
  // These records are made before the activation, so code that runs in answer to it already finds
  // the window unwrapped and its application noted as the front one.
  unwrapped_[window] = pane->pid;
  lastFront_ = pane->pid;
  broughtForward_ = {pane->pid, Clock::now() + 1.5};
  WindowSource::shared().activate(window);
  panes_.erase(it);
  WindowDressing::takeOff(WindowDressing::Dress::wrap, window);
  takeOff(pane);
}

void WrapController::hover(std::uint32_t window, bool entering) {
  const auto it = panes_.find(window);
  // A pane on its way out is left alone, as its bow is already shrinking.
  if (it == panes_.end() || it->second->goneAt) return;
  Pane& pane = *it->second;
  // Only the tie-on spring holds the swell back: a swell still running must not leave the bow swollen.
  if (!pane.bowGroup->animationKeys().empty() &&
      std::find(pane.bowGroup->animationKeys().begin(), pane.bowGroup->animationKeys().end(), "tie") !=
          pane.bowGroup->animationKeys().end())
    return;
  Transaction::begin();
  Transaction::setAnimationDuration(entering ? 0.18 : 0.25);
  Transaction::setAnimationTimingFunction(MediaTimingFunction::easeOut());
  // The layer's own transform changes, so the bow keeps its size of 1.06 until the leave sets it
  // back; the transaction only gives the change its pace.
  pane.bowGroup->setTransform(entering ? Transform3D::scale(1.06, 1.06) : Transform3D::identity());
  Transaction::commit();
}

void WrapController::handleMouse(std::uint32_t window, const Panel::MouseEvent& e) {
  if (e.type == Panel::MouseEvent::Type::down && e.button == 1) {
    unwrap(window);
    return;
  }
  if (e.type != Panel::MouseEvent::Type::moved) return;
  const auto it = panes_.find(window);
  // The flag stays set between moves, so a stream of moves over one pane starts a single swell.
  if (it == panes_.end() || it->second->hovering) return;
  it->second->hovering = true;
  hover(window, true);
  // The leave is seen from the shared pointer watch, held only while a bow is swollen.
  pointerWatch_ = Events::shared().watchPointer();
  pointerSub_ = Events::shared().pointerMoved.connect([this](QPointF p) {
    // One handler looks after all panes, so replacing the subscription when a second pane is
    // entered loses nothing. A pane unwrapped meanwhile is no longer in the map and does not keep
    // the watch alive.
    bool any = false;
    for (auto& [w, pane] : panes_) {
      if (!pane->hovering) continue;
      if (pane->window.contains(p)) {
        any = true;
        continue;
      }
      pane->hovering = false;
      hover(w, false);
    }
    if (!any) {
      pointerSub_.reset();
      pointerWatch_.reset();
    }
  });
}

}  // namespace bk
