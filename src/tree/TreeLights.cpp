#include <QPainterPath>
#include <cmath>
#include <limits>
#include <map>

#include "platform/layers/Animation.h"
#include "platform/layers/Layer.h"
#include "platform/layers/MediaTimingFunction.h"
#include "platform/layers/ShapeLayer.h"
#include "platform/layers/Transaction.h"
#include "runtime/Art.h"
#include "runtime/StepLoop.h"
#include "store/AdventStore.h"
#include "store/Day.h"
#include "tree/TreeGeometry.h"
#include "tree/TreeView.h"

namespace bk {
namespace {

int strandCount(TreeLightAmount amount) {
  switch (amount) {
    case TreeLightAmount::few: return 5;
    case TreeLightAmount::more: return 7;
    case TreeLightAmount::lots: return 9;
  }
  return 7;
}

double period(TreeLightSpeed speed) {
  switch (speed) {
    case TreeLightSpeed::slow: return 1.7;
    case TreeLightSpeed::medium: return 1.0;
    case TreeLightSpeed::fast: return 0.55;
  }
  return 1.0;
}

// Fixed pseudo-random numbers in [0, 1) from a bulb's index, so each bulb keeps its cycle.
double hash(int i, double shift) {
  const double v = std::sin(12.9898 * i + shift) * 43758.5453;
  return v - std::floor(v);
}

// A cycle of `duration` seconds as steps of TreeView::loopStep, `start` of the way through
// it at the loops' time origin, each step the cycle's value at its middle.
StepLoop stepped(double duration, double start, double (*value)(double)) {
  const int n = std::max(1, int(std::lround(duration / TreeView::loopStep)));
  StepLoop loop{TreeView::loopStep, {}};
  for (int k = 0; k < n; ++k) {
    const double f = start + (k + 0.5) / n;
    // In whole levels of 8-bit colour: a step that would change a bulb by less than a level
    // holds its value, and repaints no glow.
    loop.values.push_back(std::round(value(f - std::floor(f)) * 255) / 255);
  }
  return loop;
}

// Full, then a dip to a quarter and back.
double twinkle(double f) {
  if (f < 0.62) return 1;
  return f < 0.8 ? 1 - 0.75 * (f - 0.62) / 0.18 : 0.25 + 0.75 * (f - 0.8) / 0.2;
}

// Down to 0.3 and up again, easing at both ends of each half.
double fade(double f) {
  static const MediaTimingFunction ease = MediaTimingFunction::easeInEaseOut();
  const double e = f < 0.5 ? ease.evaluate(2 * f) : 1 - ease.evaluate(2 * f - 1);
  return 1 - 0.7 * e;
}

std::shared_ptr<Animation> shineFor(TreeLightShine shine, int i, double p) {
  switch (shine) {
    case TreeLightShine::steady: return nullptr;
    // Twinkles and fades are drawn ten times a second, so they are played as loops of steps
    // of that length: a frame between steps (the glint's, the moving pointer's) finds the
    // bulbs unchanged and paints none of them.
    case TreeLightShine::twinkle:
      return stepped((1.6 + 2.2 * hash(i, 1)) * p, hash(i, 7), twinkle).animation("opacity");
    case TreeLightShine::fade: return stepped(3.6 * p, 0, fade).animation("opacity");
    case TreeLightShine::chase: break;
  }
  // The party's chase is drawn twenty times a second and keeps its smooth turns.
  auto a = KeyframeAnimation::make("opacity");
  a->repeatCount = std::numeric_limits<double>::infinity();
  a->values = {1.0, 1.0, 0.2, 0.2, 1.0};
  a->keyTimes = {0, 0.3, 0.4, 0.9, 1};
  a->duration = 1.5 * p;
  a->timeOffset = (i % 3) / 3.0 * a->duration;
  return a;
}

}  // namespace

std::vector<QString> TreeView::palette(TreeLightColours colours) {
  switch (colours) {
    case TreeLightColours::warm: return {"white"};
    case TreeLightColours::colourful: return {"red", "green", "blue", "gold", "orange"};
    case TreeLightColours::festive: return {"red", "green"};
    case TreeLightColours::gold: return {"gold"};
  }
  return {"white"};
}

std::vector<TreeView::LightStrand> TreeView::lightStrands(int n) {
  const auto half = [](double d) { return std::max((d - 330) * 0.41 + 75, 60.0); };
  std::vector<LightStrand> list;
  for (int i = 0; i < n; ++i) {
    const double top = 315 + i * 645.0 / std::max(n - 1, 1), bottom = top + 26;
    const double h0 = half(top), h1 = half(bottom);
    list.push_back({{450 - h0, top},
                    {450, (top + bottom) / 2 + 2 * (0.1 * h0 + 18)},
                    {450 + h1, bottom},
                    std::max(3, int(std::lround((h0 + h1) / 62)))});
  }
  return list;
}

void TreeView::layoutLights() {
  const double W = size().width(), H = size().height();
  if (W <= 0) return;
  const QString key = QStringLiteral("%1x%2-%3-%4")
                          .arg(W)
                          .arg(H)
                          .arg(rawText(store_.treeLightAmount()), rawText(store_.treeLightColours()));
  if (key == lightsKey_) return;
  lightsKey_ = key;
  shineKey_.clear();
  for (auto& spot : bulbSpots_) spot->removeFromSuperlayer();
  bulbSpots_.clear();

  const auto toView = [&](QPointF ref) { return QPointF(ref.x() / 900 * W, (1 - ref.y() / 1260) * H); };
  const auto colours = palette(store_.treeLightColours());
  const double r = std::max(0.03 * W, 5.0);
  // Each colour's pictures are looked up once per layout.
  std::map<QString, std::pair<Art::Image, Art::Image>> pictures;
  for (const auto& c : colours)
    pictures[c] = {Art::picture(QStringLiteral("glow_") + c), Art::picture(QStringLiteral("bulb_") + c)};
  QPainterPath wire;
  int a = 0;
  for (const auto& s : lightStrands(strandCount(store_.treeLightAmount()))) {
    wire.moveTo(toView(s.from));
    wire.quadTo(toView(s.bend), toView(s.to));
    for (int k = 0; k < s.bulbs; ++k) {
      const double t = (k + 0.5) / s.bulbs;
      const QPointF P = (1 - t) * (1 - t) * s.from + 2 * t * (1 - t) * s.bend + t * t * s.to;
      const QString c = colours[size_t(a) % colours.size()];
      auto spot = Layer::make();
      spot->setPosition(toView(P));
      auto glow = Layer::make();
      const auto& [glowArt, bulbArt] = pictures[c];
      if (glowArt) glow->setContents(*glowArt);
      glow->setContentsGravity(ContentsGravity::Resize);
      glow->setBounds(QRectF(0, 0, 4.2 * r, 4.2 * r));
      glow->setPosition({0, -0.75 * r});
      auto bulb = Layer::make();
      if (bulbArt) bulb->setContents(*bulbArt);
      bulb->setContentsGravity(ContentsGravity::ResizeAspect);
      bulb->setBounds(QRectF(0, 0, r, 1.5 * r));
      bulb->setAnchorPoint({0.5, 0.9375});
      bulb->setPosition({0, 0});
      bulb->setTransform(Transform3D::rotation(std::sin(a * 2.4) * 0.3, 0, 0, 1));
      spot->addSublayer(glow);
      spot->addSublayer(bulb);
      lightsLayer_->addSublayer(spot);
      bulbSpots_.push_back(spot);
      ++a;
    }
  }
  wireLayer_->setFrame(lightsLayer_->bounds());
  wireLayer_->setPath(wire);
  wireLayer_->setLineWidth(std::max(0.004 * W, 1.0));
}

void TreeView::updateLights() {
  const bool showing = store_.isShowing(Day::treeLights);
  lightsLayer_->setHidden(!showing);
  wireLayer_->setHidden(!showing);
  if (!showing) return;
  layoutLights();

  const bool party = store_.morningParty() && !reduceMotion();
  const TreeLightShine shine = reduceMotion() ? TreeLightShine::steady
                               : party        ? TreeLightShine::chase
                                              : store_.treeLightShine();
  const auto word = [](bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); };
  const QString key = rawText(shine) + '-' + rawText(store_.treeLightSpeed()) + '-' + word(party);
  const bool inPlace =
      shine == TreeLightShine::steady || bulbSpots_.empty() || bulbSpots_.front()->animationForKey("shine");
  if (key == shineKey_ && inPlace) return;
  shineKey_ = key;
  const double p = party ? 0.3 : period(store_.treeLightSpeed());
  Transaction::withoutActions([&] {
    for (size_t i = 0; i < bulbSpots_.size(); ++i) {
      Layer& spot = *bulbSpots_[i];
      spot.removeAnimationForKey("shine");
      if (auto a = shineFor(shine, int(i), p)) spot.addAnimation(a, "shine");
    }
  });
}

}  // namespace bk
