/*
 * Builds and animates a sleigh team as a stack of layers under `team`. A layout places the sleigh
 * and reindeer for a given unit size, starts the gallop and then lays the harness over the team's
 * bounds. The harness is not attached to the moving reindeer: its paths are worked out from the
 * same stride, stagger and swing as the gallop, and played as a loop of equal length. A change to
 * the gallop must therefore be made in the harness sums too, or the lines come away from the
 * animals.
 */
#include "sky/ReindeerTeam.h"

#include <QColor>
#include <cmath>
#include <limits>

#include "platform/layers/Animation.h"
#include "platform/layers/Layer.h"
#include "platform/layers/ShapeLayer.h"
#include "runtime/Art.h"
#include "runtime/PictureLayer.h"

namespace bk {
namespace {

constexpr double kStagger = ReindeerTeam::kCycle * 0.3;  // each reindeer's stride starts this much later
// Harness points of a reindeer picture, 400 units wide, from its centre, y up.
constexpr QPointF kRear(-24, -55), kCollar(68, -43), kBridle(62, -31);
// Of the sleigh picture, 592 units wide, from its bottom left.
constexpr QPointF kHook(552, 193), kHands(470, 279);

// A hanging line: a quadratic curve whose control point sags below the middle.
void sagging(QPainterPath& path, QPointF from, QPointF to, double sag) {
  const QPointF mid = (from + to) / 2;
  const double length = std::hypot(to.x() - from.x(), to.y() - from.y());
  path.moveTo(from);
  path.quadTo(mid - QPointF(0, sag * length), to);
}

std::shared_ptr<ShapeLayer> line(QColor colour) {
  auto l = ShapeLayer::make();
  l->setFillColor(Qt::transparent);
  l->setStrokeColor(colour);
  l->setLineCap(LineCap::Round);
  return l;
}

}  // namespace

// The order of adding is the order of stacking: the banner at the bottom, then the harness, the
// reindeer and the sleigh on top.
ReindeerTeam::ReindeerTeam(std::shared_ptr<Layer> banner)
    : team(Layer::make()),
      sleigh(pictureLayer("flyby_sleigh")),
      traces(line(QColor::fromRgbF(0.36f, 0.21f, 0.11f))),
      traceShine(line(QColor::fromRgbF(0.90f, 0.72f, 0.36f, 0.9f))),
      reins(line(QColor::fromRgbF(0.66f, 0.16f, 0.14f))) {
  for (const char* name : {"flyby_deer_a", "flyby_deer_a", "flyby_lead_a"}) deer.push_back(pictureLayer(name));
  team->addSublayer(std::move(banner));
  team->addSublayer(traces);
  team->addSublayer(traceShine);
  team->addSublayer(reins);
  // Added from the lead backwards, so a reindeer nearer the sleigh covers the one ahead of it.
  for (int i = 2; i >= 0; --i) team->addSublayer(deer[i]);
  team->addSublayer(sleigh);
}

// Each reindeer stands 85 units ahead of the one behind it and 18 units higher.
ReindeerTeam::Middles ReindeerTeam::middles(double unit) {
  return {QPointF(205, 78) * unit, QPointF(290, 96) * unit, QPointF(375, 114) * unit};
}

// The floors keep the lines visible on a small team: at unit 0.5 the trace would be 1.2 wide and
// is held at 1.4.
double ReindeerTeam::traceWidth(double unit) { return std::max(1.4, 2.4 * unit); }
double ReindeerTeam::shineWidth(double unit) { return std::max(0.5, 0.7 * unit); }
double ReindeerTeam::reinWidth(double unit) { return std::max(1.0, 1.1 * unit); }

// Can be called again for a new size: old animations come off first, so `still` leaves the
// reindeer at rest. The team's bounds are set before the harness is laid out, which copies them.
void ReindeerTeam::layout(double unit, bool still) {
  team->setBounds(QRectF(0, 0, 470 * unit, 190 * unit));
  sleigh->setFrame(QRectF(0, 12 * unit, 130 * unit, 130 * unit * 511 / 592));
  const Middles at = middles(unit);
  for (int i = 0; i < 3; ++i) {
    deer[i]->removeAllAnimations();
    deer[i]->setBounds(QRectF(0, 0, 97 * unit, 97 * unit * 390 / 400));
    deer[i]->setPosition(at[i]);
    if (!still) gallop(*deer[i], i == 2, i, unit);
  }
  layoutHarness(at, unit, still);
}

void ReindeerTeam::gallop(Layer& d, bool lead, int order, double unit) {
  const double offset = order * kStagger;
  const auto endless = std::numeric_limits<double>::infinity();
  const auto a = Art::picture(lead ? "flyby_lead_a" : "flyby_deer_a");
  const auto b = Art::picture(lead ? "flyby_lead_b" : "flyby_deer_b");
  // Without both leg pictures the legs stay as they are, but the reindeer still bounds and rocks.
  if (a && b) {
    auto legs = KeyframeAnimation::make("contents", {*a, *b}, {0, 0.5}, kCycle, std::nullopt);
    // The pictures switch without blending, each showing for half a stride, 0.23 seconds.
    legs->calculationMode = CalculationMode::Discrete;
    legs->timeOffset = offset;
    legs->repeatCount = endless;
    d.addAnimation(legs, "legs");
  }
  auto swing = [&](const char* keyPath, double from, double to, const char* key) {
    auto s = BasicAnimation::make(keyPath);
    s->fromValue = from;
    s->toValue = to;
    // Half a stride out and, reversed, half a stride back, so the swing keeps time with the legs.
    s->duration = kCycle / 2;
    s->autoreverses = true;
    s->timingFunction = MediaTimingFunction::easeInEaseOut();
    s->timeOffset = offset;
    s->repeatCount = endless;
    d.addAnimation(s, key);
  };
  // harnessPaths repeats these ranges as a start and a span: -3 plus 7 for the bound, -0.05 plus
  // 0.11 for the rock. Change them together.
  swing("transform.translation.y", -3 * unit, 4 * unit, "bound");
  swing("transform.rotation.z", -0.05, 0.06, "rock");
}

std::pair<QPainterPath, QPainterPath> ReindeerTeam::harnessPaths(const Middles& m, double unit, double t) {
  // Points per picture unit, for the reindeer drawn 97 units wide and the sleigh drawn 130 units
  // wide.
  const double f = 97 * unit / 400, h = 130 * unit / 592;
  auto onDeer = [&](int i, QPointF o) {
    const double p = std::fmod(t + kStagger * i, kCycle);
    // Folds the stride into out and back, as the reversing animations do. The second reindeer at t
    // = 0 has p = 0.138, so s is about 0.65 and it stands about 1.6 units above its rest height.
    const double q = p < kCycle / 2 ? p : kCycle - p;
    const double s = 0.5 - 0.5 * std::cos(M_PI * q / (kCycle / 2));
    const double dy = -3 * unit + 7 * unit * s, a = -0.05 + 0.11 * s;
    // Turns the harness point about the reindeer's middle, then adds the bound.
    return m[i] + QPointF(f * (o.x() * std::cos(a) - o.y() * std::sin(a)),
                          f * (o.x() * std::sin(a) + o.y() * std::cos(a)) + dy);
  };
  // The sleigh has no swing of its own here, so its points are fixed; the 12 units match its frame
  // in layout.
  auto onSleigh = [&](QPointF o) { return QPointF(h * o.x(), 12 * unit + h * o.y()); };
  QPainterPath traces, reins;
  sagging(traces, onSleigh(kHook), onDeer(0, kRear), 0.07);
  for (int i = 1; i < 3; ++i) sagging(traces, onDeer(i - 1, kCollar), onDeer(i, kRear), 0.09);
  sagging(reins, onSleigh(kHands), onDeer(0, kBridle), 0.12);
  return {traces, reins};
}

void ReindeerTeam::layoutHarness(const Middles& m, double unit, bool still) {
  for (const auto& l : {traces, traceShine, reins}) {
    l->removeAllAnimations();
    l->setFrame(team->bounds());
  }
  traces->setLineWidth(traceWidth(unit));
  traceShine->setLineWidth(shineWidth(unit));
  reins->setLineWidth(reinWidth(unit));
  const auto [tracePath, reinPath] = harnessPaths(m, unit, 0);
  traces->setPath(tracePath);
  traceShine->setPath(tracePath);
  reins->setPath(reinPath);
  if (still) return;
  std::vector<LayerValue> traceFrames, reinFrames;
  // Takes 25 samples with both ends included. The last, at a full stride, equals the first, so the
  // loop closes without a jump.
  for (int k = 0; k <= 24; ++k) {
    const auto [tp, rp] = harnessPaths(m, unit, k * kCycle / 24);
    traceFrames.emplace_back(tp);
    reinFrames.emplace_back(rp);
  }
  auto follow = [](std::vector<LayerValue> frames) {
    auto a = KeyframeAnimation::make("path", std::move(frames), {}, kCycle, std::nullopt);
    a->repeatCount = std::numeric_limits<double>::infinity();
    return a;
  };
  traces->addAnimation(follow(traceFrames), "follow");
  traceShine->addAnimation(follow(traceFrames), "follow");
  reins->addAnimation(follow(reinFrames), "follow");
}

// Leaves the layers and paths in place; layout starts the motion again.
void ReindeerTeam::stop() {
  for (const auto& d : deer) d->removeAllAnimations();
  for (const auto& l : {traces, traceShine, reins}) l->removeAllAnimations();
}

}  // namespace bk
