#include <QPainter>
#include <QRadialGradient>
#include <cmath>
#include <limits>

#include "platform/Clock.h"
#include "platform/Workspace.h"
#include "platform/layers/Animation.h"
#include "platform/layers/Blur.h"
#include "platform/layers/EmitterLayer.h"
#include "platform/layers/Layer.h"
#include "platform/layers/MediaTimingFunction.h"
#include "platform/layers/Transaction.h"
#include "runtime/Shadows.h"
#include "runtime/StepLoop.h"
#include "store/AdventStore.h"
#include "tree/TreeGeometry.h"
#include "tree/TreeView.h"

namespace bk {
namespace {

// In the layers' own format: the star's light is sampled in every frame it changes, and a
// picture in any other format is converted pixel by pixel as it is sampled.
QImage bitmap(int side) {
  QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  return image;
}

// The warm round light behind the star, for the halo and the flare's glow.
const QImage& haloPicture() {
  static const QImage image = [] {
    QImage img = bitmap(160);
    QRadialGradient g(80, 80, 80);
    g.setColorAt(0, QColor::fromRgbF(1, 0.98f, 0.86f, 0.95f));
    g.setColorAt(0.35, QColor::fromRgbF(1, 0.85f, 0.45f, 0.45f));
    g.setColorAt(1, QColor::fromRgbF(1, 0.8f, 0.35f, 0));
    QPainter p(&img);
    p.fillRect(img.rect(), g);
    return img;
  }();
  return image;
}

// A shape over a blurred copy of itself in a warmer colour: its shadow as a glow.
QImage glowing(const QPainterPath& shape, int size, double sigma, const QColor& glowColor, const QColor& fill) {
  QImage glow = bitmap(size);
  {
    QPainter p(&glow);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(shape, glowColor);
  }
  blurImage(glow, glow.size(), sigma);
  QImage img = bitmap(size);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.drawImage(0, 0, glow);
  p.fillPath(shape, fill);
  return img;
}

// A four-pointed sparkle with a shadow as its glow and a white heart.
const QImage& glintPicture() {
  static const QImage image = [] {
    QPainterPath star;
    star.moveTo(48, 95.04);
    star.quadTo(52.8, 52.8, 95.04, 48);
    star.quadTo(52.8, 43.2, 48, 0.96);
    star.quadTo(43.2, 43.2, 0.96, 48);
    star.quadTo(43.2, 52.8, 48, 95.04);
    star.setFillRule(Qt::WindingFill);
    // A blur of 6 is about a sigma of 3.
    QImage img = glowing(star, 96, 3, QColor::fromRgbF(1, 0.85f, 0.45f, 1), QColor::fromRgbF(1, 0.99f, 0.92f, 1));
    QPainter p(&img);
    QRadialGradient g(48, 48, 15.36);
    g.setColorAt(0, QColor::fromRgbF(1, 1, 1, 1));
    g.setColorAt(1, QColor::fromRgbF(1, 0.95f, 0.75f, 0));
    p.fillRect(img.rect(), g);
    return img;
  }();
  return image;
}

const QImage& sparkPicture() {
  static const QImage image = [] {
    QPainterPath dot;
    dot.addEllipse(QRectF(4, 4, 6, 6));
    return glowing(dot, 14, 1.5, QColor::fromRgbF(1, 0.8f, 0.3f, 1), QColor::fromRgbF(1, 0.96f, 0.78f, 1));
  }();
  return image;
}

std::shared_ptr<KeyframeAnimation> keyframes(const char* path, std::vector<LayerValue> values,
                                             std::vector<double> times = {}) {
  auto a = KeyframeAnimation::make(path);
  a->values = std::move(values);
  a->keyTimes = std::move(times);
  return a;
}

}  // namespace

void TreeView::layoutStarLight() {
  const bool shows = store_.showsTreeStar();
  starHalo_->setHidden(!shows);
  starGlint_->setHidden(!shows);
  if (!shows) {
    starLayer_->setShadowOpacity(0);
    stopStarTwinkle();
    return;
  }
  if (!starHalo_->superlayer()) {
    starHalo_->setContents(haloPicture());
    starHalo_->setKeepsSizes(true);  // it breathes through a dozen sizes
    starHalo_->setZPosition(5.5);
    root_->addSublayer(starHalo_);
    starGlint_->setContents(glintPicture());
    starGlint_->setZPosition(7.5);
    starGlint_->setOpacity(0);
    root_->addSublayer(starGlint_);
  }
  const QSizeF view = size();
  const QRectF star = tree::fromReference(tree::kStarRef, view);
  const double cx = star.center().x(), cy = star.bottom() - 0.4 * star.height();  // y up: bottom() is the top
  const double room = std::min({cx, view.height() - cy, view.width() - cx});
  Transaction::withoutActions([&] {
    const double halo = std::max(1.0, std::min(room * 2 / 1.12, star.width() * 1.35));
    starHalo_->setBounds(QRectF(0, 0, halo, halo));
    starHalo_->setPosition({cx, cy});
    starHalo_->setOpacity(0.85);
    const double glint = 0.55 * star.width();
    starGlint_->setBounds(QRectF(0, 0, glint, glint));
    starGlint_->setPosition({cx + 0.16 * star.width(), cy + 0.14 * star.height()});
    starLayer_->setShadowColor(QColor::fromRgbF(1, 0.84f, 0.4f, 1));
    starLayer_->setShadowRadius(std::max(0.06 * star.width(), 3.0));
    starLayer_->setShadowOffset({0, 0});
    starLayer_->setShadowOpacity(0.95);
    keepDrawnWithShadow(*starLayer_);
  });

  // Twinkle: the halo breathes and the glint flashes now and then.
  if (store_.treeStarTwinkle() && !reduceMotion()) {
    // Near its ends the breath eases so slowly that some steps would change nothing that
    // shows: its strength is held to whole levels of 8-bit colour and its size to quarter
    // pixels at its rim (for the halo's size in pixels now), so those steps repaint nothing.
    const double sizeStep = 0.5 / (starHalo_->bounds().width() * backingScale_);
    if (starHalo_->animationForKey("breathe") && breathSizeStep_ == sizeStep) return;
    breathSizeStep_ = sizeStep;
    // The breath eases in and out over its whole cycle, up to its middle and down again, in
    // the lights' steps: a soft glow shows no steps there. Its strength and size loop apart,
    // so a frame between steps finds neither changed and draws nothing.
    const int n = int(std::lround(2.6 / loopStep));
    const auto held = [](double v, double step) { return std::round(v / step) * step; };
    StepLoop opacity{loopStep, {}}, scale{loopStep, {}};
    for (int k = 0; k < n; ++k) {
      const double e = MediaTimingFunction::easeInEaseOut().evaluate((k + 0.5) / n);
      const double u = 1 - std::abs(2 * e - 1);
      opacity.values.push_back(held(0.7 + 0.3 * u, 1.0 / 255));
      scale.values.push_back(held(0.92 + 0.18 * u, sizeStep));
    }
    starHalo_->addAnimation(opacity.animation("opacity"), "breathe");
    starHalo_->addAnimation(scale.animation("transform.scale"), "breathe.scale");

    // The flash's turn and its strength loop apart, so while the glint waits, closed and
    // unseen, between flashes, no frame finds it changed.
    const Transform3D small = Transform3D::scale(0.01, 0.01);
    const std::vector<double> times{0, 0.1, 0.24, 1};
    auto turn = keyframes("transform",
                          {small, Transform3D::rotation(0.35, 0, 0, 1),
                           Transform3D::rotation(0.7, 0, 0, 1) * Transform3D::scale(0.01, 0.01), small},
                          times);
    auto flash = keyframes("opacity", {0.0, 1.0, 0.0, 0.0}, times);
    for (auto& a : {turn, flash}) {
      a->duration = 3.8;
      a->repeatCount = std::numeric_limits<double>::infinity();
    }
    starGlint_->addAnimation(flash, "glint");
    starGlint_->addAnimation(turn, "glint.turn");
  } else {
    stopStarTwinkle();
  }
}

// Twinkles and the halo's breath read the same at ten frames a second; the glint's flash
// (0.9 s every 3.8 s), the party's chase and flying sparks want twenty.
TreeView::LoopPace TreeView::loopPace() const {
  constexpr double kLoops = 1.0 / 10, kQuick = 1.0 / 20, kAlways = std::numeric_limits<double>::infinity();
  constexpr double kLead = 0.05;  // quick a little before the flash opens
  if (store_.morningParty() && !reduceMotion()) return {kQuick, kAlways};
  const double now = Clock::media();
  if (now < sparksFadeBy_) return {kQuick, sparksFadeBy_ - now};
  const auto glint = starGlint_->animationForKey("glint");
  if (!glint || starGlint_->isHidden() || glint->duration <= 0) return {kLoops, kAlways};
  const double at = starGlint_->localTime() - glint->beginTime + glint->timeOffset;
  const double phase = at - std::floor(at / glint->duration) * glint->duration;
  const double flash = 0.24 * glint->duration + kLead;  // its first 24 %, and a frame after
  if (phase < flash) return {kQuick, flash - phase};
  if (phase >= glint->duration - kLead) return {kQuick, glint->duration - phase + flash};
  return {kLoops, glint->duration - kLead - phase};
}

void TreeView::crownTree(bool lowering) {
  const QSizeF view = size();
  const double H = view.height();
  if (lowering) {
    for (auto* layer : {starBackLayer_.get(), starLayer_.get()}) {
      auto lower = keyframes("transform.translation.y", {0.2 * H, 0.024 * H, -0.006 * H, 0.0}, {0, 0.7, 0.88, 1});
      lower->timingFunctions = {MediaTimingFunction::easeOut(), MediaTimingFunction::easeInEaseOut(),
                                MediaTimingFunction::easeOut()};
      lower->additive = true;
      lower->duration = 1.5;
      layer->addAnimation(lower, "lower");
      auto appear = BasicAnimation::make("opacity");
      appear->fromValue = 0.0;
      appear->toValue = 1.0;
      appear->duration = 1.1;
      appear->timingFunction = MediaTimingFunction::easeIn();
      layer->addAnimation(appear, "appear");
    }
  }
  if (!starGlow_->superlayer()) {
    starGlow_->setContents(haloPicture());
    starGlow_->setZPosition(5);
    starGlow_->setOpacity(0);
    root_->addSublayer(starGlow_);
  }
  const QRectF star = tree::fromReference(tree::kStarRef, view);
  const double cx = star.center().x(), cy = star.bottom() - 0.4 * star.height();
  const double room = std::min({cx, H - cy, view.width() - cx});
  Transaction::withoutActions([&] {
    const double glow = std::min(room * 2 / 1.08, star.width() * 1.7);
    starGlow_->setBounds(QRectF(0, 0, glow, glow));
    starGlow_->setPosition({cx, cy});
  });
  const std::vector<double> times{0, 0.28, 0.48, 0.64, 1};
  const double begin = starGlow_->localTime() + (lowering ? 1.25 : 0.05);
  auto flare = keyframes("opacity", {0.0, 1.0, 0.75, 0.9, 0.0}, times);
  auto swell = keyframes("transform.scale", {0.4, 1.0, 0.9, 1.05, 0.7}, times);
  for (auto& a : {flare, swell}) {
    a->duration = 2.6;
    a->beginTime = begin;
    a->repeatCount = lowering ? 1 : 2;
  }
  starGlow_->addAnimation(flare, "flare");
  starGlow_->addAnimation(swell, "swell");

  if (!starSparks_->superlayer()) {
    const double W = view.width();
    auto fast = EmitterCell::make();
    fast->birthRate = 260;
    fast->lifetime = 0.32;
    fast->lifetimeRange = 0.18;
    fast->velocity = 0.55 * W;
    fast->velocityRange = 0.3 * W;
    fast->scale = 0.42;
    fast->scaleRange = 0.25;
    fast->scaleSpeed = -0.6;
    fast->alphaSpeed = -2.4;
    auto slow = EmitterCell::make();
    slow->birthRate = 26;
    slow->lifetime = 1.3;
    slow->lifetimeRange = 0.4;
    slow->velocity = 0.22 * W;
    slow->velocityRange = 0.12 * W;
    slow->yAcceleration = -0.5 * W;
    slow->scale = 0.5;
    slow->scaleRange = 0.25;
    slow->scaleSpeed = -0.25;
    slow->alphaSpeed = -0.75;
    for (auto& c : {fast, slow}) {
      c->contents = sparkPicture();
      c->emissionRange = 2 * M_PI;
    }
    starSparks_->setEmitterCells({fast, slow});
    starSparks_->setEmitterShape(EmitterShape::Circle);
    starSparks_->setRenderMode(EmitterRenderMode::Additive);
    starSparks_->setZPosition(7);
    starSparks_->setBirthRate(0);
    root_->addSublayer(starSparks_);
  }
  Transaction::withoutActions([&] {
    starSparks_->setFrame(QRectF(QPointF(0, 0), view));
    starSparks_->setEmitterPosition({cx, cy});
    starSparks_->setEmitterSize({0.12 * star.width(), 0.12 * star.width()});
  });
  if (sparkStart_) RunLoop::cancel(sparkStart_);
  if (sparkStop_) RunLoop::cancel(sparkStop_);
  sparkStart_ = RunLoop::after(lowering ? 1.3 : 0.05, [this] {
    sparkStart_ = 0;
    startStarSparks();
  });
  // The slowest sparks live 1.7 s.
  sparksFadeBy_ = Clock::media() + (lowering ? 3 : 5) + 1.7;
  sparkStop_ = RunLoop::after(lowering ? 3 : 5, [this] {
    sparkStop_ = 0;
    stopStarSparks();
  });
}

void TreeView::stopStarTwinkle() {
  starHalo_->removeAnimationForKey("breathe");
  starHalo_->removeAnimationForKey("breathe.scale");
  starGlint_->removeAnimationForKey("glint");
  starGlint_->removeAnimationForKey("glint.turn");
}

void TreeView::startStarSparks() { starSparks_->setBirthRate(1); }
void TreeView::stopStarSparks() { starSparks_->setBirthRate(0); }

}  // namespace bk
