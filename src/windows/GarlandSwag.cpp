// The swag of one window: its panels and layers, their geometry by the size unit, the
// swing of the hanging ends and the snow dusting on the band.
#include "windows/GarlandSwag.h"
#include "platform/Random.h"

#include <cmath>
#include <limits>

#include "platform/Clock.h"
#include "platform/Screens.h"
#include "platform/layers/Layer.h"
#include "platform/layers/MediaTimingFunction.h"
#include "platform/layers/ReplicatorLayer.h"
#include "platform/layers/Transaction.h"
#include "runtime/Art.h"
#include "runtime/DecorationPanel.h"
#include "runtime/Pacer.h"
#include "runtime/PictureLayer.h"
#include "runtime/SeeThrough.h"
#include "runtime/Shadows.h"
#include "runtime/Timer.h"
#include "store/AdventStore.h"
#include "store/Day.h"

namespace bk {

namespace {

// The hanging end's picture without the clear columns at its sides, still centred on its
// hanging point, and the share of the width it keeps.
std::pair<QImage, double> endPicture() {
  const auto art = Art::picture("garland_tail");
  if (!art) return {QImage(), 1};
  const QImage& image = *art;
  const int w = image.width(), middle = w / 2;
  int half = 0;
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < w; ++x)
      if (qAlpha(row[x]) != 0) half = std::max(half, x < middle ? middle - x : x + 1 - middle);
  }
  if (half == 0 || 2 * half >= w) return {image, 1};
  return {image.copy(middle - half, 0, 2 * half, image.height()), 2.0 * half / w};
}

void setFrameIfChanged(DecorationPanel& panel, const QRectF& frame) {
  if (panel.frame() != frame) panel.setFrame(frame);
}
}  // namespace

GarlandController::Swag::Piece::Piece() : root(Layer::make()) {
  panel = DecorationPanel::make(QRectF(0, 0, 40, 40), true, 0);
  panel->pausesWhenHidden = true;
  panel->followsWindows = true;
  panel->staysWherePut = true;
  SeeThrough::shared().add(root, panel);
}

GarlandController::Swag::Swag()
    : rope(ReplicatorLayer::make()),
      tile(Layer::make()),
      lightsA(Layer::make()),
      lightsB(Layer::make()),
      leftEnd(Layer::make()),
      rightEnd(Layer::make()),
      leftBow(pictureLayer("garland_bow")),
      rightBow(pictureLayer("garland_bow")),
      dusting(ShadowedShape::make()),
      specks(ReplicatorLayer::make()),
      speckTile(pictureLayer("garland_dust")) {
  const auto [end, share] = endPicture();
  endShare = share;
  for (const auto& e : {leftEnd, rightEnd}) {
    e->setContents(end);
    e->setContentsGravity(ContentsGravity::Resize);
  }
  tile->setContentsGravity(ContentsGravity::Resize);
  rope->addSublayer(tile);
  rope->setMasksToBounds(true);
  along.root->addSublayer(rope);
  specks->addSublayer(speckTile);
  specks->setMasksToBounds(true);
  specks->setOpacity(0);
  along.root->addSublayer(specks);
  dusting->setShadowColor(QColor::fromRgbF(0.37f, 0.53f, 0.69f));
  dusting->setShadowOffset(QPointF(0, -1));
  dusting->setShadowRadius(1);
  dusting->setShadowOpacity(0.6);
  dusting->setFillColor(Qt::white);
  along.root->addSublayer(dusting);
  along.root->addSublayer(lightsA);
  along.root->addSublayer(lightsB);
  left.root->addSublayer(leftEnd);
  left.root->addSublayer(leftBow);
  right.root->addSublayer(rightEnd);
  right.root->addSublayer(rightBow);
  // The dusting needs no more than 20 frames a second. The corners only change when they
  // swing, at the tick's pace.
  along.panel->setContentLayer(along.root, 1.0 / 20);
  left.panel->setContentLayer(left.root, kSwingFrame);
  right.panel->setContentLayer(right.root, kSwingFrame);
}

double GarlandController::unit() const {
  switch (store_.garlandSize()) {
    case GarlandSize::small: return 34;
    case GarlandSize::large: return 56;
    default: return 44;
  }
}

QSizeF GarlandController::endSize() const {
  const double h = 2.4 * unit();
  return {h * 96 / 240, h};
}

QSizeF GarlandController::bowSize() const {
  const double w = 1.9 * unit();
  return {w, w * 250 / 320};
}

std::string GarlandController::lookNow() const {
  const auto flag = [](bool b) { return b ? "true" : "false"; };
  return std::string(rawValue(store_.garlandSize())) + "-" + flag(store_.garlandBerries()) + "-" +
         flag(store_.garlandLights()) + "-" + flag(store_.garlandEnds());
}

namespace {
// Each bulb runs the same twinkle, down from full over 1.1 s and back, eased at both ends,
// `lag` seconds behind the bulb before it in its row, so the twinkle travels along each row
// and the two rows drift in and out of step. Shown in steps on the garland's resting tick:
// every bulb of every swag changes at the same moments, drawn together once a step.
constexpr double kTwinkleHalf = 1.1;
constexpr double kLagA = 0.31, kLagB = 0.47;

double shine(double t) {
  const double p = std::fmod(t, 2 * kTwinkleHalf) + (t < 0 ? 2 * kTwinkleHalf : 0);
  const double down = p < kTwinkleHalf ? p / kTwinkleHalf : 2 - p / kTwinkleHalf;
  static const MediaTimingFunction ease = MediaTimingFunction::easeInEaseOut();
  return 1 - 0.75 * ease.evaluate(std::clamp(down, 0.0, 1.0));
}

void twinkleRow(Layer& row, double lag, long step) {
  const long steps = std::lround(2 * kTwinkleHalf / GarlandController::kTwinkleStep);  // a whole twinkle
  const double t = static_cast<double>((step % steps + steps) % steps) * GarlandController::kTwinkleStep;
  const auto& bulbs = row.sublayers();
  for (std::size_t k = 0; k < bulbs.size(); ++k) bulbs[k]->setOpacity(shine(t - static_cast<double>(k) * lag));
}

// A row of `count` bulbs 1.6 units apart, at the twinkle's step.
void hangLights(Layer& row, int count, double y, double lag, double u, long step) {
  auto bulbs = row.sublayers();
  for (std::size_t k = static_cast<std::size_t>(count); k < bulbs.size(); ++k) bulbs[k]->removeFromSuperlayer();
  for (int k = static_cast<int>(bulbs.size()); k < count; ++k) row.addSublayer(pictureLayer("garland_light"));
  bulbs = row.sublayers();
  for (std::size_t k = 0; k < bulbs.size(); ++k) {
    bulbs[k]->setBounds(QRectF(0, 0, 0.42 * u, 0.42 * u));
    bulbs[k]->setPosition(QPointF(0.21 * u + 1.6 * u * static_cast<double>(k), y));
  }
  twinkleRow(row, lag, step);
}

void applySwing(GarlandController::Swag& s) {
  s.drawnAngle = s.angle;
  Transaction::withoutActions([&] {
    s.leftEnd->setTransform(Transform3D::rotation(s.angle, 0, 0, 1));
    s.rightEnd->setTransform(Transform3D::rotation(-1.1 * s.angle, 0, 0, 1) * Transform3D::scale(-1, 1, 1));
  });
}
}  // namespace

void GarlandController::build(Swag& s) {
  s.look = lookNow();
  s.window = QRectF();
  s.lastX.reset();
  const bool lights = store_.garlandLights();
  Transaction::withoutActions([&] {
    if (const auto art = Art::picture(store_.garlandBerries() ? "garland_berries" : "garland_plain"))
      s.tile->setContents(*art);
    for (const auto& row : {s.lightsA, s.lightsB}) {
      row->setHidden(!lights);
      for (const auto& bulb : std::vector(row->sublayers())) bulb->removeFromSuperlayer();
    }
    const QSizeF end = endSize(), bow = bowSize();
    for (const auto& e : {s.leftEnd, s.rightEnd}) {
      e->setBounds(QRectF(0, 0, end.width() * s.endShare, end.height()));
      e->setAnchorPoint(QPointF(0.5, 1));
    }
    for (const auto& b : {s.leftBow, s.rightBow}) {
      b->setBounds(QRectF(QPointF(), bow));
      b->setAnchorPoint(QPointF(0.5, 0.584));
      b->setHidden(!store_.garlandEnds());
    }
  });
  applySwing(s);
}

void GarlandController::layout(Swag& s, const QRectF& rect) {
  s.window = rect;
  const double u = unit();
  const double x = rect.x(), w = rect.width(), Y = rect.y() + rect.height();
  std::optional<double> visTop;
  const auto screens = Screens::shared().all();
  for (const Screen& screen : screens)
    if (screen.frame.intersects(rect)) {
      visTop = screen.visibleFrame.y() + screen.visibleFrame.height();
      break;
    }
  if (!visTop && !screens.empty()) visTop = screens.front().visibleFrame.y() + screens.front().visibleFrame.height();
  const double top = visTop ? Y - std::max(0.0, Y + 0.94 * u - *visTop) : Y;
  const double W = w + 16;
  s.snowRaise = std::max(0.0, (top + 0.84 * u - 0.22 * u) - Y);
  const QSizeF end = endSize(), bow = bowSize();
  const double ew = end.width(), eh = end.height(), bw = bow.width(), bh = bow.height();
  const double hang = top + 0.34 * u;
  const QRectF leftFrame(x - bw, hang - eh - 4, 1.6 * bw, eh + bh);
  const QRectF rightFrame(rect.right() - 0.6 * bw, hang - eh - 4, 1.6 * bw, eh + bh);
  Transaction::withoutActions([&] {
    setFrameIfChanged(*s.along.panel, QRectF(x - 8, top - 0.16 * u, W, u));
    s.along.root->setFrame(QRectF(0, 0, W, u));
    const double r = std::round(3 * u);
    s.tile->setFrame(QRectF(0, 0, r, u));
    s.speckTile->setFrame(QRectF(0, 0, r, u));
    for (const auto& repl : {s.rope, s.specks}) {
      repl->setFrame(QRectF(0, 0, W, u));
      repl->setInstanceCount(static_cast<int>(std::ceil(W / (r - 1))) + 1);
      repl->setInstanceTransform(Transform3D::translation(r - 1, 0));
    }
    s.lightsA->setFrame(QRectF(0.3 * u, 0, W - 0.3 * u, u));
    s.lightsB->setFrame(QRectF(1.1 * u, 0, W - 1.1 * u, u));
    if (store_.garlandLights()) {
      hangLights(*s.lightsA, std::max(1, static_cast<int>((W - 0.3 * u - 0.4 * u) / (1.6 * u))), 0.58 * u, kLagA, u,
                 twinkleStep_);
      hangLights(*s.lightsB, std::max(1, static_cast<int>((W - 1.1 * u - 0.4 * u) / (1.6 * u))), 0.4 * u, kLagB, u,
                 twinkleStep_);
    }
    setFrameIfChanged(*s.left.panel, leftFrame);
    setFrameIfChanged(*s.right.panel, rightFrame);
    s.left.root->setFrame(QRectF(0, 0, leftFrame.width(), leftFrame.height()));
    s.right.root->setFrame(QRectF(0, 0, rightFrame.width(), rightFrame.height()));
    s.leftEnd->setPosition(QPointF(x - 0.5 * ew, hang) - leftFrame.topLeft());
    s.rightEnd->setPosition(QPointF(rect.right() + 0.5 * ew, hang) - rightFrame.topLeft());
    s.leftBow->setPosition(QPointF(x - 0.3 * bw, top + 0.46 * u) - leftFrame.topLeft());
    s.rightBow->setPosition(QPointF(rect.right() + 0.3 * bw, top + 0.46 * u) - rightFrame.topLeft());
  });
}

void GarlandController::swing(Swag& s, double dt, QPointF p, double rawPush, bool buttonDown) {
  double accX = 0;
  if (s.lastX) {
    const double v = (s.window.x() - *s.lastX) / dt;
    accX = std::clamp((v - s.speed) / dt, -6000.0, 6000.0);
    s.speed = v;
  }
  s.lastX = s.window.x();
  const QSizeF end = endSize();
  const double ew = end.width(), eh = end.height(), u = unit();
  double push = 0;
  if (!buttonDown) {
    const bool nearX = std::abs(p.x() - (s.window.left() - 0.5 * ew)) < 0.6 * ew ||
                       std::abs(p.x() - (s.window.right() + 0.5 * ew)) < 0.6 * ew;
    const double d = s.window.bottom() - p.y();  // QRectF's bottom is the y-up top edge
    if (nearX && -u < d && d < eh) push = rawPush;
  }
  if (s.angle == 0 && push == 0 && s.spin == 0 && accX == 0 && s.drawnAngle == 0) return;
  s.spin += dt * (-4.5 * s.spin + (2200 * std::sin(s.angle) + accX * std::cos(s.angle)) / -85) + push;
  s.spin = std::clamp(s.spin, -5.0, 5.0);
  s.angle = std::clamp(s.angle + dt * s.spin, -0.45, 0.45);
  if (std::abs(s.angle) < 0.0008 && std::abs(s.spin) < 0.008) s.angle = s.spin = 0;
  // The tail of a swing moves the ends' tips by less than a third of a point a frame:
  // drawn only once it adds up to that, and at rest. While the corners have stepped out
  // whole (their window gliding) nobody sees the swing: drawn again once they fade back.
  if (s.left.panel->alpha() == 0 && s.right.panel->alpha() == 0) return;
  if (s.angle != s.drawnAngle && (s.angle == 0 || std::abs(s.angle - s.drawnAngle) * eh >= 0.3)) applySwing(s);
}

void GarlandController::twinkle(double now) {
  if (!store_.garlandLights() || swags_.empty()) return;
  // A tick of the frame clock may come up to a quarter of its beat before a step's time.
  const double early = 0.25 * FrameClock::shared().every() + 1e-3;
  // At rest every tick is a step (the resting pace is the step); at the fast pace, a step
  // falls on the first tick at or after its time.
  const bool due = now + early >= twinkleAt_ || (!ticker_->isFast() && now >= twinkleAt_ - 0.5 * kTwinkleStep);
  if (!due) return;
  ++twinkleStep_;
  // After a pause (stopped, screens asleep) the steps start afresh from now.
  twinkleAt_ = now - twinkleAt_ > kTwinkleStep ? now + kTwinkleStep : twinkleAt_ + kTwinkleStep;
  Transaction::withoutActions([&] {
    for (auto& [n, swag] : swags_) {
      // Stepped out while its window glides: caught up at the first step after it returns.
      if (swag->along.panel->steppedOut) continue;
      twinkleRow(*swag->lightsA, kLagA, twinkleStep_);
      twinkleRow(*swag->lightsB, kLagB, twinkleStep_);
    }
  });
}

void GarlandController::dust(Swag& s, double dt) {
  const bool snowing = store_.isShowing(Day::snow) && store_.snowOnWindows();
  if (!snowing && s.dust <= 0 && s.dustDrawn <= 0) return;
  const SnowDepth depth = store_.snowDepth();
  const double k = depth == SnowDepth::dusting ? 1.0 : depth == SnowDepth::medium ? 1.15 : 1.35;
  const double f = depth == SnowDepth::dusting ? 0.35 : depth == SnowDepth::medium ? 0.7 : 1.0;
  const double T = snowing ? (depth == SnowDepth::deep ? 28.0 : 70.0) : -12.0;
  s.dust = std::clamp(s.dust + dt / T - 0.9 * dt * std::min(std::abs(s.speed) / 500, 1.0), 0.0, 1.0);
  const double o = std::min(4 * s.dust, 1.0);
  if (std::abs(o - s.specks->opacity()) > 0.01) Transaction::withoutActions([&] { s.specks->setOpacity(o); });
  const QRectF band = s.along.root->bounds();
  const double bw = band.width(), bh = band.height(), t = unit();
  if (bw <= 1) return;
  if (std::abs(bw - s.dustWidth) > 1) {
    s.dustWidth = bw;
    const int n = std::max(1, static_cast<int>(bw / (0.2 * t)));
    s.clumps.clear();
    for (int i = 0; i < n; ++i)
      s.clumps.push_back({0.04 + 0.92 * uniform(), 0.42 + 0.5 * std::sqrt(uniform()), 0.07 + 0.09 * uniform()});
    s.dustDrawn = -1;
  }
  const int shown = static_cast<int>(f * static_cast<double>(s.clumps.size()) * std::max(s.dust - 0.2, 0.0) / 0.8);
  if (shown == s.dustDrawn && s.dustDepth == depth) return;
  s.dustDrawn = shown;
  s.dustDepth = depth;
  QPainterPath path;
  for (int i = 0; i < shown; ++i) {
    const Swag::Clump& c = s.clumps[static_cast<std::size_t>(i)];
    const double ew = c.size * t * 1.4 * k, eh = c.size * t * 0.8 * k;
    path.addEllipse(QRectF(c.across * bw - ew / 2, c.up * bh - eh / 2, ew, eh));
  }
  Transaction::withoutActions([&] {
    s.dusting->setFrame(QRectF(0, 0, bw, bh));
    s.dusting->setPath(path);
  });
}

}  // namespace bk
