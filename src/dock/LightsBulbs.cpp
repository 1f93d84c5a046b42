// The bulbs of the string lights: their look, their shine and their swing.
#include <QRandomGenerator>
#include <algorithm>
#include <cmath>

#include "dock/LightsController.h"
#include "platform/layers/Layer.h"
#include "platform/layers/Transaction.h"
#include "runtime/Art.h"
#include "runtime/Pacer.h"
#include "store/AdventStore.h"

namespace bk {
namespace {
constexpr double kDrop = 11.7;   // from the hanging point down the bulb's axis to its glow, per size
constexpr double kReach = 18.2;  // how near the pointer must come to the glow point to drag it, per size

double uniform(double a, double b) { return a + (b - a) * QRandomGenerator::global()->generateDouble(); }
}  // namespace

LightsController::Bulb::Bulb(const QString& colour, int order, BulbShape shape)
    : holder(Layer::make()), glass(Layer::make()), glow(Layer::make()), colour(colour),
      pace(uniform(0.35, 0.9)), phase(uniform(0, 2 * M_PI)), order(order) {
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

void LightsController::glow(const std::vector<std::shared_ptr<Bulb>>& bulbs) {
  // At the fast pace set at once; at the slow pace the shine glides to each new value over
  // 0.1 s instead of jumping.
  Transaction::begin();
  if (ticker_->isFast()) {
    Transaction::setDisableActions(true);
  } else {
    Transaction::setAnimationDuration(0.1);
    Transaction::setAnimationTimingFunction(MediaTimingFunction::linear());
  }
  const bool party = store_.morningParty();
  const long long n = static_cast<long long>(std::floor(clock_ / (party ? 0.12 : 0.45)));
  const LightMode mode = party ? LightMode::chase : store_.lightsMode();
  for (const auto& bulb : bulbs) {
    double e = 1;
    switch (mode) {
      // In nine steps (each under 2 % of the glow): a bulb repaints only when its step changes.
      case LightMode::steady: e = 0.92 + 0.02 * std::round(4 * std::sin(3 * bulb->pace * clock_ + bulb->phase)); break;
      case LightMode::twinkle: {
        // In eight brightness steps: a bulb repaints only when its step changes.
        const double u = 0.5 + 0.5 * std::sin(2.2 * bulb->pace * clock_ + bulb->phase);
        e = 0.25 + 0.75 * std::round(7 * u * u) / 7;
        break;
      }
      case LightMode::chase: e = (bulb->order + n) % 3 == 0 ? 1 : 0.3; break;
    }
    bulb->glow->setOpacity(e * 0.85 * bulb->glowScale);
    bulb->glass->setOpacity(0.55 + 0.45 * e);
  }
  Transaction::commit();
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
