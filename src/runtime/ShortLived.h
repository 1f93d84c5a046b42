#pragma once
// A short-lived particle (a puff, a flake, a scrap of paper): it plays its one animation,
// holds its last frame, and leaves its superlayer when the animation ends. The removal
// holds the layer weakly, so a view torn down first frees it at once.
#include <memory>
#include <string>

namespace bk {

class Animation;
class Layer;

void playThenRemove(const std::shared_ptr<Layer>& layer, const std::shared_ptr<Animation>& animation,
                    const std::string& key);

}  // namespace bk
