#pragma once
// The snowman's gestures: he waves when Santa sets off, tips his hat when his mound is
// clicked and blinks every few seconds. Each is a set of animations added once that end
// by themselves; none runs while he is being built or has begun to melt.
#include <memory>

namespace bk {

class AdventStore;
class Layer;
class SnowmanView;
struct SnowBall;

class SnowmanGestures {
 public:
  SnowmanGestures(SnowmanView& view, AdventStore& store);
  ~SnowmanGestures();
  SnowmanGestures(const SnowmanGestures&) = delete;
  SnowmanGestures& operator=(const SnowmanGestures&) = delete;

  void wave();
  void tipHat();
  void blink(const SnowBall& head);

  // Santa setting off brings one wave 1.6 s later; called on every sync.
  void watchSanta();
  // Blinks when one is due; called on every life tick.
  void live();

  // The layer of his first placed, unflipped arm still on him: the one that waves and throws.
  static std::shared_ptr<Layer> unflippedArm(const SnowmanView& view);

  double nextBlink() const { return nextBlink_; }

 private:
  SnowmanView& view_;
  AdventStore& store_;
  double nextBlink_;
  bool sawSanta_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace bk
