/*
 * Drives layer animations on a virtual clock and checks what the presentation layer shows against
 * what the model layer holds. A typical test sets the model, adds a copy of an animation under a
 * key, advances the run loop and reads a key path back from presentation(). Some tests skip the
 * loop and ask an animation directly, with apply, valueAt or stillAround, for a time or fraction
 * of their choosing. Later ones cover what surrounds an animation: layer time, transactions, stop
 * callbacks and rendering. Since additions copy, an animation has to be fully set up before it is
 * added.
 */
#include <cmath>
#include <limits>
#include <random>

#include "LayerTestSupport.h"
#include "platform/layers/Transaction.h"

namespace bk::test {
namespace {

using Animations = LayerTest;

// std::get throws if the value holds another type, so a key path that answers with a point or
// picture fails the test here.
double num(const LayerValue& v) { return std::get<double>(v); }
double opacityNow(const Layer& l) { return num(l.presentation()->value("opacity")); }

TEST_F(Animations, PresentationValuesMidAnimationAndModelUntouched) {
  auto l = Layer::make();
  auto a = BasicAnimation::make("position");
  a->fromValue = QPointF(0, 0);
  a->toValue = QPointF(100, 50);
  a->duration = 2;
  l->addAnimation(a, "move");
  a->toValue = QPointF(999, 999);  // added animations are copies
  RunLoop::advance(0.5);
  // Half a second of two is a quarter of the way: 25 of 100 and 12.5 of 50.
  EXPECT_EQ(std::get<QPointF>(l->presentation()->value("position")), QPointF(25, 12.5));
  EXPECT_EQ(l->position(), QPointF(0, 0));
  RunLoop::advance(2);
  EXPECT_EQ(l->animationForKey("move"), nullptr);  // removed on completion
}

TEST_F(Animations, TimingCases) {
  struct Case {
    const char* name;
    std::function<void(Animation&)> set;
    double at;                      // seconds after adding
    std::optional<double> opacity;  // none: the model's 1
  };
  const std::vector<Case> cases = {
      {"linear middle", [](Animation&) {}, 0.5, 0.5},
      {"ease in is slow at first", [](Animation& a) { a.timingFunction = MediaTimingFunction::easeIn(); }, 0.25,
       MediaTimingFunction::easeIn().evaluate(0.25)},
      {"autoreverse comes back", [](Animation& a) { a.autoreverses = true; }, 1.5, 0.5},
      {"repeat twice", [](Animation& a) { a.repeatCount = 2; }, 1.25, 0.25},
      {"ended, no fill", [](Animation&) {}, 1.5, std::nullopt},
      {"ended, fill forwards",
       [](Animation& a) {
         a.fillMode = FillMode::Forwards;
         a.removedOnCompletion = false;
       },
       1.5, 1.0},
      {"begins later", [](Animation& a) { a.beginTime = 2; }, 0.5, std::nullopt},
      {"begins later, fill backwards",
       [](Animation& a) {
         // Backwards fill shows the from-value 0 during the wait, where the case before it shows
         // the model's 1.
         a.beginTime = 2;
         a.fillMode = FillMode::Backwards;
       },
       0.5, 0},
      {"time offset", [](Animation& a) { a.timeOffset = 0.5; }, 0.25, 0.75},
      {"twice as fast", [](Animation& a) { a.speed = 2; }, 0.25, 0.5},
      {"for ever", [](Animation& a) { a.repeatCount = std::numeric_limits<double>::infinity(); }, 100.25, 0.25},
  };
  // Each case gets its own layer, so nothing carries over. The expected numbers are the place
  // within one pass: repeated twice, 1.25 s is 0.25 into the second pass; autoreversed, 1.5 s is
  // halfway back; at double speed 0.25 s counts as 0.5.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto l = Layer::make();
    auto a = BasicAnimation::make("opacity");
    a->fromValue = 0.0;
    a->toValue = 1.0;
    a->duration = 1;
    c.set(*a);
    // A begin time is in the layer's own time, so the table's delay is added to the layer's
    // present time. Zero is left alone and means starting when added.
    if (a->beginTime != 0) a->beginTime += l->localTime();
    l->addAnimation(a, "fade");
    RunLoop::advance(c.at);
    EXPECT_NEAR(opacityNow(*l), c.opacity.value_or(1.0), 0.01);
  }
}

TEST_F(Animations, FromToByCombine) {
  auto l = Layer::make();
  l->setPosition({10, 0});
  // An empty LayerValue leaves that end unset, and the animation fills it in from the others or
  // from the model's x of 10. Each expected number is the value halfway through.
  auto check = [&](LayerValue from, LayerValue to, LayerValue by, bool additive, double expectX) {
    auto a = BasicAnimation::make("position.x");
    a->fromValue = from, a->toValue = to, a->byValue = by, a->additive = additive;
    a->duration = 1;
    l->addAnimation(a, "x");
    RunLoop::advance(0.5);
    EXPECT_NEAR(num(l->presentation()->value("position.x")), expectX, 1e-9);
    // Clears the key so that the next combination starts from the model's 10 and not from what
    // this one was showing.
    l->removeAnimationForKey("x");
  };
  check(0.0, {}, 20.0, false, 10);   // from 0 by 20
  check({}, 30.0, {}, false, 20);    // current 10 to 30
  check({}, {}, 20.0, false, 20);    // current 10 by 20
  check({}, 30.0, 20.0, false, 20);  // 10 to 30 (to minus by)
  // Halfway from 0 to 4 is 2, and the additive flag puts it on top of the model's 10.
  check(0.0, 4.0, {}, true, 12);     // added to the model's 10
}

TEST_F(Animations, KeyframesDiscreteCubicAndTimingPerSegment) {
  auto l = Layer::make();
  auto k = KeyframeAnimation::make("opacity");
  k->values = {0.0, 1.0, 0.0};
  k->keyTimes = {0, 0.8, 1};
  k->duration = 1;
  l->addAnimation(k, "k");
  RunLoop::advance(0.4);
  // The first segment lasts until 0.8, so 0.4 is its middle. The second reading, at 0.9, is the
  // middle of the short segment from 0.8 to 1, hence 0.5 again.
  EXPECT_NEAR(opacityNow(*l), 0.5, 1e-6);
  RunLoop::advance(0.5);
  EXPECT_NEAR(opacityNow(*l), 0.5, 1e-6);

  auto d = KeyframeAnimation::make("zPosition");
  d->values = {1.0, 2.0};
  // Stepped frames here have one more key time than values: 1 holds from 0 to 0.473 and 2 from
  // there to 1. The readings at 0.47 and 0.48 fall on either side of the step.
  d->keyTimes = {0, 0.473, 1};
  d->calculationMode = CalculationMode::Discrete;
  d->duration = 1;
  l->addAnimation(d, "d");
  RunLoop::advance(0.47);
  EXPECT_EQ(num(l->presentation()->value("zPosition")), 1);
  RunLoop::advance(0.01);
  EXPECT_EQ(num(l->presentation()->value("zPosition")), 2);

  auto c = KeyframeAnimation::make("zPosition");
  c->values = {0.0, 1.0, 0.0};
  c->calculationMode = CalculationMode::Cubic;
  c->duration = 1;
  // Reuses the key of the stepped animation, which would otherwise still be running and holding 2
  // when the value is read.
  l->addAnimation(c, "d");
  RunLoop::advance(0.25);
  const double cubic = num(l->presentation()->value("zPosition"));
  // Without key times the three values are spaced evenly, so 0.25 s is the middle of the first
  // segment, where a straight line would give exactly 0.5.
  EXPECT_GT(cubic, 0.5);  // a curve through the key frames, fuller than a line
  EXPECT_LT(cubic, 1.0);

  auto e = KeyframeAnimation::make("opacity");
  e->values = {0.0, 1.0};
  // One timing function for the one segment between two values. It bends progress inside that
  // segment, unlike timingFunction, which bends the whole animation.
  e->timingFunctions = {MediaTimingFunction::easeIn()};
  e->duration = 1;
  l->addAnimation(e, "k");
  RunLoop::advance(0.5);
  EXPECT_NEAR(opacityNow(*l), MediaTimingFunction::easeIn().evaluate(0.5), 1e-9);
}

// Stepped key frames tell how long their value holds: anywhere in the span the value is the
// one at the time asked, and just past its end it is another (the next step, the model's
// before the begin or after the end). Eased or gliding ones tell no span while they run.
TEST_F(Animations, SteppedKeyFramesTellHowLongTheirValueHolds) {
  struct Case {
    const char* name;
    std::vector<double> keyTimes;
    double duration, repeatCount, timeOffset, beginTime;
  };
  const double endless = std::numeric_limits<double>::infinity();
  // Empty key times mean even steps: four values over 0.4 s hold 0.1 s each. A repeat count of 0
  // plays once.
  const Case cases[] = {
      {"even steps for ever", {}, 0.4, endless, 0, 1e-3},
      {"given steps once", {0, 0.473, 0.9, 1}, 1, 0, 0, 2},
      {"even steps twice", {}, 0.8, 2, 0, 0.5},
      {"offset steps for ever", {0, 0.1, 0.35, 1}, 0.6, endless, 0.25, 1},
  };
  // A fixed seed gives the same times on each run, so a failure can be repeated.
  std::mt19937 rng(7);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto a = KeyframeAnimation::make("zPosition");
    a->calculationMode = CalculationMode::Discrete;
    a->values = {1.0, 2.0, 3.0, 4.0};
    a->keyTimes = c.keyTimes;
    a->duration = c.duration;
    a->repeatCount = c.repeatCount;
    a->timeOffset = c.timeOffset;
    a->beginTime = c.beginTime;
    // Works out the value at a time without the run loop, by applying the animation to a fresh
    // layer. The model's -1 is none of the key values, so time outside the animation can't be
    // mistaken for a step.
    const auto valueAt = [&](double t) {
      auto p = Layer::make();
      p->setZPosition(-1);
      a->apply(*p, t);
      return p->zPosition();
    };
    // Reaches from a second before the begin to a second past three durations. That takes in the
    // wait, the steps and, for the cases that end, the time after the last pass.
    std::uniform_real_distribution<double> at(c.beginTime - 1, c.beginTime + 3 * c.duration + 1);
    for (int k = 0; k < 300; ++k) {
      const double t = at(rng);
      const auto [from, until] = a->stillAround(t);
      // The span includes its start and excludes its end, so at a step the new value's span
      // begins.
      ASSERT_LE(from, t);
      ASSERT_LT(t, until);
      const double v = valueAt(t);
      for (double w : {0.0, 0.3, 0.7, 0.999}) {
        // Before the begin and after the end the span is infinite on one side, so it is cut to
        // five seconds around t to have points to sample. The weights stop at 0.999 because the
        // end itself belongs to the next value.
        const double lo = std::max(from, t - 5), hi = std::min(until, t + 5);
        EXPECT_EQ(valueAt(lo + w * (hi - lo)), v) << "t " << t;
      }
      // An infinite end means that the value holds for good, so there is no next one to compare
      // with.
      if (std::isfinite(until)) {
        EXPECT_NE(valueAt(until + 1e-6), v) << "t " << t;
      }
    }
  }
  // Gliding, or stepping on an eased clock: no span while it runs, the whole time around it
  // before and after.
  auto glide = KeyframeAnimation::make("zPosition");
  glide->values = {1.0, 2.0};
  glide->duration = 1;
  glide->beginTime = 1;
  auto eased = KeyframeAnimation::make("zPosition");
  eased->calculationMode = CalculationMode::Discrete;
  eased->values = {1.0, 2.0};
  eased->timingFunction = MediaTimingFunction::easeIn();
  eased->duration = 1;
  eased->beginTime = 1;
  for (const auto& a : {glide, eased}) {
    // Both run from 1 to 2. While the value is moving the answer is an empty span, starting and
    // ending at the time asked.
    EXPECT_EQ(a->stillAround(1.5), std::make_pair(1.5, 1.5));
    EXPECT_EQ(a->stillAround(0.5), std::make_pair(-std::numeric_limits<double>::infinity(), 1.0));
    EXPECT_EQ(a->stillAround(2.5), std::make_pair(2.0, std::numeric_limits<double>::infinity()));
  }
  // Played backwards, its clock never runs out: it keeps moving past where its end would be.
  eased->timingFunction.reset();
  // With the easing removed the steps are plain again, so the negative speed is the one reason
  // left for an empty span.
  eased->speed = -1;
  EXPECT_EQ(eased->stillAround(2.5), std::make_pair(2.5, 2.5));
}

TEST_F(Animations, PacedMotionAlongAPathTurnsWithIt) {
  auto l = Layer::make();
  QPainterPath path;
  path.moveTo(0, 0);
  path.lineTo(100, 0);    // 100 along x
  path.lineTo(100, 300);  // then 300 up
  auto k = KeyframeAnimation::make("position");
  k->path = path;
  k->calculationMode = CalculationMode::Paced;
  k->rotationMode = RotationMode::Auto;
  k->duration = 4;
  l->addAnimation(k, "flight");
  RunLoop::advance(0.5);  // an eighth of the length: 50 along the first leg
  auto p = l->presentation();
  EXPECT_NEAR(std::get<QPointF>(p->value("position")).x(), 50, 0.5);
  // Auto rotation turns the layer to the path's direction: 0 along x, then a quarter turn once
  // past the corner.
  EXPECT_NEAR(num(p->value("transform.rotation.z")), 0, 1e-3);
  RunLoop::advance(2);  // five eighths: 150 up the second leg
  p = l->presentation();
  EXPECT_NEAR(std::get<QPointF>(p->value("position")).y(), 150, 0.5);
  EXPECT_NEAR(num(p->value("transform.rotation.z")), M_PI / 2, 1e-3);
}

TEST_F(Animations, PacedMotionAlongACurveKeepsAnEvenPaceAndFollowsAChangedPath) {
  QPainterPath curve(QPointF(-300, 400));
  curve.cubicTo(QPointF(480, 600), QPointF(1100, 380), QPointF(2100, 800));
  auto k = KeyframeAnimation::make("position");
  k->path = curve;
  k->calculationMode = CalculationMode::Paced;
  // Asks for places by fraction, without layer or clock. The second argument receives the path's
  // direction there in radians.
  for (double f : {0.0, 0.1, 0.37, 0.5, 0.81, 1.0}) {
    double angle = 0;
    const QPointF at = std::get<QPointF>(k->valueAt(f, &angle));
    // Qt's percent follows the curve's parameter and not its length, so the wanted length is first
    // turned into a percent. Using f directly would give a different point on an uneven curve like
    // this one.
    const double pct = curve.percentAtLength(f * curve.length());
    const QPointF expected = curve.pointAtPercent(pct);
    EXPECT_NEAR(at.x(), expected.x(), 0.5) << f;
    EXPECT_NEAR(at.y(), expected.y(), 0.5) << f;
    // Qt measures its angle clockwise, in degrees.
    EXPECT_NEAR(std::remainder(angle + qDegreesToRadians(curve.angleAtPercent(pct)), 2 * M_PI), 0, 0.01) << f;
  }
  QPainterPath line(QPointF(0, 0));
  line.lineTo(10, 0);
  k->path = line;
  EXPECT_EQ(std::get<QPointF>(k->valueAt(0.5)), QPointF(5, 0));
}

TEST_F(Animations, ContentsKeyFramesSwitchPicturesAndRepeatOffsetInTime) {
  QImage a(2, 2, QImage::Format_ARGB32_Premultiplied), b(2, 2, QImage::Format_ARGB32_Premultiplied);
  a.fill(Qt::red);
  b.fill(Qt::blue);
  auto l = Layer::make();
  l->setContents(a);
  // Two pictures over 0.46 s with the switch at half of it, so the second shows from 0.23 s into
  // each stride.
  auto legs = KeyframeAnimation::make("contents", {a, b}, {0, 0.5}, 0.46, std::nullopt);
  legs->calculationMode = CalculationMode::Discrete;
  legs->repeatCount = std::numeric_limits<double>::infinity();
  legs->timeOffset = 0.138;  // a stride begun 0.138 s ago
  l->addAnimation(legs, "legs");
  auto shown = [&] { return std::get<QImage>(l->presentation()->value("contents")).pixelColor(0, 0); };
  RunLoop::advance(0.05);  // 0.188 into the stride: the first picture
  EXPECT_EQ(shown(), QColor(Qt::red));
  RunLoop::advance(0.1);  // 0.288: the second
  EXPECT_EQ(shown(), QColor(Qt::blue));
  // 0.488 less one stride of 0.46 is 0.028, well before the switch.
  RunLoop::advance(0.2);  // 0.488, the next stride: the first again
  EXPECT_EQ(shown(), QColor(Qt::red));
  EXPECT_EQ(l->contents().pixelColor(0, 0), QColor(Qt::red));  // the model keeps its own
}

TEST_F(Animations, SpringOvershootsThenSettles) {
  auto s = SpringAnimation::make("position.y");
  s->fromValue = 0.0;
  s->toValue = 100.0;
  s->damping = 8;
  s->stiffness = 200;
  // The settling time depends on damping and stiffness, so it is read after both are set. The
  // spring has no natural end of its own, and a shorter duration would cut it off while still
  // swinging.
  s->duration = s->settlingDuration();
  EXPECT_GT(s->duration, 0.5);
  EXPECT_LT(s->duration, 5);
  auto l = Layer::make();
  // The model already stands at the target, so when the last step ends the animation the reading
  // is 100, which can't pass for an overshoot.
  l->setPosition({0, 100});
  l->addAnimation(s, "spring");
  double peak = 0;
  for (int i = 0; i < 100; ++i) {
    RunLoop::advance(s->duration / 100);
    peak = std::max(peak, std::get<QPointF>(l->presentation()->value("position")).y());
  }
  EXPECT_GT(peak, 105);
  // s is the original, not the copy on the layer, so its progress can still be asked for after the
  // run.
  EXPECT_NEAR(s->springProgress(s->duration), 1, 0.002);
}

TEST_F(Animations, GroupsRunChildrenInTheirTime) {
  auto l = Layer::make();
  auto fade = BasicAnimation::make("opacity");
  fade->fromValue = 1.0, fade->toValue = 0.0;
  auto grow = KeyframeAnimation::make("transform.scale");
  grow->values = {1.0, 1.15, 0.85};
  grow->keyTimes = {0, 0.35, 1};
  auto g = AnimationGroup::make();
  // Neither child has a duration, so both take the group's 2 s and are halfway after one.
  g->animations = {fade, grow};
  g->duration = 2;
  l->addAnimation(g, "break");
  RunLoop::advance(1);
  auto p = l->presentation();
  EXPECT_NEAR(num(p->value("opacity")), 0.5, 1e-6);
  // Half the time lies between key times 0.35 and 1, at 0.15 / 0.65 or about 0.23 of that segment.
  // From 1.15 down towards 0.85 that makes about 1.081.
  EXPECT_NEAR(num(p->value("transform.scale.x")), 1.15 - 0.3 * (0.15 / 0.65), 1e-3);
}

TEST_F(Animations, TransformKeyPathsCombineAndInterpolateOnAnArc) {
  auto l = Layer::make();
  auto rock = BasicAnimation::make("transform.rotation.z");
  rock->fromValue = 0.0, rock->toValue = 1.0, rock->duration = 1;
  auto bound = BasicAnimation::make("transform.translation.y");
  bound->fromValue = 0.0, bound->toValue = 10.0, bound->duration = 1;
  l->addAnimation(rock, "rock");
  l->addAnimation(bound, "bound");
  RunLoop::advance(0.5);
  auto p = l->presentation();
  // The two animations write different parts of one transform under separate keys, and neither may
  // wipe out the other's part.
  EXPECT_NEAR(num(p->value("transform.rotation.z")), 0.5, 1e-9);
  EXPECT_NEAR(num(p->value("transform.translation.y")), 5, 1e-9);
  // A whole-transform animation of a turn keeps the arm's length: the tip moves on a circle.
  const auto t = Transform3D::interpolate(Transform3D(), Transform3D::rotation(M_PI / 2, 0, 0, 1), 0.5);
  // Blending the matrix entries one by one would put the tip at (5, 5), only about 7.07 from the
  // centre.
  const QPointF tip = t.map({10, 0});
  EXPECT_NEAR(std::hypot(tip.x(), tip.y()), 10, 1e-9);
}

// A whole-transform turn goes the short way round, through 180 degrees when that is shorter.
TEST(TransformTurns, GoTheShortWayRound) {
  // From -100 to 100 is 200 degrees through 0 but 160 through 180, so halfway is 180. From 90 to
  // -120 the short way is 150 upwards, and 75 of that gives 165.
  const struct Case {
    double from, to, halfway;  // degrees
  } cases[] = {{0, 90, 45}, {-100, 100, 180}, {0, 200, -80}, {90, -120, 165}};
  const auto turn = [](double degrees) { return Transform3D::rotation(degrees * M_PI / 180, 0, 0, 1); };
  for (const Case& c : cases) {
    // Compares where a point lands instead of angles, so that angles a full turn apart count as
    // equal.
    const QPointF tip = Transform3D::interpolate(turn(c.from), turn(c.to), 0.5).map({10, 0});
    const QPointF want = turn(c.halfway).map({10, 0});
    EXPECT_NEAR(tip.x(), want.x(), 1e-9) << c.from << " to " << c.to;
    EXPECT_NEAR(tip.y(), want.y(), 1e-9) << c.from << " to " << c.to;
  }
}

// A layer given its final transform and then one part of it animated shows that part
// moving alone, from its from-value to its to-value, however the final transform reads:
// a half-turn about y must not come back as half-turns about x and z (a mirrored turn).
TEST_F(Animations, OnePartOfATransformMovesAloneWhateverTheRestHolds) {
  // Pairs the key paths of one axis with the functions that build the same turn and stretch
  // directly, which supply the expected matrices.
  struct Axis {
    const char* rotation;
    const char* scale;
    Transform3D (*turn)(double);
    Transform3D (*stretch)(double);
  };
  const Axis axes[] = {
      {"transform.rotation.x", "transform.scale.x", [](double a) { return Transform3D::rotation(a, 1, 0, 0); },
       [](double s) { return Transform3D::scale(s, 1, 1); }},
      {"transform.rotation.y", "transform.scale.y", [](double a) { return Transform3D::rotation(a, 0, 1, 0); },
       [](double s) { return Transform3D::scale(1, s, 1); }},
      {"transform.rotation.z", "transform.scale.z", [](double a) { return Transform3D::rotation(a, 0, 0, 1); },
       [](double s) { return Transform3D::scale(1, 1, s); }},
  };
  // What stays around the moving part: nothing; a shift and a perspective with a shrink
  // (around a turn) or a turn about z (around a scale).
  const auto plain = [](const Transform3D& m) { return m; };
  const auto shifted = [](Transform3D t) {
    t.m41 = 12, t.m42 = -7, t.m34 = -1.0 / 1400;
    return t;
  };
  const auto aroundTurn = [&](const Transform3D& m) { return shifted(Transform3D::scale(0.8, 0.8, 0.8) * m); };
  const auto aroundScale = [&](const Transform3D& m) { return shifted(m * Transform3D::rotation(0.3, 0, 0, 1)); };
  // A turn of pi and one of -pi end in practically the same matrix, so the way round has to come
  // from the animated values and not from the model. 1.9 and -1.98 lie past a quarter turn, where
  // angles read back from a matrix can come out differently.
  const double turns[] = {0, M_PI / 2, M_PI, -M_PI, 1.9, -1.98};
  // Going from 1 to -1 passes through 0 at halfway, where the matrix is flat and has no turn left
  // in that axis to read back.
  const double scales[] = {1, -1, -0.55};
  using Rest = std::function<Transform3D(const Transform3D&)>;
  // Runs the same move twice, once bare and once inside the given surroundings. The formula builds
  // the moving part for any value, so it serves both for the final model transform and for the
  // expected one at each moment.
  auto check = [&](const char* key, double from, double to, auto formula, const char* what, const Rest& around) {
    for (const Rest& rest : {Rest(plain), around}) {
      auto l = Layer::make();
      l->setTransform(rest(formula(to)));
      auto a = BasicAnimation::make(key);
      a->fromValue = from, a->toValue = to, a->duration = 1;
      a->fillMode = FillMode::Forwards, a->removedOnCompletion = false;  // 100 % is the animation's too
      l->addAnimation(a, "move");
      for (double f : {0.0, 0.25, 0.5, 0.75, 1.0}) {
        // The first reading is taken at 0 % before time moves; the other four follow at
        // quarter-second steps of the one-second animation.
        if (f > 0) RunLoop::advance(0.25);
        // The part itself moves linearly. The whole expected matrix is then rebuilt from that
        // value inside the same surroundings, so a change in any other part shows up as well.
        const double v = from + (to - from) * f;
        const Transform3D want = rest(formula(v)), got = l->presentation()->transform();
        for (int i = 0; i < 16; ++i)
          ASSERT_NEAR((&got.m11)[i], (&want.m11)[i], 1e-6)
              << key << " " << what << " to " << to << " at " << f * 100 << " % entry " << i;
      }
    }
  };
  for (const auto& axis : axes) {
    for (double to : turns) check(axis.rotation, 0.0, to, axis.turn, "turn", aroundTurn);
    for (double to : scales) check(axis.scale, 1.0, to, axis.stretch, "scale", aroundScale);
  }
  // Another part already turned stays as it is while y moves past a quarter turn.
  check(
      "transform.rotation.y", 0.0, -M_PI,
      [](double a) { return Transform3D::rotation(a, 0, 1, 0) * Transform3D::rotation(0.3, 0, 0, 1); }, "with z",
      aroundTurn);
}

TEST_F(Animations, PauseAndResumeBySpeedAndTimeOffset) {
  auto parent = Layer::make();
  auto l = Layer::make();
  parent->addSublayer(l);
  auto a = BasicAnimation::make("opacity");
  a->fromValue = 0.0, a->toValue = 1.0, a->duration = 10;
  l->addAnimation(a, "fade");
  RunLoop::advance(3);
  // Pause as the panels do: freeze the layer's time where it stands.
  const double frozen = parent->convertTime(Clock::media(), nullptr);
  // At speed 0 the layer's time no longer follows its parent's and stands at its time offset,
  // which is why the offset has to be the moment just taken. The sublayer's fade stops at 3 of 10
  // seconds, or 0.3.
  parent->setSpeed(0);
  parent->setTimeOffset(frozen);
  RunLoop::advance(5);
  EXPECT_NEAR(opacityNow(*l), 0.3, 1e-9);
  // Resume: speed 1, offset 0, begin time so that the layer's time goes on from there.
  const double t = parent->timeOffset();
  // The frozen time was saved in t above, since the offset that holds it is cleared next.
  parent->setSpeed(1);
  parent->setTimeOffset(0);
  parent->setBeginTime(0);
  // The conversion must see speed 1, offset 0 and begin time 0, so those are set first. After five
  // paused seconds it gives t + 5, the begin time becomes 5, and the layer's time is t again.
  parent->setBeginTime(parent->convertTime(Clock::media(), nullptr) - t);
  EXPECT_NEAR(opacityNow(*l), 0.3, 1e-9);
  RunLoop::advance(2);
  EXPECT_NEAR(opacityNow(*l), 0.5, 1e-9);
  // Ten seconds have gone on the clock, the fade's whole duration, but just five in the layer's
  // time, so it must still be there.
  ASSERT_NE(l->animationForKey("fade"), nullptr);
  RunLoop::advance(5.01);
  EXPECT_EQ(l->animationForKey("fade"), nullptr);  // ends on the resumed clock, not the old one
}

TEST_F(Animations, TransactionCompletionRunsOnceAfterItsAnimation) {
  auto l = Layer::make();
  int done = 0;
  Transaction::animate(
      0.5, [&] { l->setOpacity(0); }, std::nullopt, [&] { ++done; });
  // The model takes the new value at once; only the presentation moves there over the half second.
  EXPECT_EQ(l->opacity(), 0);
  RunLoop::advance(0.25);
  EXPECT_GT(opacityNow(*l), 0.1);  // implicit animation from 1
  EXPECT_EQ(done, 0);
  RunLoop::advance(0.3);
  EXPECT_EQ(done, 1);
  RunLoop::advance(5);
  EXPECT_EQ(done, 1);
  // Explicit animations in the transaction count too; without any it runs next turn.
  Transaction::begin();
  Transaction::setCompletionBlock([&] { ++done; });
  auto a = BasicAnimation::make("opacity");
  a->fromValue = 1.0, a->toValue = 0.0, a->duration = 1, a->fillMode = FillMode::Forwards;
  // The animation stays on the layer after its end, so the completion has to go by the time it
  // ends and not by its removal.
  a->removedOnCompletion = false;
  l->addAnimation(a, "fall");
  Transaction::commit();
  RunLoop::advance(0.9);
  EXPECT_EQ(done, 1);
  RunLoop::advance(0.2);
  EXPECT_EQ(done, 2);
  Transaction::begin();
  Transaction::setCompletionBlock([&] { ++done; });
  Transaction::commit();
  RunLoop::drain();
  EXPECT_EQ(done, 3);
}

TEST_F(Animations, ImplicitAnimationsOnlyWhenTheTransactionAsks) {
  auto l = Layer::make();
  // Outside a transaction with a duration a change takes effect at once and adds no animation. The
  // bare begin and commit below behave the same way.
  l->setOpacity(0.2);
  EXPECT_FALSE(l->hasAnimations());
  Transaction::begin();
  l->setOpacity(0.4);
  Transaction::commit();
  EXPECT_FALSE(l->hasAnimations());
  Transaction::begin();
  Transaction::setAnimationDuration(1);
  Transaction::begin();
  // The setting belongs to the inner transaction alone and ends with its commit. The duration
  // asked for by the outer one is overruled only in between.
  Transaction::setDisableActions(true);
  l->setOpacity(0.6);
  Transaction::commit();
  EXPECT_FALSE(l->hasAnimations());
  l->setPosition({10, 0});  // the outer transaction still asks
  Transaction::commit();
  EXPECT_NE(l->animationForKey("position"), nullptr);
}

TEST_F(Animations, RemovingEarlyTellsOnStopOnce) {
  auto l = Layer::make();
  int stops = 0;
  bool finished = true;
  auto a = BasicAnimation::make("opacity");
  a->toValue = 0.0, a->duration = 1;
  // The flag is false when the animation is taken off before its end. It starts out true here so
  // that a missing call can't look like the right answer.
  a->onStop = [&](bool f) { ++stops, finished = f; };
  l->addAnimation(a, "x");
  l->removeAnimationForKey("x");
  // Goes past the time at which the animation would have ended, to catch a second call from there.
  RunLoop::advance(2);
  EXPECT_EQ(stops, 1);
  EXPECT_FALSE(finished);
}

TEST_F(Animations, FadeTransitionShowsTheOldRenderingFadingOut) {
  auto root = canvas(20, 20);
  auto l = box({0, 0, 20, 20}, Qt::red);
  root->addSublayer(l);
  // Added while the box is still red, so red is the old rendering that fades out. The blue set
  // afterwards lies beneath it.
  l->addAnimation(Transition::fade(1), "transition");
  l->setBackgroundColor(Qt::blue);
  RunLoop::advance(0.25);
  QColor c = at(live(*root), 10, 10);
  // A quarter of the way through, an even fade leaves about 191 of 255 red; at three quarters it
  // is about 64 red and 191 blue.
  EXPECT_GT(c.red(), 150);
  RunLoop::advance(0.5);
  c = at(live(*root), 10, 10);
  EXPECT_GT(c.blue(), 150);
  EXPECT_LT(c.red(), 100);
}

TEST_F(Animations, ModelOnlyRenderingIgnoresRunningAnimations) {
  auto root = canvas(20, 20);
  auto l = box({0, 0, 20, 20}, Qt::red);
  root->addSublayer(l);
  auto a = BasicAnimation::make("opacity");
  a->fromValue = 0.0, a->toValue = 0.0, a->duration = 10;
  l->addAnimation(a, "hide");
  // The animation holds opacity at 0 throughout while the model stays at 1. The plain rendering
  // therefore shows the red box, and the live one shows nothing.
  EXPECT_TRUE(isRed(at(renderImage(*root, 1), 10, 10)));
  EXPECT_TRUE(isClear(at(live(*root), 10, 10)));
}

}  // namespace
}  // namespace bk::test
