/*
 * Keeps the snowman's layers and carries his state through time. sync() takes the model from the
 * store and draw() makes, updates and removes layers to match it. Between those calls tick() runs
 * live(), which advances the gaze, melt and snow cover, decides which pieces are down, and then
 * moves the existing layers through pose() or weather(). Both paths share model_, melt_, snowOn_,
 * gaze_ and down_, and pose() can place only what draw() has given a layer. Presses recorded
 * elsewhere in the class are judged in live() and passed to the fight or the gestures.
 */
#include "snow/SnowmanView.h"

#include <QLineF>
#include <algorithm>
#include <cmath>

#include "platform/Clock.h"
#include "platform/Events.h"
#include "platform/Workspace.h"
#include "platform/layers/EmitterLayer.h"
#include "platform/layers/GradientLayer.h"
#include "platform/layers/Layer.h"
#include "platform/layers/Transaction.h"
#include "runtime/Art.h"
#include "runtime/DecorationPanel.h"
#include "runtime/Pacer.h"
#include "runtime/PictureLayer.h"
#include "snow/SnowmanFight.h"
#include "snow/SnowmanGestures.h"
#include "snow/SnowmanLayout.h"
#include "store/AdventStore.h"
#include "store/Day.h"

namespace bk {
namespace {

// Fades a layer out and takes it away.
void fadeAway(const std::shared_ptr<Layer>& layer) {
  // Default animations are switched off so that setting the final opacity does not compete with
  // the explicit fade. The completion block holds the layer by shared pointer, so it survives
  // until the fade ends even though draw() drops its own reference at once.
  Transaction::begin();
  Transaction::setDisableActions(true);
  Transaction::setCompletionBlock([layer] { layer->removeFromSuperlayer(); });
  auto fade = BasicAnimation::make("opacity");
  fade->fromValue = layer->opacity();
  fade->toValue = 0.0;
  fade->duration = 0.35;
  layer->addAnimation(fade, "fade");
  layer->setOpacity(0);
  Transaction::commit();
}

// Painted once and shared: the pool of melt water, its blue deepening toward the middle,
// and one drop of water. Rectangles are given y up from the bottom-left corner.
QImage paint(QSize size, const std::function<void(QPainter&, const std::function<QRectF(QRectF)>&)>& draw) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return image;
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  const double h = size.height();
  // Converts a rectangle measured from the bottom to the painter's downward y: in the 16-high
  // drop, one at 1 with height 11 starts at 16 - 1 - 11 = 4.
  draw(p, [h](QRectF r) { return QRectF(r.x(), h - r.y() - r.height(), r.width(), r.height()); });
  return image;
}

// Each pass draws the same three ellipses, first enlarged and then smaller and smaller, in a faint
// blue. The middle is covered by more passes than the rim, which is what deepens its colour. The
// picture is painted on the first call and kept.
const QImage& poolPicture() {
  static const QImage image = paint({480, 96}, [](QPainter& p, const auto& up) {
    const QRectF pools[] = {{30, 22, 300, 56}, {170, 14, 280, 60}, {110, 30, 250, 52}};
    const QPointF passes[] = {{14, 8}, {8, 5}, {2, 2}, {-4, -1}, {-10, -4}, {-16, -7}, {-22, -10}};
    p.setBrush(QColor::fromRgbF(0.5, 0.68, 0.86, 0.11));
    for (const QPointF& d : passes)
      for (const QRectF& e : pools) p.drawEllipse(up(e.adjusted(-d.x(), -d.y(), d.x(), d.y())));
    p.setBrush(QColor::fromRgbF(1, 1, 1, 0.5));
    p.drawEllipse(up({120, 56, 130, 7}));
    p.setBrush(QColor::fromRgbF(1, 1, 1, 0.35));
    p.drawEllipse(up({280, 48, 80, 5}));
  });
  return image;
}

const QImage& dropPicture() {
  static const QImage image = paint({12, 16}, [](QPainter& p, const auto& up) {
    p.setBrush(QColor::fromRgbF(0.7, 0.85, 0.98, 0.95));
    p.drawEllipse(up({2, 1, 8, 11}));
    p.setBrush(QColor::fromRgbF(1, 1, 1, 0.9));
    p.drawEllipse(up({4, 7, 3, 3}));
  });
  return image;
}

// Runs `set` without animation for a layer just made.
void whenFresh(bool fresh, const std::function<void()>& set) {
  // For an existing layer the changes run directly and so take on the animation settings of the
  // transaction around them.
  if (fresh)
    Transaction::withoutActions(set);
  else
    set();
}

// The mound-size setting as the mound is drawn: small settings count as 0.35.
double moundSize(double snow) { return snow <= 0.35 ? 0.35 : std::min(snow, 1.0); }

}  // namespace

// The build count is read along with the model, so the first sync() starts a build only if the
// count has changed since construction.
SnowmanView::SnowmanView(AdventStore& store)
    : store_(store),
      root_(Layer::make()),
      mound_(pictureLayer("snowman_mound")),
      shadow_(Layer::make()),
      hatSnow_(pictureLayer("potsnow")),
      puddle_(Layer::make()),
      slush_(pictureLayer("snowman_mound")),
      slushFoot_(GradientLayer::make()),
      drips_(EmitterLayer::make()),
      model_(store.snowman()),
      seenBuilds_(store.snowmanBuilds()),
      lastLived_(Clock::media()) {
  // Anchored at the middle of its lower edge, so a change of height grows the mound upward from
  // the ground. The slush and the snow caps are anchored the same way.
  mound_->setAnchorPoint({0.5, 0});
  root_->addSublayer(mound_);
  shadow_->setBackgroundColor(QColor::fromRgbF(0, 0, 0, 0.16));
  shadow_->setShadowColor(Qt::black);
  shadow_->setShadowOpacity(0.25);
  shadow_->setShadowRadius(6);
  shadow_->setShadowOffset({0, 0});
  root_->insertSublayerBelow(shadow_, mound_.get());
  puddle_->setContents(poolPicture());
  puddle_->setContentsGravity(ContentsGravity::Resize);
  puddle_->setOpacity(0);
  // The puddle, the slush at 950 and the drips at 995 stay behind the pieces, which draw() stacks
  // from 1000 upward.
  puddle_->setZPosition(940);
  root_->addSublayer(puddle_);
  // A mask that is clear at the bottom edge and solid from 30 percent of the height up; weather()
  // puts it on the slush while there is a mound.
  slushFoot_->setColors({Qt::transparent, Qt::black, Qt::black});
  slushFoot_->setLocations({0, 0.3, 1});
  slushFoot_->setStartPoint({0.5, 0});
  slushFoot_->setEndPoint({0.5, 1});
  slush_->setAnchorPoint({0.5, 0});
  slush_->setOpacity(0);
  slush_->setZPosition(950);
  root_->addSublayer(slush_);
  auto drop = EmitterCell::make();
  drop->contents = dropPicture();
  drop->birthRate = 12;
  drop->lifetime = 0.9;
  drop->lifetimeRange = 0.2;
  drop->velocity = 6;
  drop->velocityRange = 6;
  // Straight down, since y points up in these layers; the negative acceleration pulls the same
  // way.
  drop->emissionLongitude = -M_PI / 2;
  drop->yAcceleration = -160;
  drop->scale = 0.7;
  drop->scaleRange = 0.2;
  drop->alphaSpeed = -0.7;
  drips_->setEmitterShape(EmitterShape::Line);
  // No drops until weather() finds him melting and raises the rate.
  drips_->setBirthRate(0);
  drips_->setEmitterCells({drop});
  drips_->setZPosition(995);
  root_->addSublayer(drips_);
  hatSnow_->setAnchorPoint({0.5, 0});
  hatSnow_->setOpacity(0);
  fight_ = std::make_unique<SnowmanFight>(*this, store_);
  gestures_ = std::make_unique<SnowmanGestures>(*this, store_);
  pacer_ = std::make_unique<Pacer>([this](Timer&) { tick(); }, 1.0 / 30, 0.25, 1);
  // The pointer stirring near wakes the slow tick at once, so his eyes never lag behind it;
  // one resting there moves nothing.
  pacer_->wakeNear(
      [this] {
        // The window is held weakly, so once it is gone there is simply no area to watch.
        const auto w = window_.lock();
        return w ? std::vector<QRectF>{w->frame()} : std::vector<QRectF>{};
      },
      100);
}

// Defined here because deleting through a unique_ptr needs the complete type, and the headers of
// the fight, the gestures and the pacer are included above.
SnowmanView::~SnowmanView() = default;

// A change of size redraws without gliding, and not at all before the first sync() has drawn
// something.
void SnowmanView::setSize(QSizeF size) {
  if (root_->bounds().size() == size) return;
  Transaction::withoutActions([&] { root_->setFrame(QRectF(QPointF(0, 0), size)); });
  if (hasDrawn_) draw(false);
}

void SnowmanView::setRunning(bool running) {
  if (running == pacer_->isRunning()) return;
  if (running) {
    lastLived_ = Clock::media();  // time spent hidden melts nothing
    pacer_->start();
  } else {
    pacer_->stop();
  }
}

bool SnowmanView::isRunning() const { return pacer_->isRunning(); }

void SnowmanView::tick() {
  pacer_->note(false);  // quick only while the pointer stirs near him
  const auto w = window_.lock();
  // A hidden window skips live(), so its clock is not advanced; the limit on the time step there
  // keeps the first visible tick from making up for the whole gap.
  if (!w || !w->isVisible()) return;
  // Clicks pass through the panel except over him and his mound, and everywhere while
  // he is being built.
  const QRectF frame = w->frame();
  const QPointF pointer = Events::shared().pointer();
  const bool wants = !building_ && frame.contains(pointer) &&
                     takesMouse(SnowmanLayout(store_.snowmanScale()).toYard(pointer - frame.topLeft()));
  // The two flags have opposite meanings, so being equal means the window is in the wrong state.
  // The setter is thus called only when something has to change.
  if (w->ignoresMouseEvents() == wants) w->setIgnoresMouseEvents(!wants);
  live();
}

// The scarf and hat pictures follow the store's choice; other kinds are named after themselves, so
// coal gives "snowman_coal".
QString SnowmanView::art(const QString& kind) const {
  if (kind == "scarf") return bk::art(store_.snowmanScarf());
  if (kind == "hat") return bk::art(store_.snowmanHat());
  return "snowman_" + kind;
}

// The highest ball counts as the head, the first in the model if heights are equal, and null if
// there are no balls. The pointer leads into model_.balls and must not be kept across a change of
// the model.
const SnowBall* SnowmanView::head() const {
  const SnowBall* best = nullptr;
  for (const auto& b : model_.balls)
    if (!best || b.y > best->y) best = &b;
  return best;
}

void SnowmanView::sync() {
  const auto w = window_.lock();
  // The build count is checked before the model is taken over, so that a build which has begun is
  // not overwritten with the store's snowman below.
  if (store_.snowmanBuilds() != seenBuilds_) {
    seenBuilds_ = store_.snowmanBuilds();
    startBuilding(0);
  }
  if (!building_ && w && w->isVisible() && !awaitingBuild_) {
    model_ = store_.snowman();
    // When centre() reports true, the model is written back so that the store holds the same
    // positions as the view.
    if (model_.centre()) store_.snowman.set(model_);
  }
  // The first drawing appears in place; later ones glide from what is already there.
  draw(hasDrawn_);
  hasDrawn_ = true;
  gestures_->watchSanta();
}

// Brings the layers in line with the model: what is new gets a layer, what is known is updated and
// what is gone loses its layer. A view without width returns before a transaction is opened.
void SnowmanView::draw(bool gliding) {
  const QSizeF viewSize = root_->bounds().size();
  if (viewSize.width() <= 0) return;
  const SnowmanLayout L(store_.snowmanScale());
  const double s = L.scale;
  Transaction::begin();
  if (gliding)
    Transaction::setAnimationDuration(0.4);
  else
    Transaction::setDisableActions(true);

  const double k = moundSize(store_.snowmanSnow());
  // At scale 1 this ranges from 500 by 105, for the largest setting with all its snow, down to 175
  // by about 54.5 for the smallest with none left. The height formula is repeated in moundTop(),
  // and the two have to change together.
  mound_->setBounds(QRectF(0, 0, 500 * k * s, 105 * (0.62 + 0.38 * model_.snowLeft()) * (0.75 + 0.25 * k) * s));
  mound_->setPosition({viewSize.width() / 2, 0});
  mound_->setHidden(!store_.snowmanMound());

  const SnowBall* bottom = nullptr;
  for (const auto& b : model_.balls)
    if (!bottom || b.y < bottom->y) bottom = &b;
  // Without any ball the shadow falls back to a width of 102 around the yard's middle at 260.
  const double shadowWidth = bottom ? 1.7 * bottom->radius : 102;
  shadow_->setHidden(store_.snowmanMound());
  shadow_->setBounds(QRectF(0, 0, shadowWidth * s, 12 * s));
  shadow_->setCornerRadius(6 * s);
  QPainterPath shadowPath;
  shadowPath.addRoundedRect(shadow_->bounds(), 6 * s, 6 * s);
  shadow_->setShadowPath(shadowPath);
  shadow_->setPosition(L.toView({bottom ? bottom->x : 260, 52}));

  const SagTable sg = sag();
  std::set<QUuid> seen;
  for (const auto& ball : model_.balls) {
    seen.insert(ball.id);
    // Looking up an unknown id adds an empty pointer, which marks the ball as new. The piece loop
    // below uses the same trick.
    auto& layer = ballLayers_[ball.id];
    const bool fresh = !layer;
    if (fresh) {
      layer = pictureLayer("snowman_ball");
      auto lumps = pictureLayer("snowman_lumps");
      lumps->setOpacity(0.5);
      layer->addSublayer(lumps);
      lumpLayers_[ball.id] = lumps;
      root_->addSublayer(layer);
    }
    // A new layer shows where it belongs; only existing ones glide.
    whenFresh(fresh, [&] {
      const double d = 2 * ball.radius * s;
      const auto entry = sg.find(ball.id);
      const Sag g = entry == sg.end() ? Sag{} : entry->second;
      layer->setBounds(QRectF(0, 0, d, d));
      layer->setPosition({L.yardLeft + ball.x * s, (ball.y - g.drop) * s});
      layer->setAffineTransform(QTransform::fromScale(g.wide, g.tall));
      layer->setOpacity(remains(ball));
      // Higher balls are drawn in front of lower ones, so each overlaps the one it rests on.
      layer->setZPosition(ball.y);
      auto& lumps = lumpLayers_[ball.id];
      lumps->setBounds(QRectF(0, 0, 0.78 * d, 0.78 * d));
      lumps->setPosition({d / 2, d / 2});
      // Only the lumps turn when a ball has rolled; the ball's own picture keeps its orientation,
      // and its shading with it.
      lumps->setAffineTransform(QTransform().rotateRadians(-ball.turn));
    });
  }
  for (auto it = ballLayers_.begin(); it != ballLayers_.end();) {
    if (seen.contains(it->first)) {
      ++it;
      continue;
    }
    it->second->removeFromSuperlayer();
    // The lumps are dropped first, because the erase that follows ends the life of the key they
    // are looked up by.
    lumpLayers_.erase(it->first);
    it = ballLayers_.erase(it);
  }

  const QString key = rawText(store_.snowmanScarf()) + rawText(store_.snowmanHat());
  // The pictures of existing layers are replaced only after a change of scarf or hat. Layers made
  // further down fetch the current picture themselves.
  if (key != wearing_) {
    wearing_ = key;
    for (const auto& piece : model_.pieces) {
      const auto it = pieceLayers_.find(piece.id);
      if (it == pieceLayers_.end()) continue;
      const auto image = Art::picture(art(piece.kind));
      it->second->setContents(image ? *image : QImage());
    }
  }

  const SnowBall* h = head();
  seen.clear();
  for (std::size_t i = 0; i < model_.pieces.size(); ++i) {
    const SnowPiece& piece = model_.pieces[i];
    // An unplaced piece is not marked as seen, so a layer it had before is removed below.
    if (!piece.placed) continue;
    seen.insert(piece.id);
    auto& layer = pieceLayers_[piece.id];
    const bool fresh = !layer;
    if (fresh) {
      layer = pictureLayer(art(piece.kind));
      root_->addSublayer(layer);
    }
    whenFresh(fresh, [&] {
      const auto [w, hgt] = SnowPiece::size(piece.kind);
      layer->setBounds(QRectF(0, 0, w * s, hgt * s));
      const Placement p = worn(piece, h, sg);
      layer->setPosition(L.toView(p.at));
      layer->setAffineTransform(pieceTransform(piece, p));
      // Later pieces lie in front of earlier ones. pieceUnder() searches the list from its end for
      // the same reason, so a press finds the piece that is seen on top.
      layer->setZPosition(1000 + double(i));
    });
  }
  const bool fade = gliding && !reduceMotion();
  for (auto it = pieceLayers_.begin(); it != pieceLayers_.end();) {
    if (seen.contains(it->first)) {
      ++it;
      continue;
    }
    if (fade)
      fadeAway(it->second);
    else
      it->second->removeFromSuperlayer();
    armSnow_.erase(it->first);  // its snow cap goes with it, so caps never pile up over builds
    it = pieceLayers_.erase(it);
  }
  // This follows the piece loops because the snow caps hang inside the piece layers, which have to
  // exist by then.
  weather();
  Transaction::commit();
  updateInputRegion();
}

// Turned first, then scaled, and mirrored when flipped.
QTransform SnowmanView::pieceTransform(const SnowPiece& piece, const Placement& p) const {
  // Qt applies the last call first, so this order of calls turns before it scales. A flipped piece
  // therefore turns the opposite way on screen, which worn() allows for with the arms.
  return QTransform().scale(piece.flipped ? -p.scale : p.scale, p.scale).rotateRadians(p.turn);
}

// Stops any build, then empties the model; the redraw without gliding takes the old balls and
// pieces away at once instead of fading them.
void SnowmanView::backToSnow() {
  stopBuilding();
  model_ = Snowman{};
  snowOn_ = 0;
  melt_ = 0;
  gaze_ = {};
  draw(false);
}

// True when the inner part of the fire overlaps the middle of his window. A fire of 200 by 100 is
// cut to 120 by 70 and then widened by 16 on each side to 152 by 102; of his frame the middle 44
// percent of the width and 88 percent of the height count. With no fire set or none reported he is
// cold.
bool SnowmanView::isWarm(const QRectF& frame) const {
  const auto warmth = fire ? fire() : std::nullopt;
  if (!warmth) return false;
  const QRectF& f = *warmth;
  const QRectF core =
      f.adjusted(0.2 * f.width(), 0.15 * f.height(), -0.2 * f.width(), -0.15 * f.height()).adjusted(-16, -16, 16, 16);
  const QRectF body =
      frame.adjusted(0.28 * frame.width(), 0.06 * frame.height(), -0.28 * frame.width(), -0.06 * frame.height());
  return core.intersects(body);
}

// The melt at which a piece drops, from the flipped arm at 0.22 to the hat at 0.7. Coals on the
// head go at 0.42, 0.45 and so on, and the others at 0.52, 0.545 and onward, each counted in model
// order so that they fall one after another. fallen() also derives the size on the ground from
// this value.
double SnowmanView::letsGo(const SnowPiece& piece) const {
  if (piece.kind == "arm") return piece.flipped ? 0.22 : 0.3;
  if (piece.kind == "carrot") return 0.37;
  if (piece.kind == "smile") return 0.48;
  if (piece.kind == "scarf") return 0.62;
  if (piece.kind == "hat") return 0.7;
  if (piece.kind != "coal") return 0.6;
  const SnowBall* h = head();
  int eye = 0, button = 0;
  for (const auto& p : model_.pieces) {
    if (!p.placed || p.kind != "coal") continue;
    const bool isEye = h && p.on && *p.on == h->id;
    if (p.id == piece.id) return isEye ? 0.42 + 0.03 * eye : 0.52 + 0.025 * button;
    ++(isEye ? eye : button);
  }
  return 0.52;
}

void SnowmanView::live() {
  const double now = Clock::media();
  double dt = now - lastLived_;
  // The clock moves on before the early return below, so the time spent building does not count as
  // melting afterwards.
  lastLived_ = now;
  const SnowBall* h = head();
  const auto w = window_.lock();
  if (building_ || !h || !w) return;
  const SnowmanLayout L(store_.snowmanScale());
  const QRectF frame = w->frame();
  bool changed = false;

  const QPointF centre = frame.topLeft() + L.toView({h->x, h->y});
  const QPointF v = Events::shared().pointer() - centre;
  const double dist = std::hypot(v.x(), v.y());
  // The gaze reaches its full length of 6.5 at a distance of 160 and is in proportion nearer by:
  // 3.25 at 80. Very close to the centre the other form avoids dividing by zero.
  const QPointF look = dist <= 1 ? v * 6.5 / 160 : v * 6.5 * std::min(dist / 160, 1.0) / dist;
  // Smaller shifts are ignored, so a barely moving pointer does not cause a new pose at each tick.
  if (QLineF(look, gaze_).length() > 0.08) {
    gaze_ = look;
    changed = true;
  }

  // After a long pause between ticks he melts or refreezes by at most half a second's worth.
  dt = std::clamp(dt, 0.0, 0.5);
  const double oldSnow = snowOn_, oldMelt = melt_;
  if (isWarm(frame)) {
    regrowing_ = false;
    // A full melt takes 20 seconds and refreezing 15, while a full snow cover is gone after 4
    // seconds by the fire.
    melt_ = std::min(melt_ + dt / 20, 1.0);
    snowOn_ = std::max(snowOn_ - 0.25 * dt, 0.0);
  } else {
    regrowing_ = melt_ > 0;
    melt_ = std::max(melt_ - dt / 15, 0.0);
    const SnowDepth depth = store_.snowDepth();
    // The snow depth sets both how thick the cover gets and how fast: a dusting reaches 0.4 in 36
    // seconds, medium 0.7 in 31.5 and the deepest 1.0 in 18.
    const double cap = depth == SnowDepth::dusting ? 0.4 : depth == SnowDepth::medium ? 0.7 : 1.0;
    const double rate = depth == SnowDepth::dusting ? 1 : depth == SnowDepth::medium ? 2 : 5;
    const bool snowing = store_.isShowing(Day::snow);
    // A cover above the cap, as after the depth was turned down, thaws slowly to the cap instead
    // of jumping there.
    if (snowing && snowOn_ <= cap)
      snowOn_ = std::min(snowOn_ + dt * rate / 90, cap);
    else
      snowOn_ = std::max(snowOn_ - dt / 90, snowing ? cap : 0.0);
  }
  changed |= melt_ != oldMelt;
  // The cover alone grows or thaws by under a visible step a tick (about two levels of
  // opacity and a tenth of a pixel): it steps with the tick instead of gliding, so the
  // half minute it takes is drawn at the tick's pace, not at the panel's frame rate.
  const bool covered = snowOn_ != oldSnow;

  // Pieces fall only while the melt rises. Refreezing leaves them on the ground until he is whole
  // again.
  if (melt_ > oldMelt)
    for (const auto& piece : model_.pieces)
      if (piece.placed && !down_.contains(piece.id) && melt_ >= letsGo(piece)) {
        down_.insert(piece.id);
        changed = true;
      }

  // Pieces go back one at a time, 0.35 seconds apart, in the order listed here; a kind that is not
  // listed comes last. The exact comparison with 0 works because the melt is cut off at 0 above.
  if (melt_ == 0 && !down_.empty() && now >= nextPutBack_) {
    static const std::vector<QString> order{"scarf", "arm", "coal", "carrot", "smile", "hat"};
    const auto rank = [](const QString& kind) { return std::find(order.begin(), order.end(), kind) - order.begin(); };
    const SnowPiece* next = nullptr;
    for (const auto& piece : model_.pieces)
      if (down_.contains(piece.id) && (!next || rank(piece.kind) < rank(next->kind))) next = &piece;
    // The remaining ids belong to no piece in the model, so they are cleared; otherwise this step
    // would repeat at each tick.
    if (!next) {
      down_.clear();
    } else {
      down_.erase(next->id);
      nextPutBack_ = now + 0.35;
    }
    changed = true;
  }

  // A press that ended without dragging the panel, and quickly, was a click.
  if (press_ && Events::shared().pressedButtons() == 0) {
    // Copied before the reset, since its values are still needed below.
    const Press press = *press_;
    press_.reset();
    // A window moved by 2 points or more was dragged, and a press of 0.8 seconds or longer was
    // held; neither is a click. Clicks on the mound, on a melting snowman or with reduced motion
    // tip the hat instead of hitting him.
    if (QLineF(frame.topLeft(), press.origin).length() < 2 && now - press.at < 0.8) {
      if (press.onHim && !reduceMotion() && melt_ < 0.02)
        clicked(press.spot);
      else
        tipHat();
    }
  }
  // pose() ends with weather() itself, so the second branch is for a change in the snow cover
  // alone.
  if (changed)
    pose();
  else if (covered)
    Transaction::withoutActions([this] { weather(); });
  gestures_->live();
}

// The spot is in view points, as mouseDown() received it, not in yard units.
void SnowmanView::clicked(QPointF spot) { fight_->hit(spot); }

void SnowmanView::tipHat() { gestures_->tipHat(); }

}  // namespace bk
