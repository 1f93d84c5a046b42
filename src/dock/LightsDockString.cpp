// The string lights' Dock string: a two-strand twisted wire with bulbs clipped on,
// along the top of a bottom Dock (rising with its magnified icons), along the flat strip
// of a hiding Dock, or down the outer edge of a side Dock.
#include <algorithm>
#include <cmath>

#include "dock/LightsController.h"
#include "platform/layers/Layer.h"
#include "platform/layers/Transaction.h"
#include "runtime/DecorationPanel.h"
#include "runtime/DockGeometry.h"
#include "runtime/DockHiding.h"
#include "runtime/Shadows.h"
#include "store/AdventStore.h"

namespace bk {
namespace {

// Resting tilts of Dock bulbs, degrees, by bulb index modulo 15.
constexpr double kTilts[15] = {-28, 18, -8, 34, -40, 10, -20, 26, -12, 38, -30, 14, -6, 22, -34};
// How far the wire rises between neighbouring bulbs, by the right-hand bulb's index modulo 3.
constexpr double kSlack[3] = {0.5, 1.5, 1.0};

double radians(double degrees) { return degrees * M_PI / 180; }

}  // namespace

// Each bulb has two layers to detach, its holder and its glow, and both come off before the list
// lets the bulb go.
void LightsController::dropDockBulbs() {
  for (const auto& bulb : dockBulbs_) {
    bulb->holder->removeFromSuperlayer();
    bulb->glow->removeFromSuperlayer();
  }
  dockBulbs_.clear();
}

// The two strands are compared first and left alone when equal, while the clips are set each time.
// Three empty paths clear the string.
void LightsController::setDockPaths(const QPainterPath& wire, const QPainterPath& twist, const QPainterPath& clips) {
  Transaction::withoutActions([&] {
    if (dockWire_->path() != wire) dockWire_->setPath(wire);
    if (dockWireTwist_->path() != twist) dockWireTwist_->setPath(twist);
    dockClips_->setPath(clips);
  });
}

// The root and its three shape layers start at the panel's corner and share its size, so paths and
// anchors are in panel coordinates. Call this before shaping: the reshape methods subtract the
// panel's origin.
void LightsController::frameDockPanel(const QRectF& frame) {
  if (dockPanel_->frame() != frame) dockPanel_->setFrame(frame);
  Transaction::withoutActions([&] {
    dockRoot_->setFrame(QRectF(QPointF(0, 0), frame.size()));
    for (ShapeLayer* strand : {static_cast<ShapeLayer*>(dockWire_.get()),
                               static_cast<ShapeLayer*>(dockWireTwist_.get()), dockClips_.get()}) {
      strand->setFrame(dockRoot_->bounds());
    }
    dockWire_->setLineWidth(1.5);
    dockWireTwist_->setLineWidth(1.5);
    dockClips_->setLineWidth(1.5);
  });
}

void LightsController::layoutDock(const std::optional<QRectF>& outline) {
  dropDockBulbs();
  dockPlate_ = outline;
  dockSide_.reset();
  // An empty key matches no shape, so the reshape that follows is sure to draw the new bulbs'
  // anchors and wire.
  dockShapeKey_.clear();
  if (!outline) {
    dockGapRest_.clear();
    setDockPaths({}, {}, {});
    Transaction::withoutActions([&] {
      dockSnow_->setPath({});
      dockSnow_->setShadowPath(std::nullopt);
    });
    snowKey_.clear();
    return;
  }
  const QRectF o = *outline;
  const double s = store_.lightsBulbScale();
  const double m = dockFlat_ ? 40 : std::max(DockGeometry::widestReach(), 180.0) + 40;
  const QRectF frame(o.x() - m, o.y() - 40, o.width() + 2 * m, o.height() + 40 + bulgeRoom);
  frameDockPanel(frame);

  dockGapRest_.clear();
  const std::vector<double> gaps = dockFlat_ ? std::vector<double>{} : DockGeometry::iconGaps(o);
  // With fewer than three gaps the bulbs are spread evenly, each in the middle of its share: 540
  // points at scale 1 give 10 bulbs, the first 27 points in and the rest 54 apart. Counts below 7
  // become 6.
  if (gaps.size() < 3) {
    long long n = std::llround(o.width() / (s * 54));
    if (n < 7) n = 6;
    for (long long j = 0; j < n; ++j) dockGapRest_.push_back(o.x() + (j + 0.5) * o.width() / double(n));
  } else {
    const double g = (gaps.back() - gaps.front()) / double(gaps.size() - 1);
    // Skips gaps where bulbs would crowd. At scale 1 a bulb wants 31.59 points, so gaps 20 apart
    // give ceil(1.58) = 2 and every second gap gets a bulb; gaps 60 apart give 1.
    const auto k = std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil(s * 23.4 * 1.35 / std::max(1.0, g))));
    for (std::size_t i = 0; i < gaps.size(); i += k) dockGapRest_.push_back(gaps[i]);
  }
  const QStringList colours = palette(store_.lightsColours());
  Transaction::withoutActions([&] {
    for (std::size_t j = 0; j < dockGapRest_.size(); ++j)
      dockBulbs_.push_back(makeBulb(colours[int(j) % colours.size()], int(j), *dockRoot_, *dockWire_, 0.45));
  });
  reshapeDock();
}

// Stretches the resting positions from the plate's width to the current span. With a plate at 100,
// 400 wide, and a span from 50 to 550, a bulb resting at 200 moves to 100 * 1.25 + 50 = 175. The
// span must be at least 12 wide, or the clamp's limits would cross.
std::vector<double> LightsController::dockBulbXs(double left, double right) const {
  const QRectF plate = *dockPlate_;
  const double f = (right - left) / std::max(1.0, plate.width());
  std::vector<double> xs;
  for (double rest : dockGapRest_) xs.push_back(std::clamp((rest - plate.x()) * f + left, left + 6, right - 6));
  return xs;
}

// Needs bulbXs in ascending order. The squared sine is zero and level at both bulbs, so the wire
// passes them without a kink. Between bulbs 0 and 1 it reaches 1.5 points halfway and 0.75 a
// quarter of the way; beyond the outermost bulbs it is 0.
double LightsController::slack(double x, const std::vector<double>& bulbXs) const {
  for (std::size_t i = 0; i < bulbXs.size(); ++i) {
    if (bulbXs[i] <= x) continue;
    if (i == 0) return 0;
    const double t = (x - bulbXs[i - 1]) / std::max(1.0, bulbXs[i] - bulbXs[i - 1]);
    const double rise = std::sin(M_PI * t);
    return kSlack[i % 3] * rise * rise;
  }
  return 0;
}

QPainterPath LightsController::strand(const std::vector<QPointF>& points, double phase) const {
  QPainterPath path;
  if (points.empty()) return path;
  const QPointF first = points.front(), last = points.back();
  const double a = first.x() - 3, b = last.x() + 3;
  const auto wind = [phase](const QPointF& p) { return QPointF(p.x(), p.y() + 1.5 * std::sin(p.x() / 5 + phase)); };
  path.moveTo(a + 0.9 * std::sin(phase), -10);
  path.lineTo(a + 0.9 * std::sin(4 + phase), first.y() - 9);
  path.quadTo(QPointF(a, first.y()), wind(first));
  for (std::size_t i = 1; i < points.size(); ++i) path.lineTo(wind(points[i]));
  path.quadTo(QPointF(b, last.y()), QPointF(b + 0.9 * std::sin(4 + phase), last.y() - 9));
  path.lineTo(b + 0.9 * std::sin(phase), -10);
  return path;
}

// Samples the Dock's top edge every 3 points, smooths it, and stops if the result matches the last
// one drawn. Otherwise it raises that line to the wire's height and moves bulbs, clips and strands
// together.
void LightsController::reshapeDock() {
  if (!dockPlate_ || dockBulbs_.empty() || dockGapRest_.size() != dockBulbs_.size()) return;
  const QRectF plate = *dockPlate_;
  std::function<double(double)> surface;
  DockGeometry::Range span{plate.left(), plate.right()};
  if (dockFlat_) {
    const double top = plate.y() + plate.height();
    surface = [top](double) { return top; };
  } else {
    surface = DockGeometry::surface(plate);
    span = DockGeometry::reach(plate);
  }
  const QPointF origin = dockPanel_->frame().topLeft();
  const double px = origin.x(), py = origin.y();
  const double left = span.first - px, right = span.second - px;
  if (right - left <= 40) return;
  const std::vector<double> xs = dockBulbXs(left, right);

  std::vector<QPointF> samples;
  for (double x = left + 6; x <= right - 6; x += 3) samples.emplace_back(x, surface(px + x) - py);
  if (samples.size() < 3) return;
  // Averages up to seven samples, 9 points to either side, so steps in the edge become slopes. The
  // sums read the untouched samples, so averaged points never feed into the next ones.
  std::vector<QPointF> smooth = samples;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const std::size_t from = i >= 3 ? i - 3 : 0, to = std::min(samples.size() - 1, i + 3);
    double sum = 0;
    for (std::size_t j = from; j <= to; ++j) sum += samples[j].y();
    smooth[i].setY(sum / double(to - from + 1));
  }

  // Heights are rounded to whole points, so tiny changes redraw nothing. Bulb scale and lift are
  // not in the key: a change in them alone needs layoutDock, which clears it.
  std::string key =
      std::to_string(static_cast<long long>(left)) + "|" + std::to_string(static_cast<long long>(right)) + "|";
  for (std::size_t i = 0; i < smooth.size(); ++i) key += (i ? "," : "") + std::to_string(std::lround(smooth[i].y()));
  if (key == dockShapeKey_) return;
  dockShapeKey_ = std::move(key);

  const double s = store_.lightsBulbScale();
  const double lift = DockHiding::autohides() ? s * 35.1 * 0.95 : 11.20392;
  std::vector<QPointF> wire;
  wire.reserve(smooth.size());
  for (const QPointF& p : smooth) wire.emplace_back(p.x(), p.y() + lift + slack(p.x(), xs));

  QPainterPath clips;
  for (std::size_t j = 0; j < dockBulbs_.size(); ++j) {
    Bulb& bulb = *dockBulbs_[j];
    const double x = xs[j];
    // Picks the nearest wire point, the points being 3 apart: 20 points in gives round(6.67) = 7.
    // Its y includes the slack, so the bulb sits on the wire as drawn.
    const long long i = std::clamp<long long>(std::llround((x - wire.front().x()) / 3), 0, (long long)wire.size() - 1);
    const double y = wire[std::size_t(i)].y();
    bulb.anchor = QPointF(x, y);
    bulb.rest = radians(kTilts[j % 15]);
    const double w = bulb.size * 13 * 0.3;
    clips.moveTo(x - w, y - 2);
    clips.quadTo(QPointF(x, y + 3), QPointF(x + w, y - 2));
  }
  setDockPaths(strand(wire, 0), strand(wire, M_PI), clips);
}

// Clearing dockPlate_ keeps reshapeDock idle while the string is on a side, just as layoutDock's
// reset of dockSide_ keeps reshapeSide idle.
void LightsController::layoutSideDock(const QRectF& bar, bool left) {
  dropDockBulbs();
  dockGapRest_.clear();
  dockPlate_.reset();
  dockSide_ = SideDock{bar, left};
  dockShapeKey_.clear();
  snowKey_.clear();
  const double reach = DockGeometry::widestReach();
  const double across = std::max(reach + 40, 90.0), along = reach + 70;
  const QRectF frame = bar.adjusted(-across, -along, across, along);
  frameDockPanel(frame);
  // In panel coordinates the bar begins at along, so the string stops 4 points inside each end.
  // Its length is the bar's height less 8, and a bar of 68 or less gets no string.
  const double top = bar.height() + along - 4;
  const double length = top - (along + 4);
  dockSideRestY_.clear();
  if (length <= 60) {
    setDockPaths({}, {}, {});
    return;
  }
  const double s = store_.lightsBulbScale();
  const int n = [&] {
    const long long c = std::llround((length - 30) / std::max(46.0, s * 23.4 * 1.6));
    return c < 4 ? 3 : int(c);
  }();
  const QStringList colours = palette(store_.lightsColours());
  Transaction::withoutActions([&] {
    for (int i = 0; i < n; ++i) {
      auto bulb = makeBulb(colours[i % colours.size()], i, *dockRoot_, *dockWire_, 0.45);
      const double y = top - 15 - (i + 0.5) * (length - 30) / n;
      // The x is filled in by reshapeSide, which starts from the resting y each time, so shifts
      // never add up.
      bulb->anchor = QPointF(0, y);
      dockSideRestY_.push_back(y);
      // Gives 39 to 70.2 degrees, mirrored for a Dock on the right.
      const double tilt = radians(0.4 * kTilts[i % 15] + 55);
      bulb->rest = left ? tilt : -tilt;
      dockBulbs_.push_back(std::move(bulb));
    }
  });
  reshapeSide();
  drawBulbs(dockBulbs_);
}

void LightsController::reshapeSide() {
  if (!dockSide_ || dockBulbs_.empty() || dockSideRestY_.size() != dockBulbs_.size()) return;
  const QRectF bar = dockSide_->bar;
  const bool left = dockSide_->left;
  const auto shape = DockGeometry::sideShape(bar, left);
  std::string key = "side|" + std::to_string(shape.key);
  if (key == dockShapeKey_) return;
  dockShapeKey_ = std::move(key);
  const QPointF origin = dockPanel_->frame().topLeft();
  const double px = origin.x(), py = origin.y();
  const double d = left ? 1 : -1;
  const double line = left ? bar.right() + 1 : bar.left() - 1;
  const double offScreen = left ? bar.left() - 12 : bar.right() + 12;
  // Turns a resting height in the panel into a point on the wire: growth pushes it away from the
  // screen's edge, shift moves it along the bar. Both take screen heights, hence py is added and
  // taken off again.
  const auto at = [&](double y) { return QPointF(line - px + d * shape.growth(py + y), shape.shift(py + y) - py); };

  QPainterPath clips;
  for (std::size_t i = 0; i < dockBulbs_.size(); ++i) {
    Bulb& bulb = *dockBulbs_[i];
    bulb.anchor = at(dockSideRestY_[i]);
    const double w = bulb.size * 13 * 0.3;
    const double x = bulb.anchor.x(), y = bulb.anchor.y();
    clips.moveTo(x - 2 * d, y - w);
    clips.quadTo(QPointF(x + 3 * d, y), QPointF(x - 2 * d, y + w));
  }
  const double bottomEnd = bar.y() - py + 13, topEnd = bar.y() + bar.height() - py - 13;
  const QPointF T = at(topEnd), B = at(bottomEnd);
  const auto strandPath = [&](double phase) {
    QPainterPath path;
    path.moveTo(offScreen - px, T.y() + 15);
    path.quadTo(QPointF(T.x(), T.y() + 15), T);
    for (double y = topEnd; y > bottomEnd; y -= 3) {
      const QPointF p = at(y);
      path.lineTo(p.x() + 1.5 * std::sin(y / 5 + phase), p.y());
    }
    path.quadTo(QPointF(B.x(), B.y() - 15), QPointF(offScreen - px, B.y() - 15));
    return path;
  };
  setDockPaths(strandPath(0), strandPath(M_PI), clips);
  snowKey_.clear();
}

}  // namespace bk
