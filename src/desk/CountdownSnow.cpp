// Snow on the calendar: a heap on the ledge of the stand and one on the binding, growing
// while the snow is up, shaken off by clicks and quick drags, cleared on request.
#include <algorithm>
#include <cmath>

#include "desk/CountdownController.h"
#include "platform/Random.h"
#include "platform/layers/GradientLayer.h"
#include "platform/layers/Layer.h"
#include "platform/layers/ShapeLayer.h"
#include "platform/layers/Transaction.h"
#include "runtime/Art.h"
#include "runtime/ShortLived.h"
#include "store/AdventStore.h"
#include "store/Day.h"

namespace bk {
namespace {

// A fixed ripple between 0 and 1: the three amplitudes add up to 0.5 around a middle of 0.5. It
// holds no randomness, so a heap keeps its shape while it grows.
double wave(double a) {
  return 0.5 + 0.28 * std::sin(a) + 0.14 * std::sin(2.3 * a + 1.1) + 0.08 * std::sin(5.1 * a + 0.4);
}

// A path through the points, smoothed by quadratic curves through their midpoints.
QPainterPath smooth(const std::vector<QPointF>& points) {
  // Needs at least one point, since front() and back() are read unchecked. The inner points only
  // pull the curve towards them; it passes through the midpoints between neighbours.
  QPainterPath path;
  path.moveTo(points.front());
  for (size_t i = 1; i < points.size(); ++i) path.quadTo(points[i - 1], (points[i - 1] + points[i]) / 2);
  path.lineTo(points.back());
  path.closeSubpath();
  return path;
}
}  // namespace

// Builds both heaps, hidden and at level 0, and hangs them in the stand and the binding, so those
// two layers must exist first. The order matters: settleSnow and the last lines here reach the
// beds by index, 0 for the ledge and 1 for the binding.
void CountdownController::makeSnowBeds() {
  struct Shape {
    std::vector<QPointF> corners;
    double height, seed;
  };
  const Shape shapes[] = {{{{96, 278}, {100, 270}, {300, 270}, {304, 278}}, 7, 1.3},
                          {{{108, 104}, {111, 99}, {289, 99}, {292, 104}}, 10, 4.1}};
  for (const Shape& shape : shapes) {
    SnowBed bed;
    bed.corners = shape.corners;
    bed.height = shape.height;
    bed.seed = shape.seed;
    bed.layer = Layer::make();
    bed.layer->setHidden(true);
    bed.shade = ShapeLayer::make();
    bed.shade->setFillColor(QColor::fromRgbF(0.45, 0.52, 0.62, 0.35));
    bed.gradient = GradientLayer::make();
    bed.gradient->setColors({Qt::white, QColor::fromRgbF(0.95, 0.97, 1), QColor::fromRgbF(0.84, 0.89, 0.95)});
    bed.gradient->setLocations({0, 0.55, 1});
    // Layer coordinates run upwards, so the gradient starts white at the top of the heap and turns
    // bluish at its foot.
    bed.gradient->setStartPoint({0.5, 1});
    bed.gradient->setEndPoint({0.5, 0});
    bed.mask = ShapeLayer::make();
    bed.gradient->setMask(bed.mask);
    bed.dust = Layer::make();
    if (const Art::Image dust = Art::picture(QStringLiteral("snow_dust"))) bed.dust->setContents(*dust);
    bed.dust->setContentsGravity(ContentsGravity::Resize);
    bed.dustMask = ShapeLayer::make();
    bed.dust->setMask(bed.dustMask);
    // Added from back to front: the shadow band, the white body, then the dust over both.
    bed.layer->addSublayer(bed.shade);
    bed.layer->addSublayer(bed.gradient);
    bed.layer->addSublayer(bed.dust);
    snowBeds_.push_back(std::move(bed));
  }
  stand_->addSublayer(snowBeds_[0].layer);
  binding_->addSublayer(snowBeds_[1].layer);
}

// Grows both heaps by the time passed, or empties them at once when the snow is off or not wanted
// here. Steady snow adds 1/1800 of a level a second to the binding; heavy snow takes about 969
// seconds for a level. The ledge gathers 1.15 times as fast.
void CountdownController::settleSnow(double seconds) {
  if (store_.isShowing(Day::snow) && store_.snowOnCountdown()) {
    const double amount = store_.snowAmount() == SnowAmount::light   ? 6
                          : store_.snowAmount() == SnowAmount::heavy ? 26
                                                                     : 14;
    const double cap = store_.snowDepth() == SnowDepth::dusting ? 0.5
                       : store_.snowDepth() == SnowDepth::deep  ? 2.4
                                                                : 1.25;
    const double rate = amount / 14 / 1800;  // steady snow: one level in 30 minutes
    // The cap also works downwards: after a change to a shallower depth, a heap above the new cap
    // drops to it on the next call.
    snowBeds_[0].level = std::min(snowBeds_[0].level + 1.15 * rate * seconds, cap);
    snowBeds_[1].level = std::min(snowBeds_[1].level + rate * seconds, cap);
    drawSnow();
    return;
  }
  if (std::none_of(snowBeds_.begin(), snowBeds_.end(), [](const SnowBed& b) { return b.level > 0; })) return;
  for (SnowBed& bed : snowBeds_) bed.level = 0;
  drawSnow();
}

void CountdownController::drawSnow() {
  Transaction::withoutActions([&] {
    for (SnowBed& bed : snowBeds_) {
      // Rebuilding the paths is skipped for changes too small to see; in steady snow the binding
      // passes 0.004 about every 7 seconds. drawnLevel starts at -1, so the first call draws. A
      // change of scale or lean alone does not get past this test.
      if (std::abs(bed.level - bed.drawnLevel) <= 0.004) continue;
      bed.drawnLevel = bed.level;
      const auto [outline, shadePath] = snowShape(bed);
      const QRectF box = outline.boundingRect().adjusted(-1, -1, 1, 1);
      bed.gradient->setFrame(box);
      bed.mask->setFrame(QRectF(0, 0, box.width(), box.height()));
      // The mask sits inside the gradient layer, whose frame is the box, so its path is shifted by
      // the box's origin. The dust mask and the shadow take their paths unshifted.
      bed.mask->setPath(outline.translated(-box.x(), -box.y()));
      bed.dustMask->setPath(outline);
      bed.shade->setPath(shadePath);
      // Young snow is only a dusting; the white body fades in from 0.12 to 0.42.
      bed.dust->setOpacity(std::min(bed.level / 0.08, 1.0));
      const double body = std::clamp((bed.level - 0.12) / 0.3, 0.0, 1.0);
      bed.gradient->setOpacity(body);
      bed.shade->setOpacity(body);
      bed.layer->setHidden(bed.level <= 0.001);
    }
  });
}

// Returns the heap's outline and its shadow band, in y-up points at the current scale. The upper
// edge runs left to right and the fringe right to left, so one after the other they form a closed
// ring. The fringe's reach r stops growing at 4 units, from level 1.33 on, while the heap goes on
// rising.
std::pair<QPainterPath, QPainterPath> CountdownController::snowShape(const SnowBed& bed) const {
  const auto& c = bed.corners;
  const double level = bed.level, heap = bed.height * level, r = std::min(3 * level, 4.0), s = bed.seed;
  const QPointF m01 = (c[0] + c[1]) / 2, m23 = (c[2] + c[3]) / 2;
  std::vector<QPointF> upper{
      {c[0].x() - 1, c[0].y() + r / 2}, {m01.x() - 0.5, m01.y() - heap / 4}, {c[1].x() + 2, c[1].y() - 0.4 * heap}};
  for (int i = 1; i <= 15; ++i) {
    const double t = i / 16.0, a = 9 * t + s;
    // The sine term lowers the crest towards the ends, to about two thirds at the outermost
    // points, and the wave varies it. In the middle of the binding at level 1, with a height of
    // 10, the crest lies between 6 and 11.5 units.
    const double crest = (0.45 + 0.55 * std::pow(std::sin(M_PI * t), 0.55)) * (0.6 + 0.55 * wave(a)) * heap;
    upper.emplace_back(c[1].x() + (c[2].x() - c[1].x()) * t, c[1].y() + (c[2].y() - c[1].y()) * t - crest);
  }
  upper.emplace_back(c[2].x() - 2, c[2].y() - 0.4 * heap);
  upper.emplace_back(m23.x() + 0.5, m23.y() - heap / 4);
  upper.emplace_back(c[3].x() + 1, c[3].y() + r / 2);
  std::vector<QPointF> fringe;
  for (int i = 16; i >= 0; --i) {
    // The extra 3.7 shifts the wave so that the fringe does not repeat the bumps of the crest
    // above it.
    const double t = i / 16.0, a = 9 * t + s + 3.7;
    fringe.emplace_back(c[0].x() + (c[3].x() - c[0].x()) * t,
                        c[0].y() + (c[3].y() - c[0].y()) * t + (0.3 + 0.9 * wave(a)) * r);
  }
  const double k = scale();
  const QPointF centre(bed.leanCentre.x() * k, (kDesign - bed.leanCentre.y()) * k);
  // Turns a y-down canvas point into y-up points, then rotates it about leanCentre; a positive
  // lean turns counterclockwise. At scale 0.5 with no lean, (100, 270) becomes (50, 65).
  auto place = [&](QPointF p) {
    const QPointF q(p.x() * k, (kDesign - p.y()) * k);
    if (bed.lean == 0) return q;
    const double cs = std::cos(bed.lean), sn = std::sin(bed.lean);
    const QPointF d = q - centre;
    return centre + QPointF(d.x() * cs - d.y() * sn, d.x() * sn + d.y() * cs);
  };
  std::vector<QPointF> outline;
  for (const QPointF& p : upper) outline.push_back(place(p));
  for (const QPointF& p : fringe) outline.push_back(place(p));
  // The shadow: a band along the fringe, a little under it and a little over it.
  QPainterPath shade;
  for (size_t i = 0; i < fringe.size(); ++i) {
    const QPointF p = place(fringe[i] + QPointF(0, 1.6));
    i == 0 ? shade.moveTo(p) : shade.lineTo(p);
  }
  for (auto it = fringe.rbegin(); it != fringe.rend(); ++it) shade.lineTo(place(*it - QPointF(0, 2)));
  shade.closeSubpath();
  return {smooth(outline), shade};
}

// Keeps the given share of the heap, from 0 to 1, and lets the rest fall as flakes. The bed must
// be one of snowBeds_, because drawSnow redraws those.
void CountdownController::shakeOff(SnowBed& bed, double keep) {
  const double lost = (1 - keep) * bed.level;
  bed.level *= keep;
  drawSnow();
  if (lost <= 0.03) return;
  // Losing 0.25 of a level gives 5 + 3 = 8 flakes; from a loss of 0.5 the limit of 14 holds.
  // Losses up to 0.03 return above without flakes.
  const int flakes = std::min(int(22 * lost) + 3, 14);
  // The floor of 0.8 keeps flakes visible on a small calendar; it takes over below a scale of 0.4.
  const double k = scale(), z = std::max(0.8, 2 * k);
  const auto& c = bed.corners;
  for (int i = 0; i < flakes; ++i) {
    const QPointF at((c[0].x() + uniform(0.1, 0.9) * (c[3].x() - c[0].x())) * k, (kDesign - (c[0].y() + 2)) * k);
    const double radius = uniform(1.2, 2.6) * z;
    auto flake = Layer::make();
    Transaction::withoutActions([&] {
      flake->setBounds(QRectF(0, 0, 2 * radius, 2 * radius));
      flake->setCornerRadius(radius);
      flake->setBackgroundColor(QColor::fromRgbF(1, 1, 1, 0.95));
      flake->setPosition(at);
      flakes_->addSublayer(flake);
    });
    const QPointF end(at.x() + uniform(-14, 14) * 2 * k, at.y() - uniform(50, 110) * 2 * k);
    driftAway(flake, at, end, 1, uniform(0.6, 1.0), true, "fall");
  }
}

// Empties the heaps but does not stop the snow: while it is up, the next settleSnow starts them
// growing again.
void CountdownController::clearSnow() {
  for (SnowBed& bed : snowBeds_) bed.level = 0;
  drawSnow();
}

}  // namespace bk
