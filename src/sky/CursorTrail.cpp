// The charm's trail: crumbs, sparkles, flakes, stars, glints or needles by the charm.
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "platform/Random.h"
#include "platform/layers/Layer.h"
#include "platform/layers/LayerRenderer.h"
#include "platform/layers/ShapeLayer.h"
#include "runtime/DecorationPanel.h"
#include "sky/CursorController.h"
#include "store/AdventStore.h"

namespace bk {

namespace {

// Both ends possible for all practical purposes.

template <class T>
const T& anyOf(const std::vector<T>& list) {
  // The list must not be empty, since a reference to one of its elements is returned. The colour
  // lists below are static, so references into them stay good.
  return list[qsizetype(randomIndex(std::size_t(list.size())))];
}

QColor rgb(double r, double g, double b) { return QColor::fromRgbF(r, g, b); }

// Built at the first call and shared by later crumbs, as are the other colours below.
const std::vector<QColor>& crumbColours() {
  static const std::vector<QColor> c{rgb(0.725, 0.478, 0.271), rgb(0.541, 0.322, 0.157), rgb(0.831, 0.604, 0.361)};
  return c;
}
const std::vector<QColor>& sprinkleColours() {
  static const std::vector<QColor> c{rgb(0.761, 0.227, 0.196), rgb(0.18, 0.49, 0.357), rgb(0.949, 0.722, 0.294),
                                     Qt::white};
  return c;
}
const std::vector<QColor>& needles() {
  static const std::vector<QColor> c{rgb(0.16, 0.43, 0.24), rgb(0.24, 0.55, 0.3), rgb(0.12, 0.35, 0.2)};
  return c;
}
const QColor& peppermint() {
  static const QColor c = rgb(0.84, 0.16, 0.18);
  return c;
}
const QColor& snow() {
  static const QColor c = rgb(0.93, 0.96, 1.0);
  return c;
}
const QColor& gold() {
  static const QColor c = rgb(0.97, 0.8, 0.4);
  return c;
}
const QColor& paleGold() {
  static const QColor c = rgb(1.0, 0.92, 0.7);
  return c;
}
const QColor& berry() {
  static const QColor c = rgb(0.78, 0.12, 0.16);
  return c;
}

// A corner radius of half the side turns the square layer into a disc.
std::shared_ptr<Layer> dot(double diameter, const QColor& colour) {
  auto layer = Layer::make();
  layer->setBounds(QRectF(0, 0, diameter, diameter));
  layer->setCornerRadius(diameter / 2);
  layer->setBackgroundColor(colour);
  return layer;
}

}  // namespace

// Walks round the centre, taking the outer and inner radius in turn. With 4 points and radius 3
// that is 8 corners, 45 degrees apart, at distances 3 and 0.84.
std::shared_ptr<ShapeLayer> CursorController::sparkle(double radius, int points, const QColor& colour) {
  auto layer = ShapeLayer::make();
  layer->setBounds(QRectF(0, 0, 2 * radius, 2 * radius));
  // Up to 0.6 radians, about 34 degrees, so that neighbouring stars do not all stand alike.
  const double turn = uniform(0, 0.6);
  const double inner = (points == 4 ? 0.28 : 0.45) * radius;
  QPainterPath path;
  for (int i = 0; i < 2 * points; ++i) {
    const double angle = i * M_PI / points + turn - M_PI / 2;
    const double r = i % 2 == 0 ? radius : inner;
    const QPointF v(radius + r * std::cos(angle), radius + r * std::sin(angle));
    if (i == 0)
      path.moveTo(v);
    else
      path.lineTo(v);
  }
  path.closeSubpath();
  layer->setPath(path);
  layer->setFillColor(colour);
  return layer;
}

std::shared_ptr<ShapeLayer> CursorController::flake(double radius) {
  auto layer = ShapeLayer::make();
  layer->setBounds(QRectF(0, 0, 2 * radius, 2 * radius));
  const QPointF centre(radius, radius);
  QPainterPath path;
  for (double degrees : {90.0, 150.0, 210.0}) {
    const double a = degrees * M_PI / 180;
    const QPointF arm(radius * std::cos(a), radius * std::sin(a));
    path.moveTo(centre - arm);
    path.lineTo(centre + arm);
  }
  layer->setPath(path);
  layer->setLineCap(LineCap::Round);
  layer->setFillColor(Qt::transparent);
  layer->setStrokeColor(snow());
  layer->setLineWidth(0.9);
  return layer;
}

std::shared_ptr<Layer> CursorController::rod(double length, double width, std::optional<QColor> colour) {
  auto layer = Layer::make();
  layer->setBounds(QRectF(0, 0, length, width));
  layer->setCornerRadius(width / 2);
  if (colour) layer->setBackgroundColor(*colour);
  // Half a turn covers the directions a rod can lie in, as its two ends look alike. The bounds
  // stay unturned, so its real extent must be taken through the transform.
  layer->setTransform(Transform3D::rotation(uniform(0, 3.14), 0, 0, 1));
  return layer;
}

// Turns the bob's speed into crumbs through a running budget. At 500 points per second a call adds
// 0.45, so from zero the third call reaches 1.35, sheds one crumb and keeps 0.35. The bob must
// have a position by the time a crumb is due.
void CursorController::shed() {
  const double speed = std::hypot(bobVelocity_.x(), bobVelocity_.y());
  if (speed <= 80) return;  // the budget keeps its fraction for the next fast swing
  manCrumbBudget_ += 0.9 * std::min(speed, 1000.0) / 1000;
  if (manCrumbBudget_ < 1) return;
  const double spread = trailSpread(store_.cursorSize());
  // A unit vector against the swing; the speed is above 80 here, so the division is never by zero.
  const QPointF back = -bobVelocity_ / speed;
  const QPointF origin = *bob_ + back * spread * 1.5;
  while (manCrumbBudget_ >= 1) {
    const double rx = uniform(-spread, spread), ry = uniform(-spread, spread);
    // Spent even if addCrumb drops the crumb because the trail is full, so no backlog builds up to
    // burst out later.
    manCrumbBudget_ -= 1;
    addCrumb(origin + QPointF(rx / 2, ry / 2), back);
  }
}

// Picks a shape for the stored style, draws it once into a picture and starts that picture moving.
// The panel, root and group layers must exist by now.
void CursorController::addCrumb(QPointF at, QPointF back) {
  if (crumbs_.size() >= std::size_t(kMaxCrumbs)) return;  // a burst beyond the limit is dropped
  double life = uniform(0.6, 0.95), fall = 1;
  // One draw decides between a style's shapes. For the cane, below 0.45 gives a sparkle, up to
  // 0.75 a red dot and the rest a white dot: 45, 30 and 25 percent.
  const double pick = uniform(0, 1);
  std::shared_ptr<Layer> layer;
  // A style must set the layer here, because it is used without a check below.
  switch (store_.cursorStyle()) {
    case CursorStyle::man:
      layer = pick < 0.2 ? rod(4, 1.6, anyOf(sprinkleColours())) : dot(uniform(1.6, 3.0), anyOf(crumbColours()));
      break;
    case CursorStyle::cane:
      if (pick < 0.45) {
        layer = sparkle(uniform(2.2, 3.6), 4, Qt::white);
        fall = 0.45;
      } else {
        layer = dot(uniform(1.8, 3.0), pick < 0.75 ? peppermint() : QColor(Qt::white));
      }
      break;
    case CursorStyle::snowman:
      layer = pick < 0.5 ? std::shared_ptr<Layer>(flake(uniform(2.4, 3.8))) : dot(uniform(1.6, 2.6), snow());
      life = uniform(0.9, 1.3);
      fall = 0.22;
      break;
    case CursorStyle::stocking:
      layer = sparkle(uniform(2.4, 3.8), 5, pick < 0.5 ? gold() : paleGold());
      life = uniform(0.8, 1.1);
      fall = 0.4;
      break;
    case CursorStyle::bell:
      layer = pick < 0.6 ? std::shared_ptr<Layer>(sparkle(uniform(2.4, 4.2), 4, gold()))
                         : dot(uniform(1.2, 2.0), paleGold());
      life = uniform(0.7, 1.0);
      fall = 0.35;
      break;
    case CursorStyle::wreath:
      layer = pick < 0.18 ? dot(2.6, berry()) : rod(uniform(4, 6), 1.3, anyOf(needles()));
      break;
  }
  // Drawn once into a picture of whole pixels, which one layer of its own lays, moves and
  // fades: a frame walks a layer a crumb, not a holder and a shape.
  const double scale = panel_->window().backingScale();
  // The box round the shape after its turn: a rod 4 by 1.6 turned a quarter needs a box 1.6 by 4.
  const QRectF b = LayerRenderer::mapRect(layer->transformToSuperlayer(), layer->bounds());
  // Rounds up to whole pixels with two to spare. A width of 4 points at scale 2 gives 10 pixels,
  // which is 5 points.
  const QSizeF size(std::ceil(b.width() * scale + 2) / scale, std::ceil(b.height() * scale + 2) / scale);
  auto frame = Layer::make();
  frame->setBounds(QRectF(QPointF(0, 0), size));
  // This holder carries the shift to the frame's centre, so the shape keeps its own turn and
  // position.
  auto middle = Layer::make();
  middle->setPosition({size.width() / 2, size.height() / 2});
  middle->addSublayer(layer);
  frame->addSublayer(middle);
  auto piece = Layer::make();
  piece->setContents(renderImage(*frame, scale));
  piece->setContentsScale(scale);
  piece->setBounds(frame->bounds());
  piece->setPosition(at);
  // The crumb keeps the shape after the frame and holder used for drawing are gone.
  layer->removeFromSuperlayer();
  root_->insertSublayerBelow(piece, group_.get());
  const QPointF velocity = back * uniform(12, 35) + QPointF(uniform(-6, 6), uniform(-4, 10));
  crumbs_.push_back(Crumb{at, velocity, life, life, piece, layer, fall});
}

// Ages and moves the crumbs, closing the gaps in the same pass: survivors slide down to the index
// in `kept`, so their order holds.
void CursorController::advanceCrumbs(double dt) {
  std::size_t kept = 0;
  for (Crumb& c : crumbs_) {
    c.life -= dt;
    if (c.life <= 0) {
      // Dropping the crumb alone would leave its picture on screen, since the layer tree holds it
      // too.
      c.layer->removeFromSuperlayer();
      continue;
    }
    c.velocity.ry() -= 520 * c.fall * dt;
    c.velocity.rx() *= 0.97;  // per step, whatever the step's length
    c.position += c.velocity * dt;
    c.layer->setPosition(c.position);
    // Full strength until 62.5 percent of the life is left, then an even fade: a life of 0.8
    // seconds starts to fade with 0.5 left.
    c.layer->setOpacity(std::min(1.0, 1.6 * c.life / c.total));
    // Until something has been dropped, a crumb is already in its place and must not be moved onto
    // itself.
    if (&crumbs_[kept] != &c) crumbs_[kept] = std::move(c);
    ++kept;
  }
  crumbs_.resize(kept);
}

}  // namespace bk
