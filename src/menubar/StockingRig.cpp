/*
 * Builds one stocking's layers and swings them as a double pendulum: the string turns by theta
 * about the hook, and the body by phi about the string's end. make() builds the rig, step()
 * advances the hook and the caller's swing state without touching a layer, and place() or apply()
 * brings the layers up to date. The rig keeps the hook's last position and speed between steps, so
 * a jerk of the hook sets the stocking swinging. It also keeps what was last shown, so changes too
 * small to see can be skipped.
 */
#include "menubar/StockingRig.h"

#include <QFontMetricsF>
#include <QTransform>
#include <algorithm>
#include <cmath>

#include "platform/layers/Layer.h"
#include "platform/layers/TextLayer.h"
#include "platform/layers/Transaction.h"
#include "platform/ui/View.h"
#include "runtime/Art.h"
#include "runtime/Fonts.h"
#include "runtime/Shadows.h"
#include "store/Records.h"

namespace bk {
namespace {

// Motion constants: gravity, hook acceleration clamp, upper damping and stop, lower
// spring, damping and rest angle, coupling, pointer push and rest threshold.
constexpr double kGravity = 1800, kAccelerationClamp = 6000, kUpperDamping = 1.4, kStop = 0.45, kRebound = -0.3;
constexpr double kSpring = 70, kLowerDamping = 5, kRestPhi = -0.27, kCoupling = 0.35;
// The push radius is a share of the side: at 110 points the pointer counts within 41.8 points of
// the centre.
constexpr double kPushRadius = 0.38, kPushSpeed = 15, kPushClamp = 4, kRest = 0.002;

QColor rgb(double r, double g, double b, double a = 1) {
  return QColor::fromRgbF(float(r), float(g), float(b), float(a));
}

// A rotation by `a` radians, counter-clockwise with y up.
QPointF rotated(QPointF p, double a) {
  const double c = std::cos(a), s = std::sin(a);
  return {c * p.x() - s * p.y(), s * p.x() + c * p.y()};
}

// Turns points the same way as rotated(), so the place centre() computes is the place the layers
// draw.
QTransform turn(double radians) {
  QTransform t;
  t.rotateRadians(radians);
  return t;
}

// Gives a layer the same coordinates as its superlayer inside `area`, so paths are
// written in the superlayer's points.
void cover(Layer& layer, const QRectF& area) {
  // Bounds that start at the area's own origin keep the coordinates; the position at its centre
  // relies on an anchor in the layer's middle.
  layer.setBounds(area);
  layer.setPosition(area.center());
}

QFont plateFont(double size) {
  QFont f = Fonts::headingFace(size);  // Fredoka at 600, else the semibold system face
  f.setPointSizeF(size);
  return f;
}

QString trimmedSpacesAndTabs(const QString& s) {
  // Other white space, such as a line break, is kept; a text of blanks alone comes out empty.
  auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
  qsizetype from = 0, to = s.size();
  while (from < to && blank(s[from])) ++from;
  while (to > from && blank(s[to - 1])) --to;
  return s.mid(from, to - from);
}

}  // namespace

double StockingRig::sideOf(StockingSize size) {
  switch (size) {
    case StockingSize::small: return 92;
    case StockingSize::medium: return 110;
    case StockingSize::large: return 132;
  }
  // Reached only by a value outside the enum, which gets the medium side.
  return 110;
}

StockingRig::LabelColors StockingRig::labelColors(const QString& design) {
  // On the coloured plates each channel of the edge is 0.6 of the fill's, as 0.70 gives 0.42.
  const QColor gold = rgb(0.93, 0.78, 0.42), cream = rgb(0.985, 0.965, 0.91);
  if (design == QLatin1String("st_classic") || design == QLatin1String("st_candy"))
    return {rgb(0.70, 0.17, 0.16), rgb(0.42, 0.102, 0.096), gold, cream};
  if (design == QLatin1String("st_evergreen")) return {rgb(0.11, 0.37, 0.25), rgb(0.066, 0.222, 0.15), gold, cream};
  if (design == QLatin1String("st_midnight")) return {rgb(0.12, 0.22, 0.42), rgb(0.072, 0.132, 0.252), gold, cream};
  const QColor edge = rgb(0.72, 0.66, 0.55);
  if (design == QLatin1String("st_nordic")) return {cream, edge, rgb(0.66, 0.13, 0.13), rgb(0.66, 0.13, 0.13)};
  // A design not named above gets the cream plate with green too.
  return {cream, edge, rgb(0.10, 0.36, 0.24), rgb(0.10, 0.36, 0.24)};
}

// Sizes the plate and its type for a name, or returns nothing for a blank one. At side 110 the
// plate is 22 high and a name of up to five characters starts at 14.5 points; longer names start
// smaller.
std::optional<StockingRig::Plate> StockingRig::plateFor(const QString& name, double side) {
  Plate p;
  p.text = trimmedSpacesAndTabs(name);
  if (p.text.isEmpty()) return std::nullopt;
  const double s = side, h = std::round(0.2 * s);
  // Short names count as five characters, so they don't get larger type than a name of five.
  const int n = std::max(5, ui::characterCount(p.text));
  double f = std::round(2 * 0.66 * h * std::pow(5.0 / n, 0.75)) / 2;
  const double floor = std::max(std::round(0.4 * h), 7.5);
  // Also stores the font it measured with, so after the last call p.font matches the final size.
  auto measure = [&] {
    p.font = plateFont(f);
    return std::ceil(Fonts::layerMetrics(p.font).horizontalAdvance(p.text));
  };
  double textWidth = measure();
  // Shrinks by half points until text and padding fit 0.66 of the side, or the floor is reached.
  // At side 110 that is 72.6 points, of which 14.08 are padding. What still doesn't fit is cut by
  // the text layer's truncation.
  while (textWidth + 0.64 * h > 0.66 * s && f > floor) {
    f -= 0.5;
    textWidth = measure();
  }
  p.height = h;
  p.fontSize = f;
  // At least 1.6 heights wide, so a very short name still gets an oblong plate.
  p.width = std::min(std::max(textWidth + 0.64 * h, 1.6 * h), 0.66 * s);
  return p;
}

std::shared_ptr<Layer> StockingRig::makeNameLabel(const QString& name, const QString& design, double side,
                                                  double scale) {
  const auto plate = plateFor(name, side);
  // A blank name has no plate, and make() then adds none.
  if (!plate) return nullptr;
  const LabelColors colours = labelColors(design);
  const double s = side, h = plate->height, w = plate->width;
  auto layer = Layer::make();
  // Centred at fixed shares of the side, with y up: at side 110 the middle is at (52.25, 89.1).
  layer->setFrame(QRectF(0.475 * s - w / 2, 0.81 * s - h / 2, w, h));

  auto shape = ShadowedShape::make();
  cover(*shape, QRectF(0, 0, w, h));
  QPainterPath outline;
  outline.addRoundedRect(QRectF(0, 0, w, h), 0.22 * h, 0.22 * h);
  shape->setPath(outline);
  shape->setFillColor(colours.fill);
  shape->setStrokeColor(colours.edge);
  shape->setLineWidth(0.8);
  shape->setShadowColor(Qt::black);
  shape->setShadowOpacity(0.35);
  shape->setShadowRadius(1.2);
  shape->setShadowOffset({0, -1});

  auto stitch = ShapeLayer::make();
  cover(*stitch, QRectF(0, 0, w, h));
  QPainterPath inner;
  // Inset by 2.2 points on each side, so the dashes run inside the plate's edge.
  inner.addRoundedRect(QRectF(2.2, 2.2, w - 4.4, h - 4.4), 0.15 * h, 0.15 * h);
  stitch->setLineCap(LineCap::Round);
  stitch->setPath(inner);
  stitch->setFillColor(Qt::transparent);
  stitch->setStrokeColor(colours.stitch);
  stitch->setLineWidth(0.9);
  stitch->setLineDashPattern({2, 1.6});

  auto text = TextLayer::make();
  const QFontMetricsF metrics = Fonts::layerMetrics(plate->font);
  const double lineHeight = std::ceil(metrics.ascent() + metrics.descent());
  text->setString(plate->text);
  text->setFont(plate->font);
  text->setFontSize(plate->fontSize);
  text->setAlignmentMode(TextAlignment::Center);
  text->setTruncationMode(TruncationMode::End);
  text->setForegroundColor(colours.ink);
  text->setContentsScale(scale);
  // Centres the line by its own height, then lowers it by half a point; three points stay free at
  // either end.
  text->setFrame(QRectF(3, (h - lineHeight) / 2 - 0.5, w - 6, lineHeight));

  layer->addSublayer(shape);
  layer->addSublayer(stitch);
  layer->addSublayer(text);
  return layer;
}

std::shared_ptr<Layer> StockingRig::makeHook(double scale) {
  auto hook = ShadowedShape::make();
  // All three shapes cover the same area, so their paths count from one origin, the point the
  // stocking swings about.
  cover(*hook, QRectF(-6, -5, 12, 15));
  QPainterPath curve;
  curve.moveTo(-4, 4);
  curve.cubicTo(-4.5, -3.5, 4.5, -3.5, 4, 3);
  hook->setLineCap(LineCap::Round);
  hook->setPath(curve);
  hook->setFillColor(Qt::transparent);
  hook->setStrokeColor(rgb(0.80, 0.62, 0.27));
  hook->setLineWidth(2.2);
  hook->setShadowColor(Qt::black);
  hook->setShadowOpacity(0.35);
  hook->setShadowRadius(1);
  hook->setShadowOffset({0.5, -1});

  auto knob = ShapeLayer::make();
  cover(*knob, QRectF(-6, -5, 12, 15));
  QPainterPath circle;
  circle.addEllipse(QRectF(-3, 3, 6, 6));
  knob->setPath(circle);
  knob->setFillColor(rgb(0.91, 0.76, 0.40));
  knob->setStrokeColor(rgb(0.48, 0.33, 0.10));
  knob->setLineWidth(1);

  auto glint = ShapeLayer::make();
  cover(*glint, QRectF(-6, -5, 12, 15));
  QPainterPath dot;
  dot.addEllipse(QRectF(-1.6, 5.4, 2, 2));
  glint->setPath(dot);
  glint->setFillColor(rgb(1, 0.97, 0.85, 0.9));
  glint->setStrokeColor(Qt::transparent);

  // Nested in the hook, so knob and glint become part of its one bitmap.
  knob->addSublayer(glint);
  hook->addSublayer(knob);
  // Drawn once with its shadow; the swing only turns the bitmap.
  hook->setShouldRasterize(true);
  hook->setRasterizationScale(scale);
  hook->setKeepsTurns(true);
  return hook;
}

// Builds the rig at its home place. `scale` sets the resolution of the bitmaps and the text, not
// the stocking's size.
std::shared_ptr<StockingRig> StockingRig::make(const Stocking& stocking, QPointF hook, double side, double scale) {
  const double s = side;
  auto rig = std::make_shared<StockingRig>();
  rig->id = stocking.id;
  rig->hook = hook;
  rig->side = s;
  // Starting from the hook's own x, the first step sees no movement; any other start would read as
  // a sudden jerk.
  rig->lastHookX = rig->home = hook.x();
  Transaction::withoutActions([&] {
    // The swinging layer's own origin is the hook. It has no size of its own (it reaches
    // s to each side and 1.5 s down only through what it holds), so a swing repaints
    // about the stocking, never a box twice its width that overlaps its neighbours.
    rig->container = Layer::make();
    rig->container->setAnchorPoint({0.5, 1});
    rig->container->setPosition(hook);

    auto string = ShadowedShape::make();
    // Reaches three points below the string's end and two above the hook, which leaves room for
    // the round caps.
    cover(*string, QRectF(-3, -stringLength - 3, 6, stringLength + 5));
    QPainterPath line;
    line.moveTo(0, 0);
    line.lineTo(0, -stringLength);
    string->setLineCap(LineCap::Round);
    string->setPath(line);
    string->setFillColor(Qt::transparent);
    string->setStrokeColor(rgb(0.86, 0.80, 0.68));
    string->setLineWidth(1.6);
    string->setShadowColor(Qt::black);
    string->setShadowOpacity(0.25);
    string->setShadowRadius(1);
    string->setShadowOffset({0.5, -1});
    string->setShouldRasterize(true);
    string->setRasterizationScale(scale);
    string->setKeepsTurns(true);

    rig->body = Layer::make();
    rig->body->setBounds(QRectF(0, 0, s, s));
    // The point of the picture that hangs on the string and that the body turns about; at side 110
    // it is (43.78, 104.83) from the lower left.
    rig->body->setAnchorPoint({0.398, 0.953});
    rig->body->setPosition({0, -stringLength});
    // The picture and its plate are drawn once into a bitmap that the body only turns: the
    // bitmap sits one layer below the turning one, so turning never draws it again.
    auto face = Layer::make();
    face->setFrame(QRectF(0, 0, s, s));
    // Without a picture the face stays empty, but its name plate is still added.
    if (const auto art = Art::picture(stocking.design)) face->setContents(*art);
    face->setContentsGravity(ContentsGravity::ResizeAspect);
    if (auto plate = makeNameLabel(stocking.name, stocking.design, s, scale)) face->addSublayer(plate);
    face->setShouldRasterize(true);
    face->setRasterizationScale(scale);
    face->setKeepsTurns(true);
    rig->body->addSublayer(face);

    // Added from back to front: the body covers the string's end, and the hook lies over both.
    rig->container->addSublayer(string);
    rig->container->addSublayer(rig->body);
    rig->container->addSublayer(makeHook(scale));
  });
  return rig;
}

QPointF StockingRig::centre(const Swing::State& st) const {
  // Follows the layers' nesting: the offset is turned by phi about the string's end, then the
  // whole by theta about the hook. At side 110 the offset is (13.75, -50.27), which lands near the
  // middle of the picture.
  const QPointF below = QPointF(0, -stringLength) + rotated(QPointF(32.0 / 256 * side, -117.0 / 256 * side), st.phi);
  return hook + rotated(below, st.theta);
}

// Advances the swing by dt seconds and tells whether the stocking still moves. dt must be above
// zero, as the hook's speed and acceleration are divided by it. During a drag the hook stays where
// the caller put it, and the pointer gives no push.
bool StockingRig::step(Swing::State& st, double dt, double vx, QPointF pointer, bool dragged) {
  const double s = side;
  bool moved = false;
  if (!dragged) {
    const double target = home + aside;
    const double d = target - hook.x();
    if (std::abs(d) > 0.3) {
      // Closes a share of the gap, a tenth at 60 steps a second; the cap at 1 keeps a long step
      // from overshooting.
      hook.setX(hook.x() + d * std::min(6 * dt, 1.0));
      moved = true;
    } else if (d != 0) {
      // The last 0.3 points are closed at once and don't count as movement, so the easing comes to
      // an end.
      hook.setX(target);
    }
  }
  // The pendulum's length, from the hook to about the middle of the body.
  const double length = 0.455 * s + stringLength;
  const double v = (hook.x() - lastHookX) / dt;
  double a = (v - hookVelocity) / dt;
  lastHookX = hook.x();
  hookVelocity = v;
  if (!dragged) {
    const QPointF c = centre(st);
    // A quick pointer near the body draws the spin towards its own pace by a share per step
    // instead of setting it; a resting pointer does nothing. Moving right gives a positive spin,
    // which carries the body right.
    if (std::hypot(pointer.x() - c.x(), pointer.y() - c.y()) < kPushRadius * s && std::abs(vx) > kPushSpeed)
      st.omega += (std::clamp(vx / length, -kPushClamp, kPushClamp) - st.omega) * std::min(5 * dt, 1.0);
  }
  // A hook that jumps 10 points in a sixtieth of a second from rest would give 36000; the clamp
  // makes it 6000. Only the force is limited: hookVelocity keeps the true speed for the next step.
  a = std::clamp(a, -kAccelerationClamp, kAccelerationClamp);
  // Gravity pulls back to the vertical, and a hook speeding up to the right leaves the stocking
  // behind on the left.
  const double alpha = (-kGravity * std::sin(st.theta) - a * std::cos(st.theta)) / length - kUpperDamping * st.omega;
  st.omega += dt * alpha;
  // Uses the spin just updated; with the old one the swing would gain energy from step to step.
  st.theta += dt * st.omega;
  if (std::abs(st.theta) > kStop) {
    st.theta = std::copysign(kStop, st.theta);
    // Bounces off the stop with 0.3 of the speed: a spin of 2 comes back as -0.6.
    st.omega = kRebound * st.omega;
  }
  // A damped spring draws phi to its slanted rest angle, while the string's acceleration tugs the
  // body the other way, so it trails the swing.
  const double beta = -kSpring * (st.phi - kRestPhi) - kLowerDamping * st.phiVelocity - kCoupling * alpha;
  st.phiVelocity += dt * beta;
  st.phi += dt * st.phiVelocity;
  // A dragged stocking counts as moving even when the pointer holds still.
  if (dragged) return true;
  // Angle and speed must both be small: at the far point of a swing the speed is near zero while
  // the stocking is still far out.
  if (std::abs(st.omega) <= kRest && std::abs(st.theta) <= kRest && std::abs(st.phiVelocity) <= kRest) {
    // The body must also be at its own rest angle; only then is the state replaced by a fresh one,
    // which drops the tiny remainders.
    if (std::abs(st.phi - kRestPhi) <= kRest)
      st = Swing::State{};
    else
      moved = true;
  } else {
    moved = true;
  }
  return moved;
}

void StockingRig::apply(const Swing::State& st) {
  container->setPosition(hook);
  container->setAffineTransform(turn(st.theta));
  body->setAffineTransform(turn(st.phi));
  // Remembers what the layers now show, the measure for place().
  shownHook = hook;
  shownSwing = st;
}

void StockingRig::place(const Swing::State& st, double unseen) {
  // The body reaches about 1.13 sides from the end of the string.
  const double reach = 1.13 * side;
  // An upper estimate, in points, of how far the drawing lags: each angle's change times the
  // length it moves. At side 110 a phi change of 0.002 is about 0.25 points. It is measured from
  // what is shown, not from the last step, so small changes add up until they are drawn.
  const double off = std::abs(hook.x() - shownHook.x()) + std::abs(hook.y() - shownHook.y()) +
                     std::abs(st.theta - shownSwing.theta) * (stringLength + reach) +
                     std::abs(st.phi - shownSwing.phi) * reach;
  // With `unseen` at zero, every difference is drawn, however small.
  if (off > unseen || (unseen <= 0 && (hook != shownHook || st.theta != shownSwing.theta || st.phi != shownSwing.phi)))
    apply(st);
}

}  // namespace bk
