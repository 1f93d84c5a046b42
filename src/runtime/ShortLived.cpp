/*
 * Plays one animation on a layer and takes the layer out of its parent at the end. driftAway()
 * groups a move and a fade under one duration and easing and hands them to playThenRemove(), which
 * ties the removal to a transaction's completion.
 */
#include "runtime/ShortLived.h"

#include "platform/layers/Animation.h"
#include "platform/layers/Layer.h"
#include "platform/layers/Transaction.h"

namespace bk {

void playThenRemove(const std::shared_ptr<Layer>& layer, const std::shared_ptr<Animation>& animation,
                    const std::string& key) {
  // Holding the end state keeps the layer from jumping back to its own values before the
  // completion block removes it.
  animation->fillMode = FillMode::Forwards;
  animation->removedOnCompletion = false;
  Transaction::begin();
  // Set before the animation is added, so that the animation falls under this block.
  Transaction::setCompletionBlock([weak = std::weak_ptr<Layer>(layer)] {
    if (const auto gone = weak.lock()) gone->removeFromSuperlayer();
  });
  layer->addAnimation(animation, key);
  Transaction::commit();
}

void driftAway(const std::shared_ptr<Layer>& layer, QPointF from, QPointF to, double opacity, double duration,
               bool easeIn, const std::string& key) {
  auto move = BasicAnimation::make("position");
  move->fromValue = from;
  move->toValue = to;
  auto fade = BasicAnimation::make("opacity");
  fade->fromValue = opacity;
  fade->toValue = 0.0;
  auto group = AnimationGroup::make();
  group->animations = {move, fade};
  group->duration = duration;
  group->timingFunction = easeIn ? MediaTimingFunction::easeIn() : MediaTimingFunction::easeOut();
  playThenRemove(layer, group, key);
}

}  // namespace bk
