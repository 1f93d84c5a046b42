#pragma once
#include <functional>
#include <optional>

#include "platform/ui/Geometry.h"

namespace bk::ui {

// A named animation: a timing curve over a duration, with delay and repeat.
struct Animation {
  enum class Curve { linear, easeIn, easeOut, easeInOut, spring };
  Curve curve = Curve::easeInOut;
  double duration = 0.35;
  double delay = 0;
  int repeats = 1;  // total plays; 0 = for ever
  bool autoreverses = false;
  double damping = 1;  // spring damping fraction

  static Animation linear(double d = 0.35) { return make(Curve::linear, d); }
  static Animation easeIn(double d = 0.35) { return make(Curve::easeIn, d); }
  static Animation easeOut(double d = 0.35) { return make(Curve::easeOut, d); }
  static Animation easeInOut(double d = 0.35) { return make(Curve::easeInOut, d); }
  // A spring that settles in about `response` seconds.
  static Animation spring(double response = 0.55, double dampingFraction = 0.825) {
    Animation a = make(Curve::spring, response);
    a.damping = dampingFraction;
    return a;
  }
  Animation delayed(double s) const {
    Animation a = *this;
    a.delay = s;
    return a;
  }
  Animation repeatCount(int n, bool autoreverse = true) const {
    Animation a = *this;
    a.repeats = n;
    a.autoreverses = autoreverse;
    return a;
  }
  Animation repeatForever(bool autoreverse = true) const { return repeatCount(0, autoreverse); }

  // Progress (0..1, a spring may overshoot) `t` seconds after the start; done tells
  // whether the animation has finished.
  double progress(double t, bool* done = nullptr) const;
  // Wall length of one play including delay (infinite for endless repeats).
  double totalTime() const;

 private:
  static Animation make(Curve c, double d) {
    Animation a;
    a.curve = c;
    a.duration = d;
    return a;
  }
};

// Runs `change` so that the rebuild it causes animates with `animation`
// (changes made outside any such call, or with nullopt, jump).
void withAnimation(std::optional<Animation> animation, const std::function<void()>& change);
void withoutAnimation(const std::function<void()>& change);
// The animation of the innermost withAnimation() running now.
std::optional<Animation> currentAnimation();

// How a view enters and leaves: opacity, a move from an edge, a scale, an offset,
// combinations, or different ways in and out. Under reduce motion only the
// opacity part runs.
struct Transition {
  double opacity = 1;        // opacity at the far end of the transition
  std::optional<Edge> move;  // slides from/to this edge by the view's size
  double dx = 0, dy = 0;     // plus a plain offset
  double scale = 1;          // and a scale about `anchor`
  UnitPoint anchor = UnitPoint::center();
  std::shared_ptr<const Transition> removal;  // asymmetric: the way out

  static Transition identity() {
    Transition t;
    return t;
  }
  static Transition fade() {
    Transition t;
    t.opacity = 0;
    return t;
  }
  static Transition moveFrom(Edge e) {
    Transition t;
    t.move = e;
    return t;
  }
  static Transition offset(double x, double y) {
    Transition t;
    t.dx = x;
    t.dy = y;
    return t;
  }
  static Transition scaled(double s, UnitPoint anchor = UnitPoint::center()) {
    Transition t;
    t.scale = s;
    t.anchor = anchor;
    return t;
  }
  static Transition asymmetric(const Transition& insertion, const Transition& removal) {
    Transition t = insertion;
    t.removal = std::make_shared<Transition>(removal);
    return t;
  }
  // Both effects together.
  Transition combined(const Transition& o) const {
    Transition t = *this;
    t.opacity *= o.opacity;
    if (o.move) t.move = o.move;
    t.dx += o.dx;
    t.dy += o.dy;
    t.scale *= o.scale;
    if (o.scale != 1) t.anchor = o.anchor;
    return t;
  }
  const Transition& out() const { return removal ? *removal : *this; }
};

}  // namespace bk::ui
