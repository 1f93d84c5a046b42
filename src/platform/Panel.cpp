#include "platform/Panel.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/Clock.h"

namespace bk {

namespace {
Panel::Factory& panelFactory() {
  static Panel::Factory f;
  return f;
}

// y of a cubic Bézier timing curve (0,0) (x1,y1) (x2,y2) (1,1) at x = t.
double bezier(double x1, double y1, double x2, double y2, double t) {
  auto curve = [](double a, double b, double s) {
    return 3 * a * s * (1 - s) * (1 - s) + 3 * b * s * s * (1 - s) + s * s * s;
  };
  double lo = 0, hi = 1, s = t;
  for (int i = 0; i < 40; ++i) {
    s = (lo + hi) / 2;
    if (curve(x1, x2, s) < t)
      lo = s;
    else
      hi = s;
  }
  return curve(y1, y2, s);
}
// Held sends: how many holds live, and what sends once the last ends.
int holds = 0;
void (*heldSend)() = nullptr;
}  // namespace

Panel::SendsHeld::SendsHeld() { ++holds; }

Panel::SendsHeld::~SendsHeld() {
  if (--holds > 0 || !heldSend) return;
  std::exchange(heldSend, nullptr)();
}

bool Panel::sendNow(void (*send)()) {
  if (holds == 0) return true;
  heldSend = send;
  return false;
}

struct Panel::Animation {
  double from, to, start, duration;
  Timing timing;
  std::function<void()> done;
  RunLoop::TaskId task = 0;
};

std::unique_ptr<Panel> Panel::create(const QRectF& frame, bool clickThrough, int level) {
  return panelFactory() ? panelFactory()(frame, clickThrough, level) : nullptr;
}

void Panel::setFactory(Factory f) { panelFactory() = std::move(f); }

Panel::Panel() = default;

Panel::~Panel() {
  *self_ = nullptr;
  if (animation_) RunLoop::cancel(animation_->task);
}

double Panel::ease(Timing timing, double t) {
  t = std::clamp(t, 0.0, 1.0);
  switch (timing) {
    case Timing::linear: return t;
    case Timing::easeIn: return bezier(0.42, 0, 1, 1, t);
    case Timing::easeOut: return bezier(0, 0, 0.58, 1, t);
    case Timing::easeInEaseOut: return bezier(0.42, 0, 0.58, 1, t);
    case Timing::standard: return bezier(0.25, 0.1, 0.25, 1, t);
  }
  return t;
}

void Panel::setInputRegion(std::optional<std::vector<QRect>> region) {
  if (region == inputRegion_) return;
  inputRegion_ = std::move(region);
  inputRegionChanged();
}

void Panel::setDropTarget(DropTarget* target) {
  if (target == dropTarget_) return;
  dropTarget_ = target;
  dropTargetChanged();
}

void Panel::setPointingCursor(bool pointing) {
  if (pointing == pointingCursor_) return;
  pointingCursor_ = pointing;
  applyCursor(pointing);
}

void Panel::setAlpha(double alpha) {
  finishAnimation();
  alpha = std::clamp(alpha, 0.0, 1.0);
  if (alpha == alpha_) return;
  alpha_ = alpha;
  applyAlpha(alpha_);
}

void Panel::animateAlpha(double to, double duration, Timing timing, std::function<void()> done) {
  while (animation_) finishAnimation();  // a completion may start another one
  to = std::clamp(to, 0.0, 1.0);
  if (duration <= 0) {
    setAlpha(to);
    if (done) done();
    return;
  }
  animation_ = std::make_unique<Animation>(Animation{alpha_, to, Clock::media(), duration, timing, std::move(done)});
  stepAnimation();
}

void Panel::stepAnimation() {
  Animation& a = *animation_;
  const double t = (Clock::media() - a.start) / a.duration;
  const double v = t >= 1 ? a.to : a.from + (a.to - a.from) * ease(a.timing, t);
  if (v != alpha_) {
    alpha_ = v;
    applyAlpha(alpha_);
  }
  if (t >= 1) {
    finishAnimation();
    return;
  }
  std::weak_ptr<Panel*> weak = self_;
  // Steps fall on one beat of media time for every fade, each joining the first wake
  // already due within a step after its beat (the frame clock's tick), so fades begun
  // at different moments and the frames around them share their wakes.
  constexpr double kStep = 1.0 / 60;
  const double now = Clock::media();
  const double beat = (std::floor(now / kStep + 1e-6) + 1) * kStep;  // never now itself
  a.task = RunLoop::after(
      beat - now,
      [weak] {
        if (auto p = weak.lock(); p && *p && (*p)->animation_) {
          (*p)->animation_->task = 0;
          (*p)->stepAnimation();
        }
      },
      0.9 * kStep);
}

void Panel::finishAnimation() {
  if (!animation_) return;
  auto a = std::move(animation_);
  if (a->task) RunLoop::cancel(a->task);
  if (a->done) a->done();
}

}  // namespace bk
