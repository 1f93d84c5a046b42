/*
 * Plays a snowball exchange as layer animations: hit() flies the user's ball, landed() counts it
 * and starts the splat and the flinch, and enough hits in a run lead to throwBack(). The answer
 * flies in a separate panel, which is kept between throws and reused on the same screen. Stages
 * follow each other by run loop delays and a timer, not by animation callbacks, so a changed
 * duration needs its matching delay changed too. Delayed steps hold alive_ weakly and test it
 * before they touch the fight. throwing_ lets one answer run at a time, from the wind-up until the
 * glass is clear.
 */
#include "snow/SnowmanFight.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/Clock.h"
#include "platform/Events.h"
#include "platform/Random.h"
#include "platform/Screens.h"
#include "platform/WindowLevel.h"
#include "platform/Workspace.h"
#include "platform/layers/Animation.h"
#include "platform/layers/Layer.h"
#include "platform/layers/Transaction.h"
#include "runtime/Art.h"
#include "runtime/DecorationPanel.h"
#include "runtime/Displays.h"
#include "runtime/Timer.h"
#include "snow/SnowmanGestures.h"
#include "snow/SnowmanLayout.h"
#include "snow/SnowmanView.h"
#include "store/AdventStore.h"

namespace bk {
namespace {

// The splat melts down the glass slowly; 20 frames a second carry it and his snowball.
constexpr double kFlightFrame = 1.0 / 20;

// A missing picture gives a layer with empty contents but the right size, so callers animate and
// remove it just the same and nothing shows.
std::shared_ptr<Layer> picture(const QString& name, QSizeF size) {
  auto l = Layer::make();
  const auto image = Art::picture(name);
  l->setContents(image ? *image : QImage());
  l->setContentsGravity(ContentsGravity::ResizeAspect);
  l->setBounds(QRectF(QPointF(0, 0), size));
  return l;
}

// An animation that keeps its end state, starting `delay` seconds from now.
void keepEnd(Animation& a, const Layer& layer, double delay) {
  // The start is in the layer's own time. Only the end is filled, so until the delay has passed
  // the layer shows its plain values; these must match the animation's first value or it jumps.
  // The held end state stays until the layer is removed, which is left to the caller.
  a.beginTime = layer.localTime() + delay;
  a.fillMode = FillMode::Forwards;
  a.removedOnCompletion = false;
}

// Turning by `angle` about the shoulder of an arm layer (lower left of its picture).
Transform3D aboutShoulder(const Layer& arm, double angle) {
  // The shoulder as an offset from the point the layer turns about: for an arm of 100 x 60 it is
  // 42 to the left and 18 down. The shoulder is moved to that point, the arm is turned, and the
  // shift is undone, so the shoulder stays still.
  const double sx = -0.42 * arm.bounds().width(), sy = -0.3 * arm.bounds().height();
  return Transform3D::translation(-sx, -sy) * Transform3D::rotation(angle, 0, 0, 1) * Transform3D::translation(sx, sy);
}

}  // namespace

SnowmanFight::SnowmanFight(SnowmanView& view, AdventStore& store) : view_(view), store_(store) {}

SnowmanFight::~SnowmanFight() {
  *alive_ = false;
  // The steps still pending do nothing once the fight is gone, so a panel in mid-throw has to be
  // taken off the screen here.
  if (throwPanel_) throwPanel_->orderOut();
}

void SnowmanFight::hit(QPointF p) {
  // Aim at the ball whose rim is nearest: a click beside him lands just inside it.
  QPointF target = p;
  const Layer* nearest = nullptr;
  double best = std::numeric_limits<double>::infinity();
  // The distance to a rim is negative inside a ball, so a click within two overlapping balls picks
  // the one it lies deeper in. With no balls the click point itself stays the target.
  for (const auto& [id, layer] : view_.ballLayers()) {
    const QPointF d = p - layer->position();
    const double rim = std::hypot(d.x(), d.y()) - layer->frame().width() / 2;
    if (rim < best) best = rim, nearest = layer.get();
  }
  if (nearest) {
    const QPointF c = nearest->position(), d = p - c;
    // The target is held within 0.85 of the radius: with a radius of 100, a click 130 from the
    // centre lands at 85, and so does one at 90, while one at 50 stays where it is.
    const double r = 0.85 * nearest->frame().width() / 2, len = std::hypot(d.x(), d.y());
    if (len > r && len > 0) target = c + d * (r / len);
  }
  const double u = SnowmanLayout(store_.snowmanScale()).scale;
  auto ball = picture("snowman_ball", {30 * u, 30 * u});
  ball->setZPosition(4000);
  // The layer rests at the target from the start and the flight is only an animation over it, so
  // there is no jump when that ends.
  Transaction::withoutActions([&] { ball->setPosition(target); });
  view_.layer()->addSublayer(ball);
  auto scale = BasicAnimation::make("transform.scale");
  scale->fromValue = 3.6;
  scale->toValue = 1.0;
  auto move = BasicAnimation::make("position");
  // The ball comes from below and to the right, 3.6 times its size, and shrinks as it nears him.
  move->fromValue = QPointF(target.x() + 30 * u, target.y() - 90 * u);
  move->toValue = target;
  auto fly = AnimationGroup::make();
  fly->animations = {scale, move};
  fly->duration = 0.32;
  fly->timingFunction = MediaTimingFunction::easeIn();
  ball->addAnimation(fly, "fly");
  // The delay equals the flight's duration. The closure owns the ball, so it is removed even if
  // the fight has gone by then; only landed() needs the fight alive.
  RunLoop::after(0.32, [this, ball, target, alive = std::weak_ptr<bool>(alive_)] {
    ball->removeFromSuperlayer();
    if (!alive.expired()) landed(target);
  });
}

void SnowmanFight::landed(QPointF p) {
  const double now = Clock::media();
  // A pause of more than 8 seconds starts the count again at 1, this hit included.
  hits_ = now - lastHit_ > 8 ? 1 : hits_ + 1;
  lastHit_ = now;
  splatOnHim(p, SnowmanLayout(store_.snowmanScale()).scale);
  flinch();
  // Hits within 6 seconds of the last throw still count. If a throw is decided at 2 s, hits at 3,
  // 4 and 5 s bring the count to 3 without an answer, and one at 8.5 s then triggers it at once.
  // The count and time are spent here, even if throwBack() later declines.
  if (hits_ >= 3 && now - lastThrow_ > 6) {
    hits_ = 0;
    lastThrow_ = now;
    RunLoop::after(0.7, [this, alive = std::weak_ptr<bool>(alive_)] {
      if (!alive.expired()) throwBack();
    });
  }
}

void SnowmanFight::splatOnHim(QPointF p, double u) {
  const auto& root = view_.layer();
  const double side = std::max(66.0, 80 * u);
  auto splat = picture("splat_0", {side, side});
  splat->setZPosition(2900);
  Transaction::withoutActions([&] { splat->setPosition({p.x(), p.y() - 0.1 * side}); });
  root->addSublayer(splat);
  splat->addAnimation(KeyframeAnimation::make("transform.scale", {0.3, 1.12, 1.0}, {0, 0.6, 1}, 0.18, std::nullopt),
                      "pop");
  auto fade = BasicAnimation::make("opacity");
  fade->fromValue = 1.0;
  fade->toValue = 0.0;
  fade->duration = 1.2;
  // The fade runs from 3.2 to 4.4 seconds and its end is held, so the splat stays invisible until
  // it is removed at 4.6.
  keepEnd(*fade, *splat, 3.2);
  splat->addAnimation(fade, "fade");

  // Crumbs fly up and out to either side and drop below the landing point.
  for (int i = 0; i < 9; ++i) {
    const double s = uniform(4, 8) * u;
    auto crumb = Layer::make();
    crumb->setBounds(QRectF(0, 0, s, s));
    crumb->setBackgroundColor(QColor::fromRgbF(0.97, 0.98, 1, 1));
    crumb->setCornerRadius(s / 2);
    crumb->setZPosition(2950);
    Transaction::withoutActions([&] { crumb->setPosition(p); });
    root->addSublayer(crumb);
    // The angle keeps 0.2 radians clear of the horizontal, so each crumb rises at first; the sign
    // of its cosine picks the side.
    const double a = uniform(0.2, M_PI - 0.2), d = uniform(18, 40);
    // Up and out along a quadratic curve, sampled once rather than measured every frame.
    const QPointF control(p.x() + std::cos(a) * d * u, p.y() + 0.8 * std::sin(a) * d * u);
    const QPointF end(p.x() + 1.4 * std::cos(a) * d * u, p.y() - uniform(30, 60) * u);
    auto along = KeyframeAnimation::make("position");
    // Thirteen points of the curve. For a crumb going straight up with d = 30 and a drop of 45,
    // the height is 0.75u above the landing point halfway and 45u below it at the end.
    for (int k = 0; k <= 12; ++k) {
      const double t = k / 12.0;
      along->values.push_back((1 - t) * (1 - t) * p + 2 * (1 - t) * t * control + t * t * end);
    }
    auto fadeOut = BasicAnimation::make("opacity");
    fadeOut->fromValue = 1.0;
    fadeOut->toValue = 0.0;
    auto burst = AnimationGroup::make();
    burst->animations = {along, fadeOut};
    burst->duration = uniform(0.5, 0.8);
    burst->timingFunction = MediaTimingFunction::easeIn();
    keepEnd(*burst, *crumb, 0);
    crumb->addAnimation(burst, "burst");
    // Faded out, it leaves at once: nothing is left for later frames to work through.
    RunLoop::after(burst->duration, [crumb] { crumb->removeFromSuperlayer(); });
  }

  RunLoop::after(4.6, [splat] { splat->removeFromSuperlayer(); });
}

void SnowmanFight::flinch() {
  const double u = SnowmanLayout(store_.snowmanScale()).scale;
  const auto shake = KeyframeAnimation::make("transform.translation.x", {0.0, 7 * u, -4 * u, 2 * u, 0.0}, {}, 0.45,
                                             MediaTimingFunction::easeOut());
  for (const auto& [id, layer] : view_.ballLayers()) layer->addAnimation(shake, "flinch");
  for (const auto& piece : view_.model().pieces) {
    const auto it = view_.pieceLayers().find(piece.id);
    // Pieces not yet placed, lying off him or without a layer do not shake with the balls.
    if (!piece.placed || view_.down().contains(piece.id) || it == view_.pieceLayers().end()) continue;
    it->second->addAnimation(shake, "flinch");
    if (piece.kind == "hat")
      it->second->addAnimation(KeyframeAnimation::make("transform.rotation.z", {0.0, -0.22, 0.14, -0.06, 0.0}, {}, 0.7,
                                                       MediaTimingFunction::easeOut()),
                               "wobble");
  }
}

void SnowmanFight::throwBack() {
  const auto w = view_.window();
  // Tested when the 0.7 second pause is over, not when the hit landed, so melting that began in
  // between still stops the throw.
  if (reduceMotion() || view_.melt() >= 0.02 || throwing_ || !w) return;
  const auto arm = SnowmanGestures::unflippedArm(view_);
  if (!arm) return;
  std::optional<Screen> screen = Displays::screen(w->frame());
  if (!screen) {
    const auto all = Screens::shared().all();
    if (all.empty()) return;
    screen = all.front();
  }

  // He raises the arm back, holds it, swings it forward past its rest and lets it return.
  std::vector<LayerValue> swing;
  // The repeated 0.75 is the hold, from 0.36 to 0.495 seconds of the 0.9. Each turn is combined
  // with the arm's own transform, so the swing starts and ends exactly at its rest.
  for (const double angle : {0.0, 0.75, 0.75, -0.5, 0.0})
    swing.push_back(aboutShoulder(*arm, angle) * arm->transform());
  auto windUp =
      KeyframeAnimation::make("transform", swing, {0, 0.4, 0.55, 0.72, 1}, 0.9, MediaTimingFunction::easeInEaseOut());
  arm->addAnimation(windUp, "throw");

  const double u = SnowmanLayout(store_.snowmanScale()).scale;
  const QRectF armFrame = arm->frame();
  // With y up, topLeft() is the panel's lower left corner and bottom() the arm's upper edge, so
  // the hand is just inside the upper right corner of the arm's frame.
  const QPointF hand = w->frame().topLeft() + QPointF(armFrame.right() - 6 * u, armFrame.bottom() - 6 * u);
  const QPointF pointer = Events::shared().pointer();

  // He aims at the pointer, but never within 140 points of the screen's edges.
  const QRectF screenFrame = screen->frame;
  const QPointF aim = pointer - screenFrame.topLeft();
  // On a screen 1920 wide a pointer at x = 1900 gives 1780 and one at 50 gives 140. A pointer on
  // another display is pulled to the near side of his screen. If a side is under 280 points the
  // upper limit wins.
  const QPointF onScreen(std::min(std::max(aim.x(), 140.0), screenFrame.width() - 140),
                         std::min(std::max(aim.y(), 140.0), screenFrame.height() - 140));
  // The panel covers the flight and the splat, not the whole screen: a smaller bitmap to
  // make, clear and put as it shows.
  const QRectF where = flightReach(hand - screenFrame.topLeft(), onScreen)
                           .intersected(QRectF(QPointF(), screenFrame.size()))
                           .translated(screenFrame.topLeft())
                           .toAlignedRect();

  // The kept panel serves again only while it lies on the same screen, compared by name; otherwise
  // it is hidden and replaced.
  std::shared_ptr<Layer> flight;
  if (throwPanel_ && throwPanel_->contentLayer() && Displays::screen(throwPanel_->frame()) &&
      Displays::screen(throwPanel_->frame())->name == screen->name) {
    if (throwPanel_->frame() != where) {
      throwPanel_->setFrame(where);
      Transaction::withoutActions([&] { throwPanel_->contentLayer()->setFrame(QRectF(QPointF(), where.size())); });
    }
    throwPanel_->orderFrontRegardless();
    flight = throwPanel_->contentLayer();
  } else {
    if (throwPanel_) throwPanel_->orderOut();
    Flight made = flightWindow(where);
    throwPanel_ = made.panel;
    flight = made.layer;
  }
  // Set only after the early returns, so a throw that never started does not block later ones.
  throwing_ = true;

  // Both points are turned from global into flight layer points by taking off the panel's lower
  // left corner.
  const QPointF start = hand - where.topLeft();
  const QPointF target = onScreen + screenFrame.topLeft() - where.topLeft();
  // The ball leaves as the arm comes forward: the swing's foremost key lies at 0.72 of 0.9
  // seconds, about 0.65.
  RunLoop::after(0.62, [this, start, target, flight, alive = std::weak_ptr<bool>(alive_)] {
    if (alive.expired()) return;
    auto ball = picture("snowman_ball", {16, 16});
    Transaction::withoutActions([&] { ball->setPosition(start); });
    flight->addSublayer(ball);
    const QPointF control = arcControl(start, target);
    // It swells from 16 to 112 points as it comes at the viewer.
    flightTimer_ = step(
        0.45,
        [ball, start, control, target](double t) {
          ball->setPosition((1 - t) * (1 - t) * start + 2 * (1 - t) * t * control + t * t * target);
          // Growth goes with the square of t, so most of it comes late: halfway the ball is 40
          // points across.
          ball->setAffineTransform(QTransform::fromScale(1 + 6 * t * t, 1 + 6 * t * t));
        },
        [this, ball, target, flight, alive = std::weak_ptr<bool>(alive_)] {
          ball->removeFromSuperlayer();
          // The callback also runs at once when the splat pictures are missing, so throwing_ is
          // cleared either way.
          splatOnGlass(target, flight, [this, alive] {
            if (alive.expired()) return;
            throwing_ = false;
            // Between throws the panel is taken off the screen.
            if (throwPanel_) throwPanel_->orderOut();
          });
        });
  });
}

QPointF SnowmanFight::arcControl(QPointF start, QPointF target) {
  // The curve only bends towards this point: from (0, 0) to (400, 0) it is (200, 120), and the
  // ball passes at a height of 60.
  return {(start.x() + target.x()) / 2, std::max(start.y(), target.y()) + 120};
}

QRectF SnowmanFight::flightReach(QPointF start, QPointF target) {
  // The arc keeps within its three points' box; the ball is 112 points across at the end.
  const QPointF control = arcControl(start, target);
  const QRectF arc = QRectF(start, target).normalized().united(QRectF(control, control)).adjusted(-58, -58, 58, 58);
  // The splat: 320 points, squashed to 1.18 wide and 1.04 tall, 32 below the hit, sliding 24 lower.
  const QRectF splat(target.x() - 190, target.y() - 32 - 24 - 168, 380, 24 + 2 * 168);
  // The splat's box reaches from 224 below the hit to 136 above it. For a hit 140 above the
  // screen's bottom that is 84 points too low, which throwBack() trims to the screen.
  return arc.united(splat);
}

SnowmanFight::Flight SnowmanFight::flightWindow(const QRectF& frame) {
  Flight f;
  f.panel = DecorationPanel::make(frame, true, WindowLevel::status);
  f.panel->staysWherePut = true;
  f.layer = Layer::make();
  Transaction::withoutActions([&] { f.layer->setFrame(QRectF(QPointF(), frame.size())); });
  f.panel->setContentLayer(f.layer, kFlightFrame);
  // The caller measures the flight's start and target from the corner of this frame, so the panel
  // has to sit exactly there.
  if (f.panel->frame() != frame) f.panel->setFrame(frame);
  f.panel->orderFrontRegardless();
  return f;
}

std::shared_ptr<Timer> SnowmanFight::step(double duration, std::function<void(double)> body,
                                          std::function<void()> then) {
  const double start = Clock::media();
  // As often as the flight's panel draws: steps in between would never show.
  auto timer =
      Timer::make(kFlightFrame, true, [start, duration, body = std::move(body), then = std::move(then)](Timer& t) {
        // The fraction comes from the clock, not from counting ticks, so late ticks skip ahead
        // instead of stretching the flight. It is capped at 1, so body gets the exact end position
        // once before then runs.
        const double f = std::min((Clock::media() - start) / duration, 1.0);
        Transaction::withoutActions([&] { body(f); });
        if (f >= 1) {
          t.invalidate();
          then();
        }
      });
  timer->schedule();
  return timer;
}

void SnowmanFight::splatOnGlass(QPointF p, const std::shared_ptr<Layer>& flight, std::function<void()> done) {
  std::vector<LayerValue> frames;
  for (int i = 0; i < 6; ++i)
    if (const auto image = Art::picture("splat_" + QString::number(i))) frames.push_back(*image);
  // The melt has six key times, one for each picture, so with fewer there is no splat at all and
  // done is called before this returns.
  if (frames.size() < 6) {
    done();
    return;
  }
  auto splat = Layer::make();
  splat->setContents(std::get<QImage>(frames.front()));
  splat->setContentsGravity(ContentsGravity::ResizeAspect);
  splat->setBounds(QRectF(0, 0, 320, 320));
  Transaction::withoutActions([&] { splat->setPosition({p.x(), p.y() - 32}); });
  flight->addSublayer(splat);

  // It hits flat and wide, then settles.
  splat->addAnimation(KeyframeAnimation::make("transform",
                                              {Transform3D::scale(0.35, 0.35), Transform3D::scale(1.18, 0.84),
                                               Transform3D::scale(0.96, 1.04), Transform3D::identity()},
                                              {0, 0.45, 0.75, 1}, 0.24, std::nullopt),
                      "squash");
  auto melt =
      KeyframeAnimation::make("contents", frames, {0, 0.18, 0.38, 0.58, 0.78, 1}, 2.6, MediaTimingFunction::easeIn());
  keepEnd(*melt, *splat, 0.7);
  splat->addAnimation(melt, "melt");
  auto slide = BasicAnimation::make("position.y");
  // Starts at the layer's resting height, so nothing jumps when the slide sets in after 0.9
  // seconds.
  slide->fromValue = p.y() - 32;
  slide->toValue = p.y() - 32 - 24;
  slide->duration = 2.9;
  slide->timingFunction = MediaTimingFunction::easeIn();
  keepEnd(*slide, *splat, 0.9);
  splat->addAnimation(slide, "slide");
  auto fade = BasicAnimation::make("opacity");
  fade->fromValue = 1.0;
  fade->toValue = 0.0;
  fade->duration = 0.9;
  fade->timingFunction = MediaTimingFunction::easeIn();
  keepEnd(*fade, *splat, 2.9);
  splat->addAnimation(fade, "fade");

  // Melt ends at 3.3 seconds, slide and fade both at 3.8; the held fade keeps the splat hidden
  // until this removes it.
  RunLoop::after(3.9, [splat, done = std::move(done)] {
    splat->removeFromSuperlayer();
    done();
  });
}

}  // namespace bk
