/*
 * Adds short keyframe animations to the snowman's piece layers, found by walking the view's model
 * and looking up each piece's layer by id. watchSanta() and live() are polled and decide when to
 * wave or blink; wave(), tipHat() and blink() test for themselves whether he is whole enough. Each
 * animation ends on its starting value, so nothing has to be restored afterwards.
 */
#include "snow/SnowmanGestures.h"

#include "platform/Clock.h"
#include "platform/Random.h"
#include "platform/RunLoop.h"
#include "platform/Workspace.h"
#include "platform/layers/Animation.h"
#include "platform/layers/Layer.h"
#include "snow/SnowmanLayout.h"
#include "snow/SnowmanView.h"
#include "store/AdventStore.h"

namespace bk {
namespace {

// Gestures show only on a whole snowman.
constexpr double kMelting = 0.02;

}  // namespace

SnowmanGestures::SnowmanGestures(SnowmanView& view, AdventStore& store)
    : view_(view), store_(store), nextBlink_(Clock::media() + 4) {}

SnowmanGestures::~SnowmanGestures() { *alive_ = false; }

// Takes the first match in model order and gives null if there is none. SnowmanFight::throwBack()
// uses it too, so the arm that waves is the one that throws.
std::shared_ptr<Layer> SnowmanGestures::unflippedArm(const SnowmanView& view) {
  for (const auto& piece : view.model().pieces) {
    if (!piece.placed || piece.kind != "arm" || piece.flipped || view.down().contains(piece.id)) continue;
    const auto it = view.pieceLayers().find(piece.id);
    if (it != view.pieceLayers().end()) return it->second;
  }
  return nullptr;
}

void SnowmanGestures::wave() {
  if (reduceMotion() || view_.building() || view_.melt() >= kMelting) return;
  const auto arm = unflippedArm(view_);
  if (!arm) return;
  // Turns about the shoulder alone: a whole snowman's arm carries no turn of its own.
  const double sx = -0.42 * arm->bounds().width(), sy = -0.3 * arm->bounds().height();
  std::vector<LayerValue> values;
  // Starts and ends at 0, with three raises in between that drop back only to 0.05.
  for (const double angle : {0.0, 0.4, 0.05, 0.4, 0.05, 0.35, 0.0})
    values.push_back(Transform3D::translation(-sx, -sy) * Transform3D::rotation(angle, 0, 0, 1) *
                     Transform3D::translation(sx, sy));
  arm->addAnimation(KeyframeAnimation::make("transform", values, {}, 1.9, MediaTimingFunction::easeInEaseOut()),
                    "wave");
}

void SnowmanGestures::tipHat() {
  if (reduceMotion() || view_.melt() >= kMelting) return;
  for (const auto& piece : view_.model().pieces) {
    if (!piece.placed || piece.kind != "hat" || view_.down().contains(piece.id)) continue;
    const auto it = view_.pieceLayers().find(piece.id);
    if (it == view_.pieceLayers().end()) continue;
    const double u = SnowmanLayout(store_.snowmanScale()).scale;
    // Tilt and lift share these times so that they move as one: up by 0.2 seconds, held until
    // 0.56, back at 0.8.
    const std::vector<double> times{0, 0.25, 0.7, 1};
    it->second->addAnimation(KeyframeAnimation::make("transform.rotation.z", {0.0, -0.45, -0.45, 0.0}, times, 0.8,
                                                     MediaTimingFunction::easeInEaseOut()),
                             "tilt");
    it->second->addAnimation(KeyframeAnimation::make("transform.translation.y", {0.0, 16 * u, 16 * u, 0.0}, times, 0.8,
                                                     MediaTimingFunction::easeInEaseOut()),
                             "lift");
    return;
  }
}

void SnowmanGestures::blink(const SnowBall& head) {
  if (view_.melt() >= kMelting) return;
  const auto squeeze =
      KeyframeAnimation::make("transform.scale.y", {1.0, 0.08, 0.08, 1.0}, {0, 0.35, 0.6, 1}, 0.26, std::nullopt);
  for (const auto& piece : view_.model().pieces) {
    // Squeezes the coals on the head only; those on other balls stay as they are.
    if (!piece.placed || piece.kind != "coal" || piece.on != head.id || view_.down().contains(piece.id)) continue;
    const auto it = view_.pieceLayers().find(piece.id);
    if (it != view_.pieceLayers().end()) it->second->addAnimation(squeeze, "blink");
  }
}

void SnowmanGestures::watchSanta() {
  const bool flying = store_.santaFlying();
  // Only a change counts, so repeated calls during one flight bring one wave. The landing is
  // recorded too, which readies him for the next flight.
  if (flying == sawSanta_) return;
  sawSanta_ = flying;
  if (!flying) return;
  RunLoop::after(1.6, [this, alive = std::weak_ptr<bool>(alive_)] {
    if (!alive.expired()) wave();
  });
}

void SnowmanGestures::live() {
  const double now = Clock::media();
  // While he is being built or has no head the due time stays in the past, so he blinks on the
  // first tick that allows it.
  if (now < nextBlink_ || view_.building()) return;
  const SnowBall* head = view_.head();
  if (!head) return;
  // The next blink is 3.5 to 7.5 seconds away: at 100 with a draw of 2 it is due at 105.5. It is
  // set even when reduced motion leaves this one out.
  nextBlink_ = now + 3.5 + uniform(0, 4);
  if (!reduceMotion()) blink(*head);
}

}  // namespace bk
