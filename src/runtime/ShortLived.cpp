#include "runtime/ShortLived.h"

#include "platform/layers/Animation.h"
#include "platform/layers/Layer.h"
#include "platform/layers/Transaction.h"

namespace bk {

void playThenRemove(const std::shared_ptr<Layer>& layer, const std::shared_ptr<Animation>& animation,
                    const std::string& key) {
  animation->fillMode = FillMode::Forwards;
  animation->removedOnCompletion = false;
  Transaction::begin();
  Transaction::setCompletionBlock([weak = std::weak_ptr<Layer>(layer)] {
    if (const auto gone = weak.lock()) gone->removeFromSuperlayer();
  });
  layer->addAnimation(animation, key);
  Transaction::commit();
}

}  // namespace bk
