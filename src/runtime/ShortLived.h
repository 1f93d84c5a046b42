#pragma once
// A short-lived particle (a puff, a flake, a scrap of paper): it plays its one animation,
// holds its last frame, and leaves its superlayer when the animation ends. The removal
// holds the layer weakly, so a view torn down first frees it at once.
#include <QPointF>
#include <memory>
#include <string>

namespace bk {

class Animation;
class Layer;

void playThenRemove(const std::shared_ptr<Layer>& layer, const std::shared_ptr<Animation>& animation,
                    const std::string& key);
// A speck (a puff, a flake, a clump of snow) drifting from `from` to `to` over `duration`
// while it fades from `opacity` to nothing, eased in (falling) or out (blown); then it leaves.
void driftAway(const std::shared_ptr<Layer>& layer, QPointF from, QPointF to, double opacity, double duration,
               bool easeIn, const std::string& key);

}  // namespace bk
