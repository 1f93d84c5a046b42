/*
 * Turns a parent time into values on a presentation layer. progress() maps the time to a fraction
 * of one iteration, or to none when the animation has no effect; valueAt() maps the fraction to a
 * value, and write() sets it or adds it to what the layer holds. A group hands its own running
 * time down as the parent time of its children. activeDuration() underlies ending, stillness and
 * progress alike, so a change to it shifts all three.
 */
#include "platform/layers/Animation.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/layers/Layer.h"

namespace bk {

// Timing ---------------------------------------------------------------------------

double Animation::activeDuration() const {
  // The fallback of 0.25 s is repeated wherever a duration is read here; the places must agree, or
  // the end and the fractions would drift apart.
  const double d = duration > 0 ? duration : 0.25;
  const double period = d * (autoreverses ? 2 : 1);
  double total = period;
  // A repeat count wins over a repeat duration. With a duration of 2, autoreversing, 3 repeats and
  // a speed of 2, the period is 4, the total 12 and the result 6.
  if (repeatCount > 0)
    total = period * repeatCount;
  else if (repeatDuration > 0)
    total = repeatDuration;
  return speed != 0 ? total / std::abs(speed) : std::numeric_limits<double>::infinity();
}

bool Animation::hasEnded(double parentTime) const { return parentTime >= beginTime + activeDuration(); }

std::pair<double, double> Animation::stillAround(double parentTime) const {
  constexpr double inf = std::numeric_limits<double>::infinity();
  const double end = beginTime + activeDuration();
  if (parentTime < beginTime) return {-inf, beginTime};
  // Played backwards or stopped, its clock never reaches the end: counted as moving.
  if (parentTime >= end && speed > 0) return {end, inf};
  return {parentTime, parentTime};
}

std::optional<double> Animation::progress(double parentTime) const {
  const double d = duration > 0 ? duration : 0.25;
  const double period = d * (autoreverses ? 2 : 1);
  // Undoes the division by speed, back to the animation's own time. At speed 0 this is infinity
  // times 0, a NaN that fails both the test for the end and isfinite() below, so a begun animation
  // stands at its time offset.
  const double total = activeDuration() * std::abs(speed);
  // A negative speed takes this below 0, and the wrapping below makes it play from the end: at
  // speed -1 with a total of 2, half a second in becomes 1.5.
  const double elapsed = (parentTime - beginTime) * speed;
  double local;
  if (parentTime < beginTime) {
    if (fillMode != FillMode::Backwards && fillMode != FillMode::Both) return std::nullopt;
    local = std::fmod(timeOffset, period);
    if (local < 0) local += period;
  } else if (elapsed >= total) {
    if (fillMode != FillMode::Forwards && fillMode != FillMode::Both) return std::nullopt;
    local = std::fmod(total + timeOffset, period);
    // The end of a whole number of periods wraps to 0. Putting it back to the period makes a
    // forward fill hold the end of the last iteration, not its start.
    if (local == 0 && total > 0) local = period;
  } else {
    // The time offset shifts where in the active period playing starts and wraps.
    double t = elapsed + timeOffset;
    if (std::isfinite(total)) {
      t = std::fmod(t, total);
      if (t < 0) t += total;
    }
    local = std::fmod(t, period);
    if (local < 0) local += period;
  }
  // The second half of an autoreversing period runs back: with d at 2, a local time of 3 becomes
  // 1, half way.
  if (autoreverses && local > d) local = 2 * d - local;
  const double f = std::clamp(local / d, 0.0, 1.0);
  return timingFunction ? timingFunction->evaluate(f) : f;
}

// Property animations ----------------------------------------------------------------

void PropertyAnimation::write(Layer& p, const LayerValue& v) const {
  if (additive)
    p.setValue(keyPath, layervalue::add(p.value(keyPath), v));
  else
    p.setValue(keyPath, v);
}

LayerValue BasicAnimation::valueAt(const LayerValue& current, double f) const {
  using namespace layervalue;
  const bool hasFrom = !std::holds_alternative<std::monostate>(fromValue);
  const bool hasTo = !std::holds_alternative<std::monostate>(toValue);
  const bool hasBy = !std::holds_alternative<std::monostate>(byValue);
  // Additive animations work on offsets: a missing end is zero, not the layer's value.
  const LayerValue base = additive ? subtract(current, current) : current;
  // A by value is ignored when both ends are given. With only a by of 10 and a current value of 5,
  // the run goes from 5 to 15.
  LayerValue a, b;
  if (hasFrom && hasTo)
    a = fromValue, b = toValue;
  else if (hasFrom && hasBy)
    a = fromValue, b = add(fromValue, byValue);
  else if (hasBy && hasTo)
    a = subtract(toValue, byValue), b = toValue;
  else if (hasFrom)
    a = fromValue, b = base;
  else if (hasTo)
    a = base, b = toValue;
  else if (hasBy)
    a = base, b = add(base, byValue);
  else
    a = base, b = base;
  return lerp(a, b, shape(f));
}

void BasicAnimation::apply(Layer& p, double parentTime) const {
  const auto f = progress(parentTime);
  if (!f) return;
  // The current value is read from the presentation layer, so a missing end takes in what was
  // written there before this animation.
  write(p, valueAt(p.value(keyPath), *f));
}

// Closed form of a damped spring, 0 at the start and 1 at the target, passing 1 when it
// overshoots. The default mass 1, stiffness 100 and damping 10 give w0 = 10 and zeta = 0.5, which
// swings; ratios of 1 and over share the form without a swing.
double SpringAnimation::springProgress(double t) const {
  const double m = mass > 0 ? mass : 1, k = stiffness > 0 ? stiffness : 100;
  const double w0 = std::sqrt(k / m);
  const double zeta = damping / (2 * std::sqrt(k * m));
  const double v = initialVelocity;  // toward the target, in changes per second
  // x is the distance left to the target, -1 at the start.
  double x;
  if (zeta < 1) {
    const double wd = w0 * std::sqrt(1 - zeta * zeta);
    x = std::exp(-zeta * w0 * t) * (-std::cos(wd * t) + (v - zeta * w0) / wd * std::sin(wd * t));
  } else {
    x = std::exp(-w0 * t) * (-1 + (v - w0) * t);
  }
  return 1 + x;
}

double SpringAnimation::settlingDuration() const {
  // Walk forward until the spring stays within a thousandth of its target for a while.
  double t = 0, quiet = 0;
  const double dt = 1.0 / 120;
  while (t < 60) {
    t += dt;
    if (std::abs(springProgress(t) - 1) < 1e-3) {
      quiet += dt;
      // A swinging spring is also close to its target for a moment at each crossing, so it has to
      // stay close for 0.1 s. That wait is taken off the result.
      if (quiet >= 0.1) return t - quiet;
    } else {
      quiet = 0;
    }
  }
  // Reached when the spring has not come to rest within about 60 s, as with a damping of 0.
  return t;
}

double SpringAnimation::shape(double f) const {
  const double d = duration > 0 ? duration : 0.25;
  // The fraction becomes seconds again, so a short duration cuts the spring off before it rests
  // instead of squeezing the motion.
  return springProgress(f * d);
}

// Key frames ---------------------------------------------------------------------------

namespace {

LayerValue catmullRom(const LayerValue& p0, const LayerValue& p1, const LayerValue& p2, const LayerValue& p3,
                      double t) {
  using namespace layervalue;
  // Cubic Hermite with Catmull-Rom tangents, on values that add and scale.
  if (!interpolable(p1) || std::holds_alternative<Transform3D>(p1) || std::holds_alternative<QPainterPath>(p1) ||
      std::holds_alternative<QColor>(p1) || std::holds_alternative<std::vector<QColor>>(p1))
    return lerp(p1, p2, t);
  const LayerValue m1 = scaled(subtract(p2, p0), 0.5), m2 = scaled(subtract(p3, p1), 0.5);
  const double t2 = t * t, t3 = t2 * t;
  LayerValue r = scaled(p1, 2 * t3 - 3 * t2 + 1);
  r = add(r, scaled(m1, t3 - 2 * t2 + t));
  r = add(r, scaled(p2, -2 * t3 + 3 * t2));
  r = add(r, scaled(m2, t3 - t2));
  return r;
}

}  // namespace

const KeyframeAnimation::PathTable& KeyframeAnimation::pathTable() const {
  // A changed path gets a new table and only this animation's pointer moves to it; copies sharing
  // the old table keep it intact.
  if (pathTable_ && pathTable_->path == *path) return *pathTable_;
  auto t = std::make_shared<PathTable>();
  t->path = *path;
  // Lines as they are, curves in short chords (a chord per couple of points of a screen-wide curve).
  auto add = [&](QPointF p) {
    t->lengths.push_back(t->points.empty() ? 0 : t->lengths.back() + QLineF(t->points.back(), p).length());
    t->points.push_back(p);
  };
  for (int i = 0; i < path->elementCount(); ++i) {
    const auto e = path->elementAt(i);
    if (e.isCurveTo() && i > 0 && i + 2 < path->elementCount()) {
      // A cubic curve takes three elements, two control points and the end, and starts at the
      // element before them. The loop then skips the two that follow the first.
      const QPointF a = path->elementAt(i - 1), b = e, c = path->elementAt(i + 1), d = path->elementAt(i + 2);
      const int steps =
          std::clamp(int((QLineF(a, b).length() + QLineF(b, c).length() + QLineF(c, d).length()) / 2), 16, 2048);
      for (int k = 1; k <= steps; ++k) {
        const double u = double(k) / steps, v = 1 - u;
        add(v * v * v * a + 3 * v * v * u * b + 3 * v * u * u * c + u * u * u * d);
      }
      i += 2;
    } else {
      add(e);
    }
  }
  pathTable_ = std::move(t);
  return *pathTable_;
}

namespace {

// Where along the flattened path, by length, and the direction of travel there (y up).
QPointF pointOnPath(const std::vector<QPointF>& points, const std::vector<double>& lengths, double f, double* angle) {
  if (points.empty()) {
    if (angle) *angle = 0;
    return {};
  }
  const double total = lengths.back();
  if (total <= 0 || points.size() < 2) {
    if (angle) *angle = 0;
    return points.front();
  }
  const double at = std::clamp(f, 0.0, 1.0) * total;
  // Finds the first point past the wanted length; at the path's end there is none, and the clamp
  // falls back to the last chord. With lengths 0, 10, 30 and f = 0.5, at is 15, i is 2 and local
  // is 0.25.
  size_t i = std::upper_bound(lengths.begin(), lengths.end(), at) - lengths.begin();
  i = std::clamp<size_t>(i, 1, points.size() - 1);
  // Skip chords of no length (a path that stops and goes on) for the direction.
  size_t j = i;
  while (j + 1 < points.size() && lengths[j] == lengths[j - 1]) ++j;
  const double span = lengths[i] - lengths[i - 1];
  const double local = span > 0 ? (at - lengths[i - 1]) / span : 0;
  if (angle) *angle = std::atan2(points[j].y() - points[j - 1].y(), points[j].x() - points[j - 1].x());
  return points[i - 1] + (points[i] - points[i - 1]) * local;
}

}  // namespace

double KeyframeAnimation::keyTime(size_t i, size_t n) const {
  // Too short a list of key times is ignored as a whole. Four discrete values then begin at 0,
  // 0.25, 0.5 and 0.75, since the last needs a span of its own; four linear ones stand at 0, 1/3,
  // 2/3 and 1.
  if (keyTimes.size() >= n) return keyTimes[i];
  return double(i) / double(calculationMode == CalculationMode::Discrete ? n : n - 1);
}

std::pair<double, double> KeyframeAnimation::stillAround(double parentTime) const {
  const auto around = Animation::stillAround(parentTime);
  // With a time offset and a finite total, progress() also wraps at the total. The arithmetic
  // below leaves that out, so such animations count as moving.
  const double total = activeDuration() * speed;
  // Only plain forward steps are worked out; anything else counts as moving while it runs.
  if (around.first != around.second || calculationMode != CalculationMode::Discrete || path || timingFunction ||
      autoreverses || speed <= 0 || values.size() < 2 || (timeOffset != 0 && std::isfinite(total)))
    return around;
  const double d = duration > 0 ? duration : 0.25;
  const double elapsed = (parentTime - beginTime) * speed + timeOffset;
  double local = std::fmod(elapsed, d);
  if (local < 0) local += d;
  const double f = std::clamp(local / d, 0.0, 1.0);
  const size_t n = values.size();
  size_t i = 0;
  while (i + 1 < n && f >= keyTime(i + 1, n)) ++i;
  const double next = i + 1 < n ? keyTime(i + 1, n) : 1.0;
  // A hair short of the step, so that rounding never holds a value past it.
  constexpr double kHair = 1e-9;
  const double start = i == 0 ? 0.0 : keyTime(i, n);
  // Four even values over 2 s at speed 1, 0.6 s in: f is 0.3 in the step from 0.25 to 0.5, so the
  // value holds from 0.1 s before parentTime to 0.4 s after, less the hair.
  const double from = parentTime - (f - start) * d / speed + kHair, until = parentTime + (next - f) * d / speed - kHair;
  // Within a hair of a step the span would not contain parentTime; the empty span is returned
  // instead.
  if (until <= parentTime || from > parentTime) return around;
  return {std::max(from, beginTime), std::min(until, beginTime + activeDuration())};
}

LayerValue KeyframeAnimation::valueAt(double f, double* tangentAngle) const {
  using namespace layervalue;
  if (path) {
    const auto& table = pathTable();
    return pointOnPath(table.points, table.lengths, f, tangentAngle);
  }
  const size_t n = values.size();
  if (n == 0) return {};
  if (n == 1) return values[0];
  const bool paced = calculationMode == CalculationMode::Paced || calculationMode == CalculationMode::CubicPaced;
  // Paced key times follow the distances between values; others are read in place.
  std::vector<double> pacedTimes;
  if (paced) {
    // Values 0, 10 and 40 get the times 0, 0.25 and 1.
    pacedTimes.resize(n);
    double total = 0;
    pacedTimes[0] = 0;
    for (size_t i = 1; i < n; ++i) total += distance(values[i - 1], values[i]), pacedTimes[i] = total;
    for (auto& t : pacedTimes) t = total > 0 ? t / total : 0;
  }
  const auto times = [&](size_t i) { return paced ? pacedTimes[i] : keyTime(i, n); };
  if (calculationMode == CalculationMode::Discrete) {
    size_t i = 0;
    while (i + 1 < n && f >= times(i + 1)) ++i;
    return values[i];
  }
  size_t seg = 0;
  while (seg + 2 < n && f > times(seg + 1)) ++seg;
  const double t0 = times(seg), t1 = times(seg + 1);
  // A segment of no length goes straight to its end value, which also avoids dividing by zero.
  double local = t1 > t0 ? std::clamp((f - t0) / (t1 - t0), 0.0, 1.0) : 1.0;
  if (!paced && seg < timingFunctions.size()) local = timingFunctions[seg].evaluate(local);
  if (calculationMode == CalculationMode::Cubic || calculationMode == CalculationMode::CubicPaced) {
    // The first and last segments lack an outer neighbour, so their own end value stands in for
    // it.
    const LayerValue& p0 = values[seg > 0 ? seg - 1 : seg];
    const LayerValue& p3 = values[seg + 2 < n ? seg + 2 : seg + 1];
    return catmullRom(p0, values[seg], values[seg + 1], p3, local);
  }
  return lerp(values[seg], values[seg + 1], local);
}

void KeyframeAnimation::apply(Layer& p, double parentTime) const {
  const auto f = progress(parentTime);
  if (!f) return;
  double angle = 0;
  write(p, valueAt(*f, &angle));
  if (path && rotationMode != RotationMode::None) {
    if (rotationMode == RotationMode::AutoReverse) angle += M_PI;
    p.setTransform(p.transform() * Transform3D::rotation(angle, 0, 0, 1));
  }
}

// Groups ------------------------------------------------------------------------------

std::shared_ptr<Animation> AnimationGroup::clone() const {
  auto g = std::make_shared<AnimationGroup>(*this);
  // Copying the group copies only pointers. Cloning the children keeps later changes to the
  // originals out of the copy.
  for (auto& a : g->animations) a = a->clone();
  return g;
}

void AnimationGroup::apply(Layer& p, double parentTime) const {
  const auto f = progress(parentTime);
  if (!f) return;
  // The group's timing function and repeats bend the children's clock too: at a fraction of 0.5, a
  // group of 2 s plays its children at 1 s.
  const double groupTime = *f * (duration > 0 ? duration : 0.25);
  for (auto& a : animations) a->apply(p, groupTime);
}

void AnimationGroup::keyPaths(std::vector<std::string>& out) const {
  for (auto& a : animations) a->keyPaths(out);
}

}  // namespace bk
