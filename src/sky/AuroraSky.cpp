/*
 * Builds the sky's layer tree once, in the constructor, then sizes, colours and animates it again
 * on each lay. For every curtain, lay calls fit first, because fit clears the old animations and
 * sets the bounds that drawAt measures; colours, opacity and new animations follow. One repeat
 * width, R, ties picture size to drift distance, which is what makes the loops seamless. The flare
 * and the stir patch leave lay at opacity 0, ready to be raised from outside.
 */
#include "sky/AuroraSky.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/layers/GradientLayer.h"
#include "platform/layers/Layer.h"
#include "platform/layers/Transaction.h"
#include "runtime/Art.h"
#include "runtime/DecorationPanel.h"
#include "sky/AuroraLight.h"
#include "sky/AuroraOptions.h"
#include "store/AdventStore.h"

namespace bk {
namespace {

constexpr double kForever = std::numeric_limits<double>::infinity();

// Heights are a share of the sky, opacity is the value before the brightness factor, and the last
// three are seconds at pace factor 1.
struct CurtainLook {
  double share, opacity;
  bool rightwards;
  double drift, sway, breathe;
};
// The index also picks the curtain's picture, its colour set and its starting phase, so reordering
// rows changes more than the stacking.
constexpr CurtainLook kCurtains[3] = {
    {1.0, 0.55, true, 260, 23, 19},
    {0.92, 1.0, false, 170, 17, 13},
    {0.78, 0.8, true, 120, 20, 16},
};

std::shared_ptr<Layer> picture() {
  auto layer = Layer::make();
  layer->setContentsGravity(ContentsGravity::Resize);
  return layer;
}

std::vector<MediaTimingFunction> easing(int segments) {
  return std::vector<MediaTimingFunction>(size_t(segments), MediaTimingFunction::easeInEaseOut());
}

// Callers give the same first and last value, so the endless repeat does not jump.
std::shared_ptr<KeyframeAnimation> loop(const char* keyPath, std::vector<LayerValue> values, std::vector<double> times,
                                        double duration) {
  auto a = KeyframeAnimation::make(keyPath, std::move(values), std::move(times), duration, std::nullopt);
  // Counted from the animation's own list, since times has been moved from: five key times need
  // four easings, one per segment.
  a->timingFunctions = easing(int(a->keyTimes.size()) - 1);
  a->repeatCount = kForever;
  return a;
}

// The offset starts the loop partway through, so curtains do not set out together.
std::shared_ptr<BasicAnimation> drift(double from, double to, double duration, double offset) {
  auto a = BasicAnimation::make("transform.translation.x");
  a->fromValue = from;
  a->toValue = to;
  a->duration = duration;
  a->repeatCount = kForever;
  a->timeOffset = offset;
  return a;
}

// Halves away from zero, as the sky's heights are rounded.
double roundPoint(double v) { return std::round(v); }

// The spectrum runs from left to right; other sets run from the lower hem (y 0) up to the top edge
// (y 1).
void colours(const std::vector<QColor>& set, bool spectrum, GradientLayer& g) {
  g.setColors(set);
  if (spectrum) {
    g.setStartPoint({0, 0.5});
    g.setEndPoint({1, 0.5});
  } else {
    g.setStartPoint({0.5, 0});
    g.setEndPoint({0.5, 1});
  }
}

}  // namespace

// The multiplication wraps at 64 bits by design. The low bits of such a generator repeat quickly,
// so the top 31 are used: a remainder of 12345 gives 0.12345.
double StarDraws::next() {
  state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
  return double((state_ >> 33) % 100000) / 100000.0;
}

// The pictures are only the gradient's mask: they slide and stretch while the colours stay in
// place.
AuroraCurtain::AuroraCurtain(const QString& name)
    : colour(GradientLayer::make()), shape(Layer::make()), strip(Layer::make()), art_(name) {
  first = picture();
  second = picture();
  strip->addSublayer(first);
  strip->addSublayer(second);
  shape->addSublayer(strip);
  colour->setMask(shape);
}

void AuroraCurtain::fit(const QRectF& r, double w) {
  colour->setFrame(r);
  shape->setTransform(Transform3D());
  // With the pivot on the top edge, the vertical scaling of sway moves only the lower hem.
  shape->setAnchorPoint({0.5, 1});
  shape->setBounds(QRectF(0, 0, r.width(), r.height()));
  shape->setPosition({r.width() * 0.5, r.height()});
  strip->setFrame(QRectF(0, 0, 2 * w, r.height()));
  // The copies overlap by a point, so no seam shows between them.
  first->setFrame(QRectF(0, 0, w + 1, r.height()));
  second->setFrame(QRectF(w, 0, w, r.height()));
  // A still lay adds no animations, so old ones left here would go on running.
  for (const auto& layer : {strip, shape, std::shared_ptr<Layer>(colour)}) layer->removeAllAnimations();
}

void AuroraCurtain::drawAt(double scale) {
  // Measured from the second copy, which is exactly one repeat wide; the first has the extra point
  // of overlap.
  const QSizeF size(second->bounds().width() * scale, second->bounds().height() * scale);
  // Read at that size alone: the file is not kept whole beside it.
  const Art::Image small = Art::picture(art_, size, Qt::IgnoreAspectRatio);
  // An equal cache key means this picture is already up. If loading fails, the previous one stays.
  if (!small || first->contents().cacheKey() == small->cacheKey()) return;
  first->setContents(*small);
  second->setContents(*small);
}

// With a = 0.2 the height runs 1, 1.2, 0.91, 1.11, 1.
void AuroraCurtain::sway(double a, double d) {
  shape->addAnimation(
      loop("transform.scale.y", {1.0, 1 + a, 1 - 0.45 * a, 1 + 0.55 * a, 1.0}, {0, 0.3, 0.55, 0.8, 1}, d), "sway");
}

AuroraSky::AuroraSky(int level)
    : root(Layer::make()),
      backdrop(Layer::make()),
      night(GradientLayer::make()),
      stars(Layer::make()),
      lights(AuroraLight::make()),
      flare(std::make_unique<AuroraCurtain>("aurora_a")),
      stirPatch(Layer::make()),
      stirSpot(GradientLayer::make()),
      stir(std::make_unique<AuroraCurtain>("aurora_b")) {
  const char* const arts[3] = {"aurora_c", "aurora_a", "aurora_b"};
  for (size_t i = 0; i < 3; ++i) curtains[i] = std::make_unique<AuroraCurtain>(arts[i]);
  panel = DecorationPanel::make(QRectF(0, 0, 800, 400), true, level);
  panel->pausesWhenHidden = true;
  panel->staysWherePut = true;
  root->setMasksToBounds(true);
  backdrop->setHidden(true);
  // Added from back to front: the wallpaper must lie under the night gradient, and the lights
  // above the stars.
  for (const auto& layer : {backdrop, std::shared_ptr<Layer>(night), stars, lights}) root->addSublayer(layer);
  for (const auto& c : curtains) lights->addSublayer(c->colour);
  lights->addSublayer(flare->colour);
  lights->addSublayer(stirPatch);
  stirPatch->addSublayer(stir->colour);
  flare->colour->setOpacity(0);
  stirSpot->setType(GradientType::Radial);
  // Only alpha counts in a mask: the patch is full at the spot's centre and fades outwards.
  stirSpot->setColors({QColor(255, 255, 255, 255), QColor(255, 255, 255, 0)});
  stirSpot->setStartPoint({0.5, 0.5});
  stirSpot->setEndPoint({1, 1});
  stirPatch->setMask(stirSpot);
  stirPatch->setOpacity(0);
  panel->setContentLayer(root, kSlowest);
}

AuroraSky::~AuroraSky() = default;

// The quickest curtain takes 120 s: at pace factor 1 that gives 120 / 300 = 0.4 s, and at 0.4 it
// gives 0.16 s.
double AuroraSky::frameInterval(double pace) {
  double quickest = kCurtains[0].drift;
  for (const CurtainLook& k : kCurtains) quickest = std::min(quickest, k.drift);
  return std::clamp(quickest * pace * kStepShare, kFastest, kSlowest);
}

void AuroraSky::lay(const AdventStore& store, const QRectF& rect, bool faint, bool still) {
  if (panel->frame() != rect) panel->setFrame(rect);
  panel->setFrameInterval(frameInterval(paceFactor(store.auroraPace())));
  const double W = rect.width(), H = rect.height();
  // The curtains' pictures at the pixels the light is drawn at: fewer, scaled up twice over
  // on a 2x display, would show their steps.
  const double pictures = kLightScale * panel->window().backingScale();
  const auto sets = bk::curtains(store.auroraColours());
  const bool spectrum = store.auroraColours() == AuroraColours::spectrum;
  const double b = brightnessFactor(store.auroraBrightness());
  const double p = paceFactor(store.auroraPace());
  Transaction::withoutActions([&] {
    // The root is sized first, because the other frames and the star field are taken from its
    // bounds.
    root->setFrame(QRectF(0, 0, W, H));
    const QRectF all = root->bounds();
    backdrop->setFrame(all);
    lights->setFrame(all);
    lights->setOpacity(faint ? 0.3 : 1);
    night->setFrame(all);
    night->setHidden(faint || !store.auroraNightSky());
    const QColor dark = QColor::fromRgbF(0.03f, 0.05f, 0.14f);
    auto at = [&dark](double alpha) {
      QColor c = dark;
      c.setAlphaF(float(alpha));
      return c;
    };
    night->setColors({at(0), at(0.38), at(0.62)});
    night->setLocations({0, 0.45, 1});
    scatterStars(faint || !store.auroraStars(), still);

    // At least 1.25 times the width, so a strip shifted a full repeat left still covers the sky:
    // 1920 points give 2400.
    const double R = std::max(1400.0, 1.25 * W);
    for (size_t i = 0; i < 3; ++i) {
      const CurtainLook& k = kCurtains[i];
      AuroraCurtain& c = *curtains[i];
      const double h = roundPoint(k.share * H);
      c.fit(QRectF(0, H - h, W, h), R);
      c.drawAt(pictures);
      colours(sets[i], spectrum, *c.colour);
      const double o = k.opacity * b;
      c.colour->setOpacity(o);
      // Without drift, fixed shifts of 0, 0.31 and 0.62 of a repeat keep the curtains from lining
      // up.
      if (still) {
        QRectF f = c.strip->frame();
        f.moveLeft(-0.31 * double(i) * R);
        c.strip->setFrame(f);
        continue;
      }
      // Either direction travels exactly one repeat, where the second copy has taken the first
      // one's place, so the restart is invisible.
      const double d = k.drift * p;
      c.strip->addAnimation(
          k.rightwards ? drift(-R, 0, d, 0.31 * double(i) * d) : drift(0, -R, d, 0.31 * double(i) * d), "drift");
      c.sway(0.09, k.sway * p);
      // The values are shares of o, so breathing only dims: 0.396 falls to about 0.218 and never
      // exceeds 0.396.
      c.colour->addAnimation(
          loop("opacity", {0.7 * o, o, 0.55 * o, 0.9 * o, 0.7 * o}, {0, 0.27, 0.55, 0.8, 1}, k.breathe * p), "breathe");
    }

    // 0.8 of R is still at least the sky's full width, so the flare has no gap at the end of its
    // drift.
    flare->fit(QRectF(0, 0, W, H), 0.8 * R);
    flare->drawAt(pictures);
    colours(sets[1], spectrum, *flare->colour);
    flare->colour->setOpacity(0);

    stirPatch->setFrame(all);
    stir->fit(QRectF(0, 0, W, H), 0.7 * R);
    stir->drawAt(pictures);
    colours(sets[2], spectrum, *stir->colour);
    stir->colour->setOpacity(b);
    stirSpot->setFrame(QRectF(0, 0, 520, H));
    stirPatch->setOpacity(0);

    if (!still) {
      flare->strip->addAnimation(drift(-0.8 * R, 0, 46 * p, 9), "drift");
      flare->sway(0.2, 6 * p);
      stir->strip->addAnimation(drift(0, -0.7 * R, 34 * p, 4), "drift");
      stir->sway(0.16, 4.5 * p);
    }
  });
}

void AuroraSky::scatterStars(bool hidden, bool still) {
  stars->setFrame(root->bounds());
  stars->setSublayers({});
  stars->setHidden(hidden);
  if (hidden) return;
  const double W = root->bounds().width(), H = root->bounds().height();
  // One star per 9000 square points, at most 170: 1920 by 600 gives 128.
  const int n = int(std::min(std::floor(W * H / 9000), 170.0));
  StarDraws draw;
  std::vector<std::shared_ptr<Layer>> made;
  made.reserve(size_t(std::max(0, n)));
  const QColor white = QColor::fromRgbF(1, 0.98f, 0.92f);
  for (int i = 0; i < n; ++i) {
    // Stars crowd towards the top.
    double v = draw.next();
    // A product of two draws leans towards 0, so v leans towards 1, the top: 0.5 and 0.4 give 0.8.
    // The order of draws is part of the picture; an added one moves the stars after it.
    v = 1 - v * draw.next();
    double size = draw.next();
    size = size * draw.next() * 2.4 + 1.2;
    const double x = draw.next() * W;
    const double o = draw.next() * 0.6 + 0.35;
    auto star = Layer::make();
    star->setBounds(QRectF(0, 0, size, size));
    star->setCornerRadius(size / 2);
    star->setPosition({x, v * H});
    star->setBackgroundColor(white);
    star->setOpacity(o);
    // Every third star, beginning with the first, shines steadily.
    if (!still && i % 3 != 0) {
      auto twinkle = BasicAnimation::make("opacity");
      twinkle->fromValue = o;
      twinkle->toValue = 0.25 * o;
      twinkle->duration = draw.next() * 3.2 + 1.6;
      twinkle->timeOffset = draw.next() * 4;
      twinkle->autoreverses = true;
      twinkle->repeatCount = kForever;
      twinkle->timingFunction = MediaTimingFunction::easeInEaseOut();
      star->addAnimation(twinkle, "twinkle");
    }
    made.push_back(std::move(star));
  }
  stars->setSublayers(std::move(made));
}

// Null both hides the layer and replaces its picture with an empty one, so the old wallpaper is
// not held.
void AuroraSky::setBackdrop(const QImage* wallpaper) {
  Transaction::withoutActions([&] {
    backdrop->setHidden(!wallpaper);
    backdrop->setContents(wallpaper ? *wallpaper : QImage());
  });
}

}  // namespace bk
