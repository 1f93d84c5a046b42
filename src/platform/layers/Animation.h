#pragma once
#include <QImage>
#include <QPainterPath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/layers/LayerValue.h"
#include "platform/layers/MediaTimingFunction.h"

namespace bk {

class Layer;
struct TransactionGroup;

enum class FillMode { Removed, Forwards, Backwards, Both };

// Core Animation's CAAnimation with its media timing. An animation is copied when
// it is added to a layer, so changing it afterwards changes nothing on screen.
// Times are in the layer's own time (Layer::convertTime); a begin time of 0 means
// "now" when the animation is added. A duration of 0 takes the transaction's
// duration, or 0.25 s.
class Animation {
 public:
  virtual ~Animation() = default;

  double beginTime = 0;
  double duration = 0;
  double speed = 1;
  double timeOffset = 0;
  double repeatCount = 0;     // 0 plays once; std::numeric_limits<double>::infinity() for ever
  double repeatDuration = 0;  // alternative to repeatCount
  bool autoreverses = false;
  FillMode fillMode = FillMode::Removed;
  bool removedOnCompletion = true;
  std::optional<MediaTimingFunction> timingFunction;  // none: linear
  // Called once when the animation ends (finished true) or is removed early.
  std::function<void(bool finished)> onStop;

  virtual std::shared_ptr<Animation> clone() const = 0;

  // Length of the whole active period in the parent's time (infinite when it repeats for ever).
  double activeDuration() const;
  // Where in one iteration the animation stands at `parentTime` (0...1, after the timing
  // function), or none when it has no effect then.
  std::optional<double> progress(double parentTime) const;
  bool hasEnded(double parentTime) const;
  // The span [from, until) of parent time around `parentTime` over which the animation's
  // effect holds still: before its begin, after its end, or between the steps of a stepped
  // one; empty (from == until) while it moves.
  virtual std::pair<double, double> stillAround(double parentTime) const;

  // Writes the animated values into a presentation copy of the layer.
  virtual void apply(Layer& presentation, double parentTime) const = 0;
  // Every key path the animation touches.
  virtual void keyPaths(std::vector<std::string>& out) const = 0;

 protected:
  Animation() = default;
  Animation(const Animation&) = default;
  friend class Layer;
  friend class AnimationTracker;
  std::shared_ptr<TransactionGroup> group_;  // the transaction waiting for it
  bool stopped_ = false;
};

// An animation of one key path ("opacity", "position.y", "transform.rotation.z", ...).
class PropertyAnimation : public Animation {
 public:
  std::string keyPath;
  bool additive = false;  // adds to the layer's value instead of replacing it

 protected:
  explicit PropertyAnimation(std::string path) : keyPath(std::move(path)) {}
  void write(Layer& presentation, const LayerValue& v) const;
};

// from/to/by as Core Animation combines them; a missing end is the layer's current value.
class BasicAnimation : public PropertyAnimation {
 public:
  static std::shared_ptr<BasicAnimation> make(std::string keyPath) {
    return std::shared_ptr<BasicAnimation>(new BasicAnimation(std::move(keyPath)));
  }
  LayerValue fromValue, toValue, byValue;

  std::shared_ptr<Animation> clone() const override { return std::make_shared<BasicAnimation>(*this); }
  void apply(Layer& presentation, double parentTime) const override;
  void keyPaths(std::vector<std::string>& out) const override { out.push_back(keyPath); }
  LayerValue valueAt(const LayerValue& current, double fraction) const;

  BasicAnimation(const BasicAnimation&) = default;

 protected:
  explicit BasicAnimation(std::string path) : PropertyAnimation(std::move(path)) {}
  virtual double shape(double fraction) const { return fraction; }
};

// A damped spring from `fromValue` to `toValue`; its progress overshoots and settles.
class SpringAnimation : public BasicAnimation {
 public:
  static std::shared_ptr<SpringAnimation> make(std::string keyPath) {
    return std::shared_ptr<SpringAnimation>(new SpringAnimation(std::move(keyPath)));
  }
  double mass = 1, stiffness = 100, damping = 10, initialVelocity = 0;
  // How long the spring takes until it rests (within a thousandth of the change).
  double settlingDuration() const;
  double springProgress(double seconds) const;

  std::shared_ptr<Animation> clone() const override { return std::make_shared<SpringAnimation>(*this); }
  SpringAnimation(const SpringAnimation&) = default;

 protected:
  explicit SpringAnimation(std::string path) : BasicAnimation(std::move(path)) {}
  double shape(double fraction) const override;
};

enum class CalculationMode { Linear, Discrete, Paced, Cubic, CubicPaced };
enum class RotationMode { None, Auto, AutoReverse };

// Key frames: values at key times (evenly spaced when none are given), a timing
// function per segment, or a path for point-valued key paths.
class KeyframeAnimation : public PropertyAnimation {
 public:
  static std::shared_ptr<KeyframeAnimation> make(std::string keyPath) {
    return std::shared_ptr<KeyframeAnimation>(new KeyframeAnimation(std::move(keyPath)));
  }
  // Values at key times (fractions of `duration`; none: evenly spread), one timing over all.
  static std::shared_ptr<KeyframeAnimation> make(std::string keyPath, std::vector<LayerValue> values,
                                                 std::vector<double> keyTimes, double duration,
                                                 std::optional<MediaTimingFunction> timing) {
    auto a = make(std::move(keyPath));
    a->values = std::move(values);
    a->keyTimes = std::move(keyTimes);
    a->duration = duration;
    a->timingFunction = timing;
    return a;
  }
  std::vector<LayerValue> values;
  std::vector<double> keyTimes;
  std::vector<MediaTimingFunction> timingFunctions;
  CalculationMode calculationMode = CalculationMode::Linear;
  std::optional<QPainterPath> path;  // y up, in the layer's superlayer space
  RotationMode rotationMode = RotationMode::None;

  std::shared_ptr<Animation> clone() const override { return std::make_shared<KeyframeAnimation>(*this); }
  void apply(Layer& presentation, double parentTime) const override;
  void keyPaths(std::vector<std::string>& out) const override { out.push_back(keyPath); }
  std::pair<double, double> stillAround(double parentTime) const override;
  LayerValue valueAt(double fraction, double* tangentAngle = nullptr) const;

  KeyframeAnimation(const KeyframeAnimation&) = default;

 protected:
  explicit KeyframeAnimation(std::string path) : PropertyAnimation(std::move(path)) {}

 private:
  // Where value i of n begins unless paced: at its given key time, or evenly spread. Read in
  // place: valueAt() and stillAround() run for every animation on every frame.
  double keyTime(size_t i, size_t n) const;
  // The path flattened once, with the length run up to each point: motion along it costs
  // a binary search a frame rather than measuring the curve again. Copies share it.
  struct PathTable {
    QPainterPath path;
    std::vector<QPointF> points;
    std::vector<double> lengths;
  };
  const PathTable& pathTable() const;
  mutable std::shared_ptr<const PathTable> pathTable_;
};

// Plays its animations together in its own time; children without a duration
// last as long as the group.
class AnimationGroup : public Animation {
 public:
  static std::shared_ptr<AnimationGroup> make() { return std::shared_ptr<AnimationGroup>(new AnimationGroup()); }
  std::vector<std::shared_ptr<Animation>> animations;

  std::shared_ptr<Animation> clone() const override;
  void apply(Layer& presentation, double parentTime) const override;
  void keyPaths(std::vector<std::string>& out) const override;
  AnimationGroup(const AnimationGroup&) = default;

 protected:
  AnimationGroup() = default;
};

// A cross-fade from what the layer showed when the transition was added to what it
// shows now. Add it before changing the layer.
class Transition : public Animation {
 public:
  static std::shared_ptr<Transition> fade(double seconds = 0) {
    auto t = std::shared_ptr<Transition>(new Transition());
    t->duration = seconds;
    return t;
  }
  std::shared_ptr<Animation> clone() const override { return std::make_shared<Transition>(*this); }
  void apply(Layer&, double) const override {}
  void keyPaths(std::vector<std::string>&) const override {}
  Transition(const Transition&) = default;

  QImage snapshot;        // the old rendering, set when added
  QRectF snapshotBounds;  // in the layer's coordinates

 protected:
  Transition() = default;
};

}  // namespace bk
