// Snow settling on the Dock string while snow lies on the Dock: a clump on each bulb's
// clip and one on the wire between neighbours, growing over the fill time, brushed off
// by a quick pointer and growing back.
#include <algorithm>
#include <cmath>

#include "dock/LightsController.h"
#include "platform/Random.h"
#include "platform/layers/Layer.h"
#include "platform/layers/Transaction.h"
#include "runtime/Shadows.h"
#include "store/AdventStore.h"

namespace bk {
namespace {

// Seconds to a full cover, and the clumps' size factor.
struct Cover {
  double fill, size;
};
Cover coverOf(SnowDepth depth) {
  switch (depth) {
    case SnowDepth::dusting: return {150, 0.85};
    case SnowDepth::medium: return {150, 1.1};
    case SnowDepth::deep: return {60, 1.25};
  }
  return {150, 1.1};
}

}  // namespace

// Works out the growth from the clock on each tick but rebuilds the path only when a rounded key
// changes. With snow off, growth is 0 and the path comes out empty, which wipes the old clumps.
void LightsController::drawDockSnow(double now) {
  const std::size_t n = dockBulbs_.size();
  if (store_.dockDecorationOn(AdventStore::DockDecoration::snow) && n > 0) {
    if (!snowSince_) snowSince_ = now;
  } else {
    snowSince_.reset();
    clumpSince_.clear();
  }
  const SnowDepth depth = store_.snowDepth();
  const Cover cover = coverOf(depth);
  const double p = snowSince_ ? std::min((now - *snowSince_) / cover.fill, 1.0) : 0.0;
  // Two slots a bulb: even ones for its clip, odd ones for the gap after it, the last odd one
  // staying unused. Zero means not brushed, and a new bulb count forgets earlier strokes.
  if (clumpSince_.size() != 2 * n) clumpSince_.assign(2 * n, 0.0);
  const double latest = clumpSince_.empty() ? 0 : *std::max_element(clumpSince_.begin(), clumpSince_.end());
  // Following the latest stroke is enough, as clumps brushed earlier are further along.
  const double r = latest > 0 ? std::min((now - latest) / cover.fill, 1.0) * 300 : 300;
  // Growth counts in 300 steps, so a 150 s fill repaints about every half second.
  std::string key = std::to_string(static_cast<long long>(300 * p)) + "|" + std::to_string(static_cast<long long>(r)) +
                    "|" + dockShapeKey_ + "|" + std::to_string(n) + "|" + std::string(rawValue(depth));
  if (key == snowKey_) return;
  snowKey_ = std::move(key);

  // Seeds are kept between repaints, so clumps hold their size and place while growing.
  if (snowSeeds_.size() != 2 * n) {
    snowSeeds_.clear();
    for (std::size_t i = 0; i < 2 * n; ++i) snowSeeds_.push_back(uniform());
  }
  QPainterPath path;
  std::vector<QPointF> spots;
  int drawn = 0;
  const auto clump = [&](std::size_t c, QPointF spot, double baseWidth) {
    // Recorded even if the clump is too small to draw, so that a spot's index matches its slot in
    // clumpSince_.
    spots.push_back(spot);
    const double seed = snowSeeds_[c];
    double q = p;
    if (clumpSince_[c] > 0) {
      const double since = (now - clumpSince_[c]) / cover.fill;
      // A brushed clump regrows on its own clock but never gets ahead of the general cover.
      if (since < 1) q = std::min(since, p);
    }
    // Seeds stagger the clumps. With seed 0.4 one appears once q passes 0.225, about 34 s into a
    // 150 s fill, and is full at 0.7, or 105 s.
    const double g = std::min(2 * q - seed, 1.0);
    if (g <= 0.05) return;
    ++drawn;
    const double w = baseWidth * cover.size * (0.7 + 0.5 * seed) * (0.45 + 0.55 * g);
    const double k = 0.42 * w, h = (0.6 + 0.4 * g) * k;
    const double b = spot.y() - 1.5, x = spot.x();
    path.moveTo(x - w / 2, b);
    path.cubicTo(QPointF(x - k, b + 1.35 * h), QPointF(x + k, b + 1.35 * h), QPointF(x + w / 2, b));
    path.quadTo(QPointF(x, b - 0.3 * h), QPointF(x - w / 2, b));
    path.closeSubpath();
  };
  for (std::size_t i = 0; i < n; ++i) {
    const Bulb& bulb = *dockBulbs_[i];
    clump(2 * i, bulb.anchor, 13 * bulb.size * 0.72);
    if (i + 1 < n) {
      const QPointF next = dockBulbs_[i + 1]->anchor;
      // The seed shifts the clump along the straight line between the anchors; 0.5 puts it
      // halfway.
      clump(2 * i + 1, bulb.anchor + (next - bulb.anchor) * (0.35 + 0.3 * snowSeeds_[2 * i + 1]), 13 * bulb.size * 0.5);
    }
  }
  clumpSpots_ = std::move(spots);
  clumpsDrawn_ = drawn;
  Transaction::withoutActions([&] {
    dockSnow_->setFrame(dockRoot_->bounds());
    dockSnow_->setPath(path);
    dockSnow_->setShadowPath(path.isEmpty() ? std::nullopt : std::optional<QPainterPath>(path));
  });
}

void LightsController::brushDockSnow(QPointF p, QPointF v, double now) {
  // Needs lying snow, known spots and a pointer faster than 30 points a second, so resting on the
  // string brushes nothing.
  if (!snowSince_ || std::abs(v.x()) + std::abs(v.y()) <= 30 || clumpSpots_.empty()) return;
  bool brushed = false;
  for (std::size_t c = 0; c < clumpSpots_.size() && c < clumpSince_.size(); ++c) {
    if (std::hypot(clumpSpots_[c].x() - p.x(), clumpSpots_[c].y() - p.y()) < 14) {
      clumpSince_[c] = now;
      brushed = true;
    }
  }
  // Makes the draw that follows in step() repaint even if its rounded key would read the same.
  if (brushed) snowKey_.clear();
}

}  // namespace bk
