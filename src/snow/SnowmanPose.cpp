// How a melting snowman sags and where his pieces go: worn on the shrinking balls and
// turned with the gaze, or lying on the heap of melted snow once they have fallen.
#include <algorithm>
#include <cmath>

#include "platform/Workspace.h"
#include "platform/layers/EmitterLayer.h"
#include "platform/layers/GradientLayer.h"
#include "platform/layers/Layer.h"
#include "platform/layers/Transaction.h"
#include "runtime/Art.h"
#include "snow/SnowmanLayout.h"
#include "snow/SnowmanView.h"
#include "store/AdventStore.h"

namespace bk {
namespace {

// Turns a vector about the origin, counterclockwise where y points up: (1, 0) turned by a quarter
// circle becomes (0, 1).
QPointF rotated(QPointF q, double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  return {q.x() * c - q.y() * s, q.x() * s + q.y() * c};
}

// Size factor of a ball for a given melt: 1 at no melt, 0.525 at half and 0.05 at full melt. The
// lower bound keeps the factor positive even if rounding or a larger melt were to push the formula
// below it.
double shrink(double melt) { return std::max(1 - 0.95 * melt, 0.05); }

}  // namespace

// Lists the balls from lowest to highest; the position in this list is the index that
// effectiveMelt() and remains() work with. Balls of equal height keep their model order, so the
// index does not flicker between calls. The pointers lead into model_.balls and hold until that
// vector is changed.
std::vector<const SnowBall*> SnowmanView::heightOrder() const {
  std::vector<const SnowBall*> order;
  for (const auto& b : model_.balls) order.push_back(&b);
  std::stable_sort(order.begin(), order.end(), [](const SnowBall* a, const SnowBall* b) { return a->y < b->y; });
  return order;
}

// While he refreezes the upper balls stay melted longer than the lower ones.
double SnowmanView::effectiveMelt(int index) const {
  // An exponent below 1 raises a fraction. At a melt of 0.25 the lowest ball uses 0.25, the second
  // about 0.47 and higher ones about 0.62, so he grows back from the ground up.
  if (!regrowing_ || melt_ <= 0) return melt_;
  return std::pow(melt_, index == 0 ? 1.0 : index == 1 ? 0.55 : 0.35);
}

// Works out how far each ball sinks and how much it shrinks, going from the bottom up because
// every ball also comes down by what was lost beneath it. With radii 50 and 40 at half melt, both
// factors are 0.525: the lower ball drops 23.75 + 7.5 = 31.25 and passes on 7.5 + 42.75 = 50.25,
// so the upper one drops 19 + 50.25 = 69.25. Below a tiny melt the table is empty, and worn() then
// uses the pieces' model positions.
SnowmanView::SagTable SnowmanView::sag() const {
  SagTable table;
  if (melt_ <= 0.001) return table;
  double sink = 0;
  const auto order = heightOrder();
  for (std::size_t i = 0; i < order.size(); ++i) {
    const double r = order[i]->radius;
    const double w = shrink(effectiveMelt(int(i)));
    // The lowest ball has nothing under it to lose, so its extra sinking comes from its own
    // radius, and the balls above inherit it.
    if (i == 0) sink = 0.3 * r * melt_;
    table[order[i]->id] = Sag{r * (1 - w) + sink, w, w};
    sink += 1.8 * r * (1 - w);
  }
  return table;
}

double SnowmanView::remains(const SnowBall& ball) const {
  const auto order = heightOrder();
  const auto at = std::find_if(order.begin(), order.end(), [&](const SnowBall* b) { return b->id == ball.id; });
  const int i = at == order.end() ? 0 : int(at - order.begin());
  const double limit = regrowing_ ? 0.86 : i == 0 ? 0.8 : 0.9;
  const double x = regrowing_ ? effectiveMelt(i) : melt_;
  return std::clamp((limit - x) / 0.14, 0.0, 1.0);
}

// Turns a ball's size factor into the scale of a piece on it. Pieces shrink less than the snow: at
// a factor of 0.05 a hat still has 0.525 of its size, and the kinds without a rule of their own
// stop at 0.3.
double SnowmanView::pieceScale(const QString& kind, double size) {
  if (kind == "hat") return 0.5 + 0.5 * size;
  if (kind == "scarf") return 0.45 + 0.55 * size;
  if (kind == "arm") return 0.55 + 0.45 * size;
  return std::max(size, 0.3);
}

// The eyes follow the pointer fully, the nose half as much and the smile a little.
QPointF SnowmanView::faceNudge(const SnowPiece& piece, const SnowBall* head) const {
  // The test against the head's id matters for coal, which serves for eyes and buttons alike: a
  // button sits on another ball and must not follow the pointer.
  if (!head || !piece.on || *piece.on != head->id) return {};
  if (piece.kind == "coal") return gaze_;
  if (piece.kind == "carrot") return 0.5 * gaze_;
  if (piece.kind == "smile") return 0.35 * gaze_;
  return {};
}

// Finds a piece's centre, turn and scale in yard units, which pose() and draw() then convert to
// the view. A piece in down_ takes its place from fallen(), and goes on to the ordinary rules
// below if there is no ball to lie beside.
SnowmanView::Placement SnowmanView::worn(const SnowPiece& piece, const SnowBall* head, const SagTable& sag) const {
  if (down_.contains(piece.id))
    if (const auto lying = fallen(piece)) return *lying;
  QPointF at(piece.x, piece.y);
  double scale = 1;
  // Looks up without inserting, and gives null for a ball that has no entry, which the cases below
  // take as no sag. The pointer leads into the caller's table.
  const auto entryFor = [&](const QUuid& id) -> const Sag* {
    const auto it = sag.find(id);
    return it == sag.end() ? nullptr : &it->second;
  };
  const Sag* headSag = head ? entryFor(head->id) : nullptr;
  if (piece.kind == "scarf" && headSag) {
    // The scarf follows the lower edge of the head.
    at = {head->x + (piece.x - head->x) * headSag->wide, piece.y - headSag->drop + (1 - headSag->tall) * head->radius};
    scale = 0.45 + 0.55 * headSag->wide;
  } else if (piece.kind == "hat" && headSag && piece.on == head->id) {
    // The brim keeps its distance above the top of the head and shrinks half as fast.
    const double hh = SnowPiece::size("hat").second;
    // This has to stay equal to the hat rule in pieceScale(), which fallen() uses, or the hat
    // would change size at the moment it drops.
    scale = 0.5 + 0.5 * headSag->wide;
    // The height is built from three parts: the sagged top of the head, the brim's original
    // distance from that top times the head's height factor, and half the scaled hat. A brim set 6
    // units below the top is thus 3 below it when the head is at half height.
    at = {head->x + (piece.x - head->x) * headSag->wide,
          (head->y - headSag->drop + headSag->tall * head->radius) +
              (piece.y - hh / 2 - (head->y + head->radius)) * headSag->tall + hh / 2 * scale};
  } else if (piece.on) {
    const Sag* g = entryFor(*piece.on);
    const auto ball =
        std::find_if(model_.balls.begin(), model_.balls.end(), [&](const SnowBall& b) { return b.id == *piece.on; });
    // Both the sag entry and the ball are needed; without either one the piece stays at its model
    // position at full scale.
    if (g && ball != model_.balls.end()) {
      at = {ball->x + (piece.x - ball->x) * g->wide, ball->y - g->drop + (piece.y - ball->y) * g->tall};
      scale = pieceScale(piece.kind, g->wide);
    }
  }
  // The gaze weakens as he melts, down to 30 percent of its reach at full melt.
  at += faceNudge(piece, head) * (1 - 0.7 * melt_);

  double turn = 0;
  if (piece.kind == "carrot") {
    turn = -0.25 * melt_;
  } else if (piece.kind == "arm") {
    // The arm droops about its shoulder.
    const double t = std::min(2.5 * melt_, 1.0);
    // The droop is complete at a melt of 0.4, and the flipped arm hangs much further than the
    // other: 0.85 against 0.3 radians.
    turn = piece.flipped ? -0.85 * t : -0.3 * t;
    // The vector from the shoulder to the centre of the picture. The layer turns about its centre,
    // so the centre is moved by the difference between the turned and the unturned vector, which
    // keeps the shoulder in place. pieceTransform() mirrors a flipped arm after turning it, which
    // reverses the turn on screen; hence the opposite sign here.
    const QPointF q(piece.flipped ? -59 * scale : 59 * scale, 40 * scale);
    at += rotated(q, piece.flipped ? -turn : turn) - q;
  } else if (piece.kind == "hat") {
    turn = -0.25 * std::min(1.6 * melt_, 1.0);
  }
  return {at, turn, scale};
}

// Gives a fallen piece its resting place around the lowest ball, or nothing when there are no
// balls. Sideways offsets are fractions of the spread, so with a radius of 50 the spread is 170
// and the hat lies 45.9 left of the ball's centre.
std::optional<SnowmanView::Placement> SnowmanView::fallen(const SnowPiece& piece) const {
  if (model_.balls.empty()) return std::nullopt;
  const SnowBall* base = &model_.balls.front();
  for (const auto& b : model_.balls)
    if (b.y < base->y) base = &b;
  const double r = base->radius, spread = 3.4 * r, foot = heapFoot(*base);
  // The scale is taken at the melt where the piece let go, not at the present one, so a piece on
  // the ground keeps its size while the snow goes on melting. For the hat that is a ball factor of
  // 0.335 and a scale of 0.6675.
  const double sc = pieceScale(piece.kind, shrink(letsGo(piece)));
  const auto [w, h] = SnowPiece::size(piece.kind);
  const double hs = h * sc;

  double x0 = base->x, lift = 0.5 * hs, turn = 0;
  bool onHeapTop = false;
  if (piece.kind == "hat") {
    x0 += spread * -0.27, lift = 0.22 * hs, turn = 0.42, onHeapTop = true;
  } else if (piece.kind == "scarf") {
    x0 += spread * 0.22, lift = 0.05 * hs, turn = 0.3, onHeapTop = true;
  } else if (piece.kind == "carrot") {
    x0 += spread * 0.22, lift = 0.5 * hs + 3, turn = -0.12;
  } else if (piece.kind == "smile") {
    x0 += spread * -0.2, lift = 0.4 * hs + 3, turn = 0.08;
  } else if (piece.kind == "arm") {
    x0 = piece.flipped ? base->x - 1.7 * r - 18 : base->x + 1.7 * r + 18, lift = 0.12 * hs, turn = -1.0;
  } else if (piece.kind == "coal") {
    // Coals are spread by their rank among the placed coals, so each one finds the same spot on
    // every call. The third has rank 2 and lies 0.06 of the spread to the left, lifted by 5; an
    // eighth would reuse the first offset.
    static constexpr double scatter[] = {-0.3, 0.31, -0.06, 0.08, -0.42, 0.44, 0.18};
    int j = 0;
    for (int n = 0; const auto& p : model_.pieces) {
      if (!p.placed || p.kind != "coal") continue;
      if (p.id == piece.id) {
        j = n;
        break;
      }
      ++n;
    }
    x0 += spread * scatter[j % 7], lift = j % 2 == 0 ? 5 : 9;
  }
  if (regrowing_) {
    // Pushed out of the ball growing back.
    const double reach = 0.45 * w * sc + remains(*base) * r * shrink(melt_);
    // A piece closer than the reach moves out to it on its own side: with the ball at 260 and a
    // reach of 60, a piece at 300 goes to 320. One exactly at the centre goes right.
    if (reach > std::abs(x0 - base->x)) x0 = x0 < base->x ? base->x - reach : base->x + reach;
  }
  const double half = 0.5 * w * sc + 4;
  // Keeps the piece within the 520 units of the yard with a margin of 4. This comes before the
  // ground height is looked up, since that height depends on the final x.
  const double x = std::min(std::max(x0, half), 520 - half);
  double y0 = onHeapTop ? heapTop(x, *base) : foot + 2;
  // The arms lie out beyond the sides of the ball, where the mound may stand higher than the foot
  // of the heap.
  if (piece.kind == "arm" && store_.snowmanMound()) y0 = std::max(foot + 2, moundTop(x));
  return Placement{{x, y0 + lift}, turn, sc};
}

// Height of the mound's surface at a yard x, as the upper half of an ellipse centred at 260, and 0
// beyond its ends. At full size with all its snow it is 105 in the middle and about 91 at x = 381,
// half way out. The height formula matches the one in draw(); if they part, things on the mound
// float or sink.
double SnowmanView::moundTop(double x) const {
  const double k = store_.snowmanSnow() <= 0.35 ? 0.35 : std::min(store_.snowmanSnow(), 1.0);
  const double a = std::max(250 * k - 8, 1.0);
  const double c = (x - 260) / a;
  return std::sqrt(std::max(1 - c * c, 0.0)) * 105 * (0.62 + 0.38 * model_.snowLeft()) * (0.75 + 0.25 * k);
}

// Where the melted heap begins: 48 on bare ground, otherwise sunk into the mound by 30 percent of
// the heap's height. The products run from left to right in floating point; putting 208 / 754 in
// brackets would make it an integer division giving 0.
double SnowmanView::heapFoot(const SnowBall& base) const {
  if (!store_.snowmanMound()) return 48;
  const double hw = (0.75 * melt_ + 0.95) * 2 * base.radius;
  const double H = (0.6 * melt_ + 0.55) * hw * 208 / 754;
  return std::max(moundTop(base.x) - 0.3 * H, 48.0);
}

// Surface of the heap at a yard x, falling to its foot at both ends. The crest is 3 percent of the
// width right of the ball: for a width of 100 around 260 it is at 263, and the ends are at 213 and
// 313. Width and height must match the slush in weather(), or the hat and scarf would not rest on
// it.
double SnowmanView::heapTop(double x, const SnowBall& base) const {
  const double foot = heapFoot(base);
  const double hw = (0.75 * melt_ + 0.95) * 2 * base.radius;
  if (hw <= 1) return foot;
  const double H = (0.6 * melt_ + 0.55) * hw * 208 / 754;
  const double u = (x - base.x) / hw + 0.5 - 0.53;
  const double q = 1 - (2 * u) * (2 * u);
  return q > 0 ? foot + std::pow(q, 0.6) * H : foot;
}

// Moves the existing layers to where the present melt, gaze and fallen pieces put them. It creates
// none, so a ball or piece that draw() has not yet given a layer is skipped.
void SnowmanView::pose() {
  const SnowmanLayout L(store_.snowmanScale());
  const double s = L.scale;
  const SnowBall* h = head();
  const SagTable T = sag();
  const bool still = bk::reduceMotion();
  Transaction::begin();
  Transaction::setAnimationDuration(0.25);
  for (const auto& ball : model_.balls) {
    const auto it = ballLayers_.find(ball.id);
    if (it == ballLayers_.end()) continue;
    const auto entry = T.find(ball.id);
    const Sag g = entry == T.end() ? Sag{} : entry->second;
    it->second->setPosition({L.yardLeft + ball.x * s, (ball.y - g.drop) * s});
    it->second->setAffineTransform(QTransform::fromScale(g.wide, g.tall));
    it->second->setOpacity(remains(ball));
  }
  for (const auto& piece : model_.pieces) {
    const auto it = pieceLayers_.find(piece.id);
    if (!piece.placed || it == pieceLayers_.end()) continue;
    Layer& layer = *it->second;
    const Placement p = worn(piece, h, T);
    const QPointF Q = L.toView(p.at);
    const QTransform X = pieceTransform(piece, p);
    // Comparing with the previous pose finds the moment a piece falls or is put back, so that its
    // special motion starts once and not at each tick.
    const bool isDown = down_.contains(piece.id), wasDown = posedDown_.contains(piece.id);
    const auto setNow = [&](bool position, bool transform) {
      Transaction::withoutActions([&] {
        if (position) layer.setPosition(Q);
        if (transform) layer.setAffineTransform(X);
      });
    };
    if (isDown == wasDown) {
      // While the fall is playing, new values are set without animation; otherwise the transaction
      // would start a quarter-second glide of its own on top of it.
      if (layer.animationForKey("fall")) {
        setNow(true, true);
      } else {
        layer.setPosition(Q);
        layer.setAffineTransform(X);
      }
    } else if (!isDown || still) {
      // Put back, or fallen while motion is reduced: a plain glide.
      Transaction::animate(
          0.5,
          [&] {
            layer.setPosition(Q);
            layer.setAffineTransform(X);
          },
          MediaTimingFunction::easeInEaseOut());
    } else {
      // The fall starts from what is on screen, which may be in the middle of a glide, and from
      // the layer's own value if nothing is shown yet. It has to be read before the layer is given
      // its new position.
      const auto shown = layer.presentation();
      const QPointF from = shown ? shown->position() : layer.position();
      if (piece.kind == "scarf") {
        // It fades where it was, moves unseen and fades in where it lies.
        const Transform3D start = shown ? shown->transform() : layer.transform();
        setNow(true, true);
        auto position = KeyframeAnimation::make("position");
        position->values = {from, from, Q};
        position->keyTimes = {0, 0.5, 1};
        position->calculationMode = CalculationMode::Discrete;
        auto transform = KeyframeAnimation::make("transform");
        transform->values = {start, start, Transform3D::fromAffine(X)};
        transform->keyTimes = {0, 0.5, 1};
        transform->calculationMode = CalculationMode::Discrete;
        auto opacity = KeyframeAnimation::make("opacity");
        // Over the 1.6 seconds the scarf is gone after about 0.67, stays invisible until about
        // 0.93 and is fully back at the end.
        opacity->values = {1.0, 0.0, 0.0, 1.0};
        opacity->keyTimes = {0, 0.42, 0.58, 1};
        auto group = AnimationGroup::make();
        group->animations = {position, transform, opacity};
        group->duration = 1.6;
        layer.addAnimation(group, "fall");
      } else {
        // It turns over as it drops, bounces once and settles.
        Transaction::animate(
            0.45, [&] { layer.setAffineTransform(X); }, MediaTimingFunction::easeOut());
        // The layer's real position is already the landing place while the keyframes play over it,
        // so it stays there when they end.
        setNow(true, false);
        auto drop = KeyframeAnimation::make("position");
        // It lands after about 0.37 seconds, rises by 7 scaled units, since y points up, and
        // settles at 0.6. The three timing functions belong to the three stretches between these
        // four points.
        drop->values = {from, Q, QPointF(Q.x(), Q.y() + 7 * s), Q};
        drop->keyTimes = {0, 0.62, 0.8, 1};
        drop->timingFunctions = {MediaTimingFunction::easeIn(), MediaTimingFunction::easeOut(),
                                 MediaTimingFunction::easeIn()};
        drop->duration = 0.6;
        layer.addAnimation(drop, "fall");
      }
    }
  }
  // Updated after the loop, because each piece above is compared with the state of the previous
  // pose.
  posedDown_ = down_;
  weather();
  Transaction::commit();
}

// Snow caps on his hat and arms, in their layers' coordinates so they turn, shrink, droop
// and fall with them; and by the fire the puddle, the heap of slush and the drips.
void SnowmanView::weather() {
  // The caps are fully opaque from a cover of 0.625 on; beyond that they still gain width and
  // height, from 0.7 to 1 in width factor.
  const double op = std::min(1.6 * snowOn_, 1.0);
  const double grow = 0.7 + 0.3 * snowOn_, tall = (0.5 + 0.9 * snowOn_) * 88 / 240;
  for (const auto& piece : model_.pieces) {
    const auto it = pieceLayers_.find(piece.id);
    if (!piece.placed || it == pieceLayers_.end()) continue;
    Layer& L = *it->second;
    const double Lw = L.bounds().width(), Lh = L.bounds().height();
    if (piece.kind == "hat") {
      const SnowmanHat hat = store_.snowmanHat();
      // The bobble hat carries no cap, so the shared cap layer is hidden in case another hat
      // showed it before.
      if (hat == SnowmanHat::bobble) {
        hatSnow_->setOpacity(0);
        continue;
      }
      const bool santa = hat == SnowmanHat::santa;
      const double wf = santa ? 0.32 : 0.5, xf = santa ? 0.4 : 0.5, yf = santa ? 0.8 : 0.86;
      // One cap layer serves whichever hat layer exists. After a new hat layer is made it has to
      // move over, and the test spares that work on the other ticks.
      if (hatSnow_->superlayer() != &L) {
        hatSnow_->removeFromSuperlayer();
        L.addSublayer(hatSnow_);
      }
      const double w = grow * wf * Lw;
      hatSnow_->setBounds(QRectF(0, 0, w, w * tall));
      hatSnow_->setPosition({xf * Lw, yf * Lh});
      hatSnow_->setOpacity(op);
    } else if (piece.kind == "arm") {
      // The lookup adds an empty entry the first time an arm is seen, which is what makes its cap
      // here. draw() erases the entry together with the arm's layer.
      auto& cap = armSnow_[piece.id];
      if (!cap) {
        cap = Layer::make();
        const auto image = Art::picture("potsnow");
        cap->setContents(image ? *image : QImage());
        cap->setContentsGravity(ContentsGravity::Resize);
        cap->setAnchorPoint({0.5, 0});
        cap->setAffineTransform(QTransform().rotateRadians(0.5));
      }
      if (cap->superlayer() != &L) {
        cap->removeFromSuperlayer();
        L.addSublayer(cap);
      }
      const double w = grow * 0.34 * Lw;
      cap->setBounds(QRectF(0, 0, w, w * tall));
      cap->setPosition({0.6 * Lw, 0.6 * Lh});
      cap->setOpacity(op);
    }
  }

  const SnowmanLayout L(store_.snowmanScale());
  const double u = L.scale, width = root_->bounds().width();
  // The puddle grows from 190 by 22 to 420 by 52 units, reaching full size at a melt of 0.625,
  // though it is fully opaque from 0.25.
  const double m = std::min(1.6 * melt_, 1.0);
  puddle_->setBounds(QRectF(0, 0, (190 + 230 * m) * u, (22 + 30 * m) * u));
  puddle_->setPosition({width / 2, 48 * u});
  puddle_->setOpacity(std::min(4 * melt_, 1.0));

  const auto order = heightOrder();
  if (order.empty()) {
    slush_->setOpacity(0);
  } else {
    const SnowBall& B = *order.front();
    const double hw = (0.95 + 0.75 * melt_) * 2 * B.radius;
    const double hh = hw * 208 / 754 * (0.55 + 0.6 * melt_);
    slush_->setBounds(QRectF(0, 0, hw * u, hh * u));
    slush_->setPosition(L.toView({B.x, heapFoot(B)}));
    if (store_.snowmanMound()) {
      // The heap fades into the mound over its lowest part.
      slushFoot_->setFrame(slush_->bounds());
      if (slush_->mask() != slushFoot_) slush_->setMask(slushFoot_);
    } else if (slush_->mask()) {
      slush_->setMask(nullptr);
    }
    slush_->setOpacity(std::min(2.5 * melt_, 1.0));
  }

  // The drops come from the height of the second-lowest ball, over 1.7 times its radius to either
  // side. With fewer than two balls the emitter stays where it was last put.
  if (order.size() >= 2) {
    drips_->setFrame(root_->bounds());
    drips_->setEmitterPosition({width / 2, order[1]->y * u});
    drips_->setEmitterSize(QSizeF(3.4 * order[1]->radius * u, 1));
  }
  // No drops at the very start, near the end, or while motion is reduced.
  const bool dripping = melt_ > 0.06 && melt_ < 0.9 && !bk::reduceMotion();
  const double rate = dripping ? 0.3 + 0.7 * melt_ : 0;
  if (drips_->birthRate() != rate) drips_->setBirthRate(rate);
}

}  // namespace bk
