// The bulbs of the string lights: their look, their shine and their swing.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "dock/LightsController.h"
#include "platform/Random.h"
#include "platform/layers/Animation.h"
#include "platform/layers/Layer.h"
#include "platform/layers/Transaction.h"
#include "runtime/Art.h"
#include "runtime/DecorationPanel.h"
#include "runtime/Pacer.h"
#include "runtime/StepLoop.h"
#include "store/AdventStore.h"

namespace bk {
namespace {
constexpr double kDrop = 11.7;      // from the hanging point down the bulb's axis to its glow, per size
constexpr double kReach = 18.2;     // how near the pointer must come to the glow point to drag it, per size
constexpr double kShineStep = 0.1;  // seconds a twinkling or steady brightness is held

}  // namespace

LightsController::Bulb::Bulb(const QString& colour, int order, BulbShape shape)
    : holder(Layer::make()),
      glass(Layer::make()),
      glow(Layer::make()),
      colour(colour),
      pace(uniform(0.35, 0.9)),
      phase(uniform(0, 2 * M_PI)),
      order(order) {
  if (const auto picture = Art::picture(art(shape, colour))) glass->setContents(*picture);
  glass->setContentsGravity(ContentsGravity::ResizeAspect);
  if (const auto art = Art::picture("glow_" + colour)) glow->setContents(*art);
  glow->setContentsGravity(ContentsGravity::Resize);
  holder->addSublayer(glass);
}

void LightsController::Bulb::fit(double bulbScale) {
  size = bulbScale * LightsController::bulbScale;
  const double w = LightsController::bulbWidth * size;
  holder->setBounds(QRectF(0, 0, w, 1.5 * w));
  holder->setAnchorPoint(QPointF(0.5, 0.9375));
  glass->setFrame(holder->bounds());
  glow->setBounds(QRectF(0, 0, 4.2 * w, 4.2 * w));
}

void LightsController::drawBulbs(const std::vector<std::shared_ptr<Bulb>>& bulbs) {
  Transaction::withoutActions([&] {
    for (const auto& bulb : bulbs) {
      const double a = bulb->rest + bulb->swing;
      const double r = kDrop * bulb->size;
      bulb->holder->setPosition(bulb->anchor);
      bulb->holder->setTransform(Transform3D::rotation(a, 0, 0, 1));
      bulb->glow->setPosition(QPointF(bulb->anchor.x() + std::sin(a) * r, bulb->anchor.y() - std::cos(a) * r));
    }
  });
}

namespace {

// One period of a bulb's shine as brightness steps.
StepLoop cycle(const LightsController::Bulb& bulb, LightMode mode, bool party) {
  if (mode == LightMode::chase) {
    // Every third bulb lit, the lit set moving one place towards lower order each step.
    StepLoop c{party ? 0.12 : 0.45, {}};
    for (int n = 0; n < 3; ++n) c.values.push_back((bulb.order + n) % 3 == 0 ? 1 : 0.3);
    return c;
  }
  // A whole number of tenths a period, in steps of a tenth: every bulb steps on the same
  // tenths, so one frame shows the steps of all of them.
  const double rate = (mode == LightMode::steady ? 3 : 2.2) * bulb.pace;
  const double period = std::max(1.0, std::round(2 * M_PI / rate / kShineStep)) * kShineStep;
  const int n = static_cast<int>(std::lround(period / kShineStep));
  StepLoop c{kShineStep, {}};
  for (int k = 0; k < n; ++k) {
    const double a = 2 * M_PI * k / n + bulb.phase;
    if (mode == LightMode::steady) {
      // In nine steps, each under 2 % of the glow.
      c.values.push_back(0.92 + 0.02 * std::round(4 * std::sin(a)));
    } else {
      // In eight brightness steps.
      const double u = 0.5 + 0.5 * std::sin(a);
      c.values.push_back(0.25 + 0.75 * std::round(7 * u * u) / 7);
    }
  }
  return c;
}

// The brightness steps as opacities of one part of the bulb.
StepLoop mapped(StepLoop c, double (*value)(double, double), double scale) {
  for (double& v : c.values) v = value(v, scale);
  return c;
}

double glowOpacity(double e, double glowScale) { return e * 0.85 * glowScale; }
double glassOpacity(double e, double) { return 0.55 + 0.45 * e; }

}  // namespace

void LightsController::glow(const std::vector<std::shared_ptr<Bulb>>& bulbs, bool fast) {
  // Each bulb's shine is an endless loop of brightness steps that the panels play by
  // themselves: a step composites the glow and glass already drawn at a new strength and
  // repaints only that bulb, instead of drawing both afresh. The loops are made again only
  // when the mode or the pace changes; at the fast pace a step jumps, at the slow pace it
  // glides over 0.1 s, a frame's half step at a time.
  const bool party = store_.morningParty();
  const LightMode mode = party ? LightMode::chase : store_.lightsMode();
  const std::string key = std::string(rawValue(mode)) + (party ? "|party" : "|") + (fast ? "|fast" : "|slow");
  const bool changed = key != shineKey_;
  shineKey_ = key;
  if (changed) {
    // Jumping steps all fall on tenths of a second: drawn at ten frames a second, each shows
    // the moment's steps of every bulb. A glide's halves and a chase's beat keep twenty.
    const double loops = fast && mode != LightMode::chase ? kShineStep : shineInterval;
    for (const auto& top : tops_) top->panel->setLoopInterval(loops);
    dockPanel_->setLoopInterval(loops);
  }
  Transaction::withoutActions([&] {
    for (const auto& bulb : bulbs) {
      if (!changed && bulb->glow->animationForKey("shine")) continue;
      const StepLoop c = cycle(*bulb, mode, party);
      const double glide = fast || party ? 0 : 0.1;
      // The glass fades through its holder, which carries nothing else: the same look, and
      // the turned bulb stays drawn while only its strength changes.
      bulb->glass->setOpacity(1);
      const auto shine = [&](double (*value)(double, double), double scale) {
        return mapped(c, value, scale).animation("opacity", glide, shineInterval);
      };
      bulb->glow->addAnimation(shine(glowOpacity, bulb->glowScale), "shine");
      bulb->holder->addAnimation(shine(glassOpacity, 1), "shine");
    }
  });
}

void LightsController::swingBulbs(const std::vector<std::shared_ptr<Bulb>>& bulbs, QPointF p, QPointF v, double dt,
                                  bool dock) {
  const double k = dock ? 70 : 26, limit = dock ? 0.2 : 1.1;
  for (const auto& bulb : bulbs) {
    const double r = kDrop * bulb->size;
    const double a = bulb->rest + bulb->swing;
    const QPointF c(bulb->anchor.x() + r * std::sin(a), bulb->anchor.y() - r * std::cos(a));
    if (std::hypot(p.x() - c.x(), p.y() - c.y()) < kReach * bulb->size) {
      const double omega = std::clamp((v.x() * std::cos(a) + v.y() * std::sin(a)) / r, -9.0, 9.0);
      bulb->spin += (omega - bulb->spin) * std::min(6 * dt, 1.0);
    }
    bulb->spin += (-2.2 * bulb->spin - k * std::sin(bulb->swing)) * dt;
    bulb->swing = std::clamp(bulb->swing + bulb->spin * dt, -limit, limit);
    // Settled below a visible turn: a still string costs nothing.
    if (std::abs(bulb->swing) < 1e-3 && std::abs(bulb->spin) < 1e-3) bulb->swing = bulb->spin = 0;
  }
}

}  // namespace bk
