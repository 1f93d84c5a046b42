// How the Dock garland lies: along a bottom Dock's top edge, rising and stretching with
// the magnification; down the inner edge of a side Dock; and the snow dusting on it.
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "dock/DockGarlandController.h"
#include "platform/layers/Layer.h"
#include "platform/layers/ShapeLayer.h"
#include "platform/layers/Transaction.h"
#include "runtime/Art.h"
#include "runtime/DecorationPanel.h"
#include "runtime/DockGeometry.h"
#include "runtime/Shadows.h"
#include "store/AdventStore.h"

namespace bk {
namespace {

// Must stay equal to kSlice in the controller: layout() spaces the bottom slices by that value and
// reshape() sizes them by this one.
constexpr double kDrapeSlice = 6;
constexpr std::size_t kDustRun = 16;  // slices a dusting shape covers, about 100 points
// Height over width for bows and tails, and the share of a bow's height, from its lower edge, at
// which the knot sits.
constexpr double kBowAspect = 250.0 / 320, kTailAspect = 480.0 / 192, kKnot = 0.584;

long long drapeRoundHalfUp(double v) { return static_cast<long long>(std::floor(v + 0.5)); }

// Share of the clumps shown once full, seconds to full, and clump size factor.
struct Depth {
  double share, fill, size;
};
Depth depthOf(SnowDepth d) {
  switch (d) {
    case SnowDepth::dusting: return {0.33, 150, 1.0};
    case SnowDepth::medium: return {0.65, 150, 1.15};
    case SnowDepth::deep: return {1.0, 60, 1.45};
  }
  return {0.65, 150, 1.15};
}

// Every change in a shaping lands at once.
struct Still {
  Still() {
    Transaction::begin();
    Transaction::setDisableActions(true);
  }
  ~Still() { Transaction::commit(); }
};

}  // namespace

// Lays the built layers along a bottom Dock. surface(x) is the height of the Dock's edge at screen
// x and span its present ends; rest positions are mapped onto that span and the results made
// relative to the panel. Returns without touching a layer for a side Dock, for no slices, or when
// the shape key is unchanged.
void DockGarlandController::reshape() {
  if (!plate_ || slices_.empty()) return;
  const QRectF plate = *plate_;
  const QRectF pf = panel_->frame();
  const double px = pf.x(), py = pf.y();
  const double t = this->t();
  std::function<double(double)> surface;
  DockGeometry::Range span{plate.left(), plate.right()};
  if (dockFlat_) {
    const double flat = plate.y() + 0.25 * t;
    surface = [flat](double) { return flat; };
  } else {
    surface = DockGeometry::surface(plate);
    span = DockGeometry::reach(plate);
  }
  const double lower = span.first, upper = span.second;
  // With a plate 1000 wide from x = 200 and a span from 150 to 1250, k is 1.1 and a rest position
  // of 300 maps to 100 * 1.1 + 150 = 260. The floor of 1 avoids dividing by zero.
  const double k = (upper - lower) / std::max(1.0, plate.width());
  const auto map = [&](double x) { return (x - plate.x()) * k + lower; };

  // Values are rounded to whole points and heights sampled at every eighth slice, 48 points apart
  // at rest, so finer movements do not cause a new pass.
  std::string key = std::to_string(std::lround(lower)) + "|" + std::to_string(std::lround(upper));
  for (std::size_t i = 0; i < slices_.size(); i += 8)
    key += "," + std::to_string(std::lround(surface(map(sliceRest_[i]))));
  if (key == shapeKey_) return;
  shapeKey_ = std::move(key);

  {
    Still still;
    const double w = kDrapeSlice * k;
    for (std::size_t i = 0; i < slices_.size(); ++i) {
      const double x = map(sliceRest_[i]);
      // The height is taken at the slice's middle. The greenery hangs 0.32 t below the edge, and
      // the extra 0.6 points overlap the next slice to close the seam.
      slices_[i]->setFrame(QRectF(x - px, surface(x + w / 2) - py - 0.32 * t, w + 0.6, t));
    }
    for (std::size_t j = 0; j < bulbs_.size(); ++j) {
      const double x = map(bulbRest_[j]);
      const double d = j % 2 == 0 ? 0.32 * t : 0.08 * t;
      bulbs_[j]->setPosition(QPointF(x - px, surface(x) - py - 0.02 * t + d));
    }
    const double bw = 2.3 * t, bh = bw * kBowAspect;
    for (std::size_t i = 0; i < bows_.size(); ++i) {
      const double x = map(bowRest_[i]);
      // The knot lands at 0.5 t - 0.32 t = 0.18 t above the edge, the rope's middle.
      bows_[i]->setFrame(QRectF(x - px - bw / 2, surface(x) - py - 0.32 * t + 0.5 * t - kKnot * bh, bw, bh));
    }
    leftCap_->setTransform(Transform3D::identity());
    leftCap_->setFrame(QRectF(lower - px - 0.4 * t, surface(lower) - py - 0.32 * t, t, t));
    rightCap_->setTransform(Transform3D::identity());
    rightCap_->setFrame(QRectF(upper - px - 0.6 * t, surface(upper) - py - 0.32 * t, t, t));
    // Both ends share one picture, so the right one is mirrored, but only after its frame is set
    // under an identity transform; the last pass's flip then has no part in placing it.
    rightCap_->setTransform(Transform3D::scale(-1, 1, 1));
    // The tails show 0.7 of their picture's height, so the frame shrinks by the same share: at t =
    // 26 it is 27.3 by about 47.8.
    const double tw = 1.05 * t, th = tw * kTailAspect * 0.7;
    for (const auto& tail : {leftTail_, rightTail_}) {
      tail->setTransform(Transform3D::identity());
      tail->setContentsRect(QRectF(0, 0.3, 1, 0.7));
    }
    leftTail_->setFrame(QRectF(lower - px - 0.3 * tw, surface(lower) - py + 0.43 * t - th, tw, th));
    rightTail_->setFrame(QRectF(upper - px - 0.7 * tw, surface(upper) - py + 0.43 * t - th, tw, th));
    rightTail_->setTransform(Transform3D::scale(-1, 1, 1));
  }
  // Clumps are placed from the slices' frames, so they are drawn again after the slices move; the
  // count can still be -1 after layout().
  drawDusting(std::max(clumpsShown_, 0));
}

// Builds the garland for a side Dock once layout() has emptied the lists. Positions go to
// sideRest_ in panel points, as slices, lights and bows in that order, for reshapeSide() to move.
// Clearing plate_ makes reshape() do nothing, and without clumps only the specks show snow.
void DockGarlandController::layoutSide(const QRectF& bar, bool left) {
  plate_.reset();
  clumps_.clear();
  sideDock_ = SideDock{bar, left};
  shapeKey_.clear();
  const double t = this->t();
  const double margin = 2.6 * t + 20 + DockGeometry::widestReach();
  const QRectF frame = bar.adjusted(-margin, -margin, margin, margin);
  if (panel_->frame() != frame) panel_->setFrame(frame);
  for (auto& list : sideRest_) list.clear();

  {
    Still still;
    const QRectF bounds(QPointF(0, 0), frame.size());
    root_->setFrame(bounds);
    for (const auto& layer : {tails_, rope_, caps_, dusting_, dustShades_, dustWhites_, glow_, trims_})
      layer->setFrame(bounds);
    // The dusting shapes are kept for reuse, so the clumps of an earlier bottom Dock have to be
    // emptied out here.
    for (const auto& run : dustFills_) run->setPath(QPainterPath());
    for (const auto& run : dustShadeRuns_) run->setShadowPath(std::nullopt);
    for (const auto& layer : {leftCap_, rightCap_, leftTail_, rightTail_}) layer->setHidden(true);

    const double dir = left ? 1 : -1;
    // A quarter turn makes each slice's upper side face away from the Dock. Its picture then runs
    // downwards on the left and upwards on the right, which is why the slices start at the top on
    // the left and at the bottom on the right.
    const double rotation = left ? -M_PI / 2 : M_PI / 2;
    const double x0 = (left ? bar.right() : bar.left()) - frame.x();
    const double cx = x0 + 0.18 * t * dir;
    const double top = bar.y() + bar.height() - frame.y();
    const double bottom = bar.y() - frame.y();
    const double length = bar.height();

    const auto greeneryArt = Art::picture(greenery());
    const int n = static_cast<int>(std::max<long long>(1, drapeRoundHalfUp(3 * t / kDrapeSlice)));
    for (double m = 0; m < length; m += kDrapeSlice) {
      const int i = static_cast<int>(slices_.size());
      auto slice = Layer::make();
      if (greeneryArt) slice->setContents(*greeneryArt);
      slice->setContentsGravity(ContentsGravity::Resize);
      slice->setContentsRect(QRectF(double(i % n) / n, 0, 1.0 / n, 1));
      slice->setBounds(QRectF(0, 0, kDrapeSlice + 0.6, t));
      const QPointF at(cx, left ? top - (m + 3) : bottom + m + 3);
      slice->setPosition(at);
      slice->setTransform(Transform3D::rotation(rotation, 0, 0, 1));
      addSpecks(*slice);
      rope_->addSublayer(slice);
      slices_.push_back(std::move(slice));
      sliceRest_.push_back(at.x());
      sideRest_[0].push_back(at);
    }

    if (store_.dockGarlandLights() && length - 10 > 14) {
      const double side = std::max(0.4 * t, 8.0);
      for (double s = 14; s < length - 10; s += 30) {
        const int j = static_cast<int>(bulbs_.size());
        auto light = makeLight(j, side);
        const double d = j % 2 == 0 ? 0.32 * t : 0.08 * t;
        const QPointF at(x0 + (d - 0.02 * t) * dir, left ? top - s : bottom + s);
        light->setPosition(at);
        glow_->addSublayer(light);
        bulbs_.push_back(std::move(light));
        bulbRest_.push_back(at.x());
        sideRest_[1].push_back(at);
      }
    }

    std::vector<double> offsets;
    switch (store_.dockGarlandBows()) {
      case DockGarlandBows::off: break;
      case DockGarlandBows::ends: offsets = {0, length}; break;
      case DockGarlandBows::along: {
        // A length of 600 gives 3 spans and so 4 bows, 200 apart.
        const long long count = std::max<long long>(1, drapeRoundHalfUp(length / 230));
        for (long long j = 0; j <= count; ++j) offsets.push_back(length * double(j) / double(count));
        break;
      }
    }
    const double bw = 2.3 * t, bh = bw * kBowAspect;
    for (double offset : offsets) {
      auto bow = makeBow();
      const double p = left ? top - offset : bottom + offset;
      bow->setFrame(QRectF(cx - bw / 2, p - kKnot * bh, bw, bh));
      trims_->addSublayer(bow);
      sideRest_[2].push_back(bow->position());
      bowRest_.push_back(bow->position().x());
      bows_.push_back(std::move(bow));
    }
  }
  panel_->orderFront();
}

void DockGarlandController::reshapeSide() {
  if (!sideDock_ || slices_.empty() || sideRest_[0].size() != slices_.size()) return;
  const auto shape = DockGeometry::sideShape(sideDock_->bar, sideDock_->left);
  // The prefix keeps this key apart from those of reshape(), which shares shapeKey_.
  std::string key = "side|" + std::to_string(shape.key);
  if (key == shapeKey_) return;
  shapeKey_ = std::move(key);
  const double pMinY = panel_->frame().y();
  const double dir = sideDock_->left ? 1 : -1;
  // growth and shift take screen heights, so the panel's origin is added first and taken off the
  // result.
  const auto place = [&](const QPointF& rest) {
    const double y = pMinY + rest.y();
    return QPointF(rest.x() + shape.growth(y) * dir, shape.shift(y) - pMinY);
  };
  Still still;
  const double t = this->t();
  for (std::size_t i = 0; i < slices_.size(); ++i) {
    const QPointF rest = sideRest_[0][i];
    const double y = pMinY + rest.y();
    slices_[i]->setPosition(place(rest));
    // How far points 3 either side of the centre have spread: if 6 becomes 9, the stretch is 1.5
    // and the slice 9.6 long. It never falls below its resting length.
    const double stretch = std::max((shape.shift(y + 3) - shape.shift(y - 3)) / 6, 1.0);
    slices_[i]->setBounds(QRectF(0, 0, stretch * kDrapeSlice + 0.6, t));
  }
  for (std::size_t j = 0; j < bulbs_.size() && j < sideRest_[1].size(); ++j)
    bulbs_[j]->setPosition(place(sideRest_[1][j]));
  for (std::size_t j = 0; j < bows_.size() && j < sideRest_[2].size(); ++j)
    bows_[j]->setPosition(place(sideRest_[2][j]));
}

// Turns the time since the snow began into a clump count and a speck opacity, and draws only on a
// change. With no start time both fall to zero.
void DockGarlandController::stepDusting(double now) {
  const SnowDepth depth = store_.snowDepth();
  const Depth d = depthOf(depth);
  const double g = dustingSince_ ? std::min((now - *dustingSince_) / d.fill, 1.0) : 0.0;
  // No clump lands in the first 15% of the fill time. At medium depth, 100 s into 150 with 400
  // clumps, f is about 0.517 and 0.65 * 400 * 0.517 / 0.85 gives 158.
  const double f = g >= 1 ? 0.85 : std::max(g - 0.15, 0.0);
  const int count = static_cast<int>(d.share * double(clumps_.size()) * f / 0.85);
  // A new depth needs a redraw even at the same count, since it changes the clumps' size.
  if (count != clumpsShown_ || !dustingDepth_ || *dustingDepth_ != depth) drawDusting(count);
  // The specks fade in over tens of seconds in steps of 1/32, each under what shows on
  // them: every step repaints the whole garland.
  const double o = std::floor(std::min(g / 0.2, 1.0) * 32) / 32;
  if (o != specksShown_) {
    specksShown_ = o;
    Still still;
    for (const auto& slice : slices_)
      for (const auto& sub : slice->sublayers())
        if (sub->name() == "specks") sub->setOpacity(o);
  }
}

void DockGarlandController::drawDusting(int count) {
  clumpsShown_ = count;
  dustingDepth_ = store_.snowDepth();
  const double factor = depthOf(*dustingDepth_).size;
  const double t = this->t();
  // Clumps land one by one anywhere along the garland: each run of slices is its own shape,
  // so a clump fills and blurs only its run again, not the whole garland's.
  const std::size_t runs = (slices_.size() + kDustRun - 1) / kDustRun;
  // Shapes are added but not removed: 170 slices need 11, and those left from a longer garland get
  // an empty path below.
  while (dustFills_.size() < runs) {
    auto shade = ShapeLayer::make();
    shade->setFillColor(Qt::transparent);
    shade->setShadowColor(QColor::fromRgbF(0.37f, 0.53f, 0.69f));
    shade->setShadowOffset({0, -1});
    shade->setShadowRadius(1);
    shade->setShadowOpacity(0.6);
    dustShades_->addSublayer(shade);
    dustShadeRuns_.push_back(std::move(shade));
    auto white = ShapeLayer::make();
    white->setFillColor(Qt::white);
    white->setShadowOpacity(0);
    dustWhites_->addSublayer(white);
    dustFills_.push_back(std::move(white));
  }
  std::vector<QPainterPath> paths(dustFills_.size());
  // Takes the first clumps of the shuffled list, so a growing count only adds to those already
  // lying there.
  for (int c = 0; c < count && c < int(clumps_.size()); ++c) {
    const Clump& clump = clumps_[c];
    if (clump.slice < 0 || clump.slice >= int(slices_.size())) continue;
    const QRectF f = slices_[clump.slice]->frame();
    const double w = clump.size * factor * t * 1.4, h = clump.size * factor * t * 0.8;
    const QPointF centre(f.x() + f.width() * clump.across, f.y() + f.height() * clump.up);
    paths[std::size_t(clump.slice) / kDustRun].addEllipse(centre, w / 2, h / 2);
  }
  Still still;
  // A run whose clumps stayed keeps its path, so it draws nothing again.
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (dustFills_[i]->path() == paths[i]) continue;
    dustFills_[i]->setPath(paths[i]);
    dustShadeRuns_[i]->setShadowPath(paths[i]);
  }
  // reshape() may have changed the slices' width, so the specks are fitted to it again.
  for (const auto& slice : slices_)
    for (const auto& sub : slice->sublayers())
      if (sub->name() == "specks") sub->setFrame(slice->bounds());
}

}  // namespace bk
