// A wreath's motion: the pendulum swinging from its hook, the snow it gathers and sheds,
// and the robin's visits.
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/Random.h"
#include "platform/layers/Animation.h"
#include "platform/layers/Layer.h"
#include "platform/layers/Transaction.h"
#include "runtime/DecorationPanel.h"
#include "runtime/ShortLived.h"
#include "store/AdventStore.h"
#include "store/Day.h"
#include "windows/WreathController.h"

namespace bk {
namespace {

constexpr double kPi = std::numbers::pi;

// Eases from 0 to 1 with no slope at either end. Callers keep `u` within 0 to 1, as the curve
// turns back outside it.
double smooth(double u) { return u * u * (3 - 2 * u); }

// Highest snow level for a depth. At 0.3125 the dust is at full opacity but the clumps reach only
// about 0.42; the two other caps let both show fully.
double cap(SnowDepth depth) {
  switch (depth) {
    case SnowDepth::dusting: return 0.3125;
    case SnowDepth::medium: return 0.78125;
    case SnowDepth::deep: return 1.0;
  }
  return 1.0;
}

double weight(SnowAmount amount) {
  switch (amount) {
    case SnowAmount::light: return 6;
    case SnowAmount::steady: return 14;
    case SnowAmount::heavy: return 26;
  }
  return 14;
}

// Opacities in steps too fine to see, so slowly gathering snow redraws rarely.
double quantised(double opacity) { return std::round(opacity * 128) / 128; }

}  // namespace

// Derives the hook's speed and acceleration from its last position, so `dt` must not be zero. A
// hook at rest that moves 2 in 1/60 s has a speed of 120 and an acceleration of 7200, cut to 6000;
// half of that, 3000, is blended in, which evens out jerky pointer steps.
void WreathController::moveHook(double dt, QPointF pointer) {
  if (lastHook_) {
    const QPointF v = (hook_ - *lastHook_) / dt;
    QPointF a = (v - hookVelocity_) / dt;
    a = QPointF(std::clamp(a.x(), -6000.0, 6000.0), std::clamp(a.y(), -6000.0, 6000.0));
    hookAcceleration_ = 0.5 * hookAcceleration_ + 0.5 * a;
    hookVelocity_ = v;
  }
  lastHook_ = hook_;
  // Brushing: only horizontal motion across the ring pushes it.
  if (lastPointer_ && !dragging_ && isOnWreath(pointer - panel_->frame().topLeft()))
    spin_ += std::clamp((pointer.x() - lastPointer_->x()) * 0.012, -1.2, 1.2);
  // Stored even off the ring or during a drag, so a brush measures one tick's travel and not the
  // jump since the last brush.
  lastPointer_ = pointer;
}

// The spin is updated before the angle that uses it, which keeps the stepped swing from gaining
// energy. With D 100 the length is 61: a sideways acceleration of 3000 on a wreath at rest gives a
// torque of about 49, so after 1/60 s the spin is -0.82 and the angle -0.014, trailing the hook.
void WreathController::swing(double dt) {
  const double length = 0.61 * d();
  const double torque =
      ((hookAcceleration_.y() + 2200) * std::sin(angle_) + hookAcceleration_.x() * std::cos(angle_)) / length;
  spin_ = std::clamp(spin_ + dt * (-4.2 * spin_ - torque), -4.0, 4.0);
  angle_ = std::clamp(angle_ + dt * spin_, -0.6, 0.6);
  // Both must be small: a wreath swinging through the middle has almost no angle but plenty of
  // spin.
  if (std::abs(angle_) < 0.0005 && std::abs(spin_) < 0.005) {
    angle_ = 0;
    spin_ = 0;
  }
}

void WreathController::stepSnow(double s) {
  if (store_.isShowing(Day::snow) && store_.snowOnWreath()) {
    // Steady snow fills the level from 0 to 1 in 1800 s, heavy in about 970 s and light in 4200 s,
    // unless the depth's cap stops it sooner.
    const double rate = weight(store_.snowAmount()) / 14 / 1800;
    snowLevel_ = std::min(snowLevel_ + rate * s, cap(store_.snowDepth()));
    if (std::abs(spin_) > 1.4 || (dragging_ && std::hypot(hookVelocity_.x(), hookVelocity_.y()) > 500)) {
      // A step of 0.1 s sheds a quarter of the snow. The limit of 1 keeps a long step from taking
      // more than there is.
      const double shed = std::min(2.5 * s, 1.0) * snowLevel_;
      snowLevel_ -= shed;
      if (shed > 0.0008) dropSnow();
    }
  } else {
    snowLevel_ = 0;
  }
  // Dust is full at level 0.12, while clumps grow from 0.1 to 0.6: level 0.35 shows full dust and
  // half the clumps.
  const double dust = quantised(std::min(snowLevel_ / 0.12, 1.0));
  const double clumps = quantised(std::clamp((snowLevel_ - 0.1) * 2, 0.0, 1.0));
  if (snowDust_->opacity() != dust) snowDust_->setOpacity(dust);
  if (snowClumps_->opacity() != clumps) snowClumps_->setOpacity(clumps);
}

void WreathController::dropSnow() {
  const double dd = d();
  for (int i = 0; i < 2; ++i) {
    const double r = uniform(1.2, 2.6) * dd / 170;
    auto clump = Layer::make();
    clump->setBounds(QRectF(0, 0, 2 * r, 2 * r));
    clump->setCornerRadius(r);
    clump->setBackgroundColor(QColor::fromRgbF(1, 1, 1, 0.95f));
    const QPointF from(uniform(0.25, 0.75) * dd, uniform(0.7, 0.85) * dd);
    clump->setPosition(from);
    wreath_->addSublayer(clump);
    const QPointF to(from.x() + uniform(-12, 12), from.y() - uniform(0.35, 0.6) * dd);
    driftAway(clump, from, to, 1, uniform(0.6, 0.9), true, "fall");
  }
}

// Hides the robin at once, without the leaving flight, and gives up robinAt only if this wreath
// holds it. robinUntil_ is left to the caller.
void WreathController::sendRobinAway() {
  if (robinState_ != RobinState::away) {
    robinState_ = RobinState::away;
    Transaction::withoutActions([&] { robin_->setOpacity(0); });
  }
  if (robinAt == index_) robinAt.reset();
}

// Runs away, arriving, perched, leaving and back to away; each state fills in a pose that is
// written once at the end. robinUntil_ is the earliest arrival while away and the latest departure
// while perched.
void WreathController::stepRobin(double now, QPointF pointerInWreath) {
  if (!store_.wreathRobin()) {
    if (robinState_ != RobinState::away) {
      sendRobinAway();
      robinUntil_ = now + uniform(60, 150);
    }
    return;
  }
  const double dd = d();
  const QPointF perch(0.34 * dd, 0.785 * dd);
  const QPointF entry(perch.x() - 0.6 * dd, perch.y() + 0.2 * dd);
  QPointF at = perch;
  double opacity = 0, rotation = 0, scale = 1, flap = 0, wingScale = 1;
  bool wing = false;
  switch (robinState_) {
    case RobinState::away:
      // robinAt holds an index, so a wreath of the same index on another display does not bar this
      // one.
      if (now >= robinUntil_ && !dragging_ && std::abs(spin_) < 0.3 && (!robinAt || *robinAt == index_)) {
        robinAt = index_;
        robinState_ = RobinState::arriving;
        robinSince_ = now;
        robinFacing_ = 1;
      }
      break;
    case RobinState::arriving: {
      const double t = std::min((now - robinSince_) / 1.7, 1.0);
      // Fast at first, then braking: halfway through the 1.7 s the robin has covered about 81% of
      // the way. At t = 1 the dip and the tilt are both zero, so perching starts without a jump.
      const double k = 1 - std::pow(1 - t, 2.4);
      at = QPointF(entry.x() + (perch.x() - entry.x()) * k,
                   entry.y() + (perch.y() - entry.y()) * k - 0.07 * dd * std::sin(kPi * k));
      opacity = smooth(std::min(t / 0.45, 1.0));
      scale = 0.72 + 0.28 * smooth(std::min(t / 0.7, 1.0));
      const double w = smooth(std::max((t - 0.65) / 0.35, 0.0));
      rotation = 0.3 * std::sin(kPi * w) - 0.28 * (1 - k);
      wing = true;
      flap = 9 - 4 * w;
      wingScale = 1 + 0.25 * w;
      if (t >= 1) {
        robinState_ = RobinState::perched;
        robinSince_ = now;
        robinUntil_ = now + uniform(14, 28);
        robinNextFidget_ = now + uniform(1.2, 2.4);
        robinHopStart_ = now;
      }
      break;
    }
    case RobinState::perched: {
      if (now >= robinNextFidget_) {
        robinNextFidget_ = now + uniform(1.2, 3.5);
        switch (randomIndex(3)) {
          case 0: robinFacing_ = -robinFacing_; break;
          case 1: robinHopStart_ = now; break;
          default: robinPeckStart_ = now; break;
        }
      }
      const double h = (now - robinHopStart_) / 0.28;
      if (h >= 0 && h < 1) at.setY(perch.y() + 0.018 * dd * std::sin(kPi * h));
      // The peck lasts half a second, and the squared sine peaks at p 0.25 and 0.75, giving two
      // dips of 0.45 radians.
      const double p = 2 * (now - robinPeckStart_);
      if (p >= 0 && p < 1) rotation = -0.45 * std::pow(std::sin(2 * kPi * p), 2);
      opacity = 1;
      const QPointF centre(perch.x(), perch.y() + 0.072 * dd);
      const bool near = std::hypot(pointerInWreath.x() - centre.x(), pointerInWreath.y() - centre.y()) < 0.2 * dd;
      if (dragging_ || std::abs(spin_) > 1.6 || near || now >= robinUntil_) {
        robinState_ = RobinState::leaving;
        robinSince_ = now;
        robinFacing_ = -1;
      }
      break;
    }
    case RobinState::leaving: {
      const double t = std::min((now - robinSince_) / 1.4, 1.0);
      opacity = 1;
      // The first 0.17 s are a crouch that ends tipped by 0.12, the tilt from which the flight
      // starts. Fading begins at e 0.45 and is complete at e 1, before the state returns to away.
      if (t < 0.12) {
        const double a = t / 0.12;
        at.setY(perch.y() + 0.012 * dd * std::sin(-kPi * a / 2));
        rotation = 0.12 * a;
      } else {
        const double e = (t - 0.12) / 0.88;
        const double m = e * e * (0.6 + 0.4 * e);
        at = QPointF(perch.x() + (entry.x() - perch.x()) * m,
                     perch.y() + (entry.y() - perch.y()) * m + 0.05 * dd * std::sin(kPi * std::min(1.6 * e, 1.0)));
        rotation = 0.12 - 0.3 * smooth(std::min(2 * e, 1.0));
        opacity = 1 - smooth(std::max((e - 0.45) / 0.55, 0.0));
        scale = 1 - 0.28 * smooth(std::max((e - 0.3) / 0.7, 0.0));
        wing = true;
        flap = 10;
      }
      if (t >= 1) {
        robinState_ = RobinState::away;
        if (robinAt == index_) robinAt.reset();
        robinUntil_ = now + uniform(120, 300);
      }
      break;
    }
  }
  // An unseen robin at rest is left alone, so a resting wreath writes nothing.
  if (opacity == 0 && robin_->opacity() == 0 && robinWing_->isHidden()) return;
  if (robin_->position() != at) robin_->setPosition(at);
  if (robin_->opacity() != opacity) robin_->setOpacity(opacity);
  // Turned, then mirrored: a robin facing left tips the other way.
  QTransform turn;
  turn.rotateRadians(rotation);
  const QTransform pose = turn * QTransform::fromScale(robinFacing_ * scale, scale);
  if (robin_->affineTransform() != pose) robin_->setAffineTransform(pose);
  // The tick after a flight still reaches this line to hide the wing; after that the early return
  // above applies.
  if (robinWing_->isHidden() == wing) robinWing_->setHidden(!wing);
  // `flap` counts beats a second, and the height factor swings between 1 and -0.5, so the wing
  // turns over on each beat.
  if (wing)
    robinWing_->setAffineTransform(
        QTransform::fromScale(wingScale, wingScale * (0.25 + 0.75 * std::cos(2 * kPi * flap * now))));
}

}  // namespace bk
