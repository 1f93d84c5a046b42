/*
 * Keeps a panel with the pile of presents at the foot of the tree, names the present under the
 * pointer and plays the opening show. refresh is the way in after a change: it places the panel,
 * lays out the presents and starts the ticker, whose step follows the tree and the pointer. When
 * nothing is near, rest swaps the ticker for a pointer subscription and stirred swaps it back. The
 * show puts temporary layers into openings_ and timers into pending_; closePresents takes both
 * away again.
 */
#include "gifts/GiftPileController.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "gifts/GiftLook.h"
#include "platform/Events.h"
#include "platform/WindowLevel.h"
#include "platform/Workspace.h"
#include "platform/layers/Animation.h"
#include "platform/layers/EmitterLayer.h"
#include "platform/layers/Layer.h"
#include "platform/layers/TextLayer.h"
#include "platform/layers/Transaction.h"
#include "runtime/Art.h"
#include "runtime/DecorationPanel.h"
#include "runtime/Displays.h"
#include "runtime/Fonts.h"
#include "runtime/Pacer.h"
#include "runtime/Shadows.h"
#include "store/AdventStore.h"
#include "store/Day.h"
#include "store/Text.h"

namespace bk {

namespace {

// Built once on first use and shared by the tag's layer and the width measurement in point, which
// must agree for the text to fit.
QFont tagFont() {
  static const QFont font = Fonts::headingFace(13);
  return font;
}

// A soft white dot for the sparks.
QImage sparkPicture() {
  QImage dot(16, 16, QImage::Format_ARGB32_Premultiplied);
  dot.fill(Qt::transparent);
  QPainter p(&dot);
  p.setRenderHint(QPainter::Antialiasing);
  // The white shadow of blur 3: a few widening rings of falling alpha around the dot.
  for (int i = 3; i >= 1; --i) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 40));
    p.drawEllipse(QRectF(5 - i, 5 - i, 6 + 2 * i, 6 + 2 * i));
  }
  // The solid dot goes on last. Ring i reaches i pixels beyond it, and the rings overlap, so the
  // glow is densest next to the dot.
  p.setBrush(Qt::white);
  p.drawEllipse(QRectF(5, 5, 6, 6));
  return dot;
}

std::shared_ptr<KeyframeAnimation> keyframes(const char* path, std::vector<double> values, double begin) {
  std::vector<LayerValue> v(values.begin(), values.end());
  // Five values are needed to match the five key times. Over 4.8 seconds the move is up after
  // 0.336, holds until 4.32 and is back at 4.8.
  auto a = KeyframeAnimation::make(path, std::move(v), {0, 0.07, 0.5, 0.9, 1}, 4.8, std::nullopt);
  a->beginTime = begin;
  // Holds the first value until the start time, so a present waiting for its turn stays closed.
  a->fillMode = FillMode::Backwards;
  return a;
}

}  // namespace

GiftPileController::Present::Present(const QUuid& id) : layer(Layer::make()), id(id), bow(Layer::make()) {
  layer->setContentsGravity(ContentsGravity::Resize);
  // Anchored at the bottom centre, the point that layout gives as position, so the bounce scales
  // the present up from the ground.
  layer->setAnchorPoint(QPointF(0.5, 0));
  bow->setContentsGravity(ContentsGravity::ResizeAspect);
  if (const auto art = Art::picture("bow_classic")) bow->setContents(*art);
  bow->setHidden(true);
  layer->addSublayer(bow);
}

GiftPileController::GiftPileController(AdventStore& store, int displayIndex)
    : store_(store),
      displayIndex_(displayIndex),
      root_(Layer::make()),
      pile_(Layer::make()),
      tag_(Layer::make()),
      tagText_(TextLayer::make()) {
  // This size is just a start; place sets the real frame once there is a tree window.
  panel_ = DecorationPanel::make(QRectF(0, 0, 400, 200), true, WindowLevel::normal);
  panel_->cardRole = CardRole::presents;
  panel_->displayIndex = displayIndex;
  panel_->staysWherePut = true;
  // Names still appear on these displays, because point reads the pointer from Events and not from
  // the panel's own mouse events.
  if (displayIndex > 0) panel_->setIgnoresMouseEvents(true);
  root_->setFrame(QRectF(0, 0, 400, 200));
  root_->addSublayer(pile_);
  tag_->setBackgroundColor(QColor::fromRgbF(0.98, 0.95, 0.87, 1));
  tag_->setCornerRadius(7);
  tag_->setShadowColor(Qt::black);
  tag_->setShadowOpacity(0.3);
  tag_->setShadowRadius(4);
  tag_->setShadowOffset(QPointF(0, -2));
  tag_->setOpacity(0);
  tagText_->setAlignmentMode(TextAlignment::Center);
  tagText_->setForegroundColor(QColor::fromRgbF(0.122, 0.353, 0.251, 1));
  tagText_->setContentsScale(2);
  tagText_->setFont(tagFont());
  tagText_->setFontSize(13);
  tag_->addSublayer(tagText_);
  root_->addSublayer(tag_);
  // The bounce, the tag's fade and the opening move at 30 frames a second at most.
  panel_->setContentLayer(root_, 1.0 / 30, 1.0 / 30);
}

GiftPileController::~GiftPileController() {
  // The timers hold a plain pointer to this controller, so they are cancelled before it goes.
  for (auto id : pending_) RunLoop::cancel(id);
}

bool GiftPileController::isRunning() const { return ticker_ && ticker_->isRunning(); }
bool GiftPileController::isFast() const { return ticker_ && ticker_->isFast(); }

void GiftPileController::refresh() {
  const bool wanted = store_.isShowing(Day::gifts) && displayPresent;
  if (!wanted) {
    if (ticker_ && ticker_->isRunning()) ticker_->stop();
    // Dropping the subscription matters as much as stopping the ticker: a pointer move would
    // otherwise start it again through stirred while the pile is hidden.
    moved_ = {};
    pointerWatch_.reset();
    panel_->orderOut();
    return;
  }
  if (!ticker_) {
    ticker_ = std::make_unique<Pacer>([this](Timer&) { step(); }, 1.0 / 30, 0.2, 4);
    // Only a pointer moving near finds another present to name: one resting there lets the pile rest.
    ticker_->wakeNear([this] { return std::vector<QRectF>{panel_->frame()}; }, 140);
  }
  // A set moved_ means the pile is resting. It is left asleep then, since place and layout below
  // bring it up to date without ticks.
  if (!ticker_->isRunning() && !moved_) ticker_->start();
  // Forced, because the screens may have changed while the tree's frame did not.
  place(true);
  // place lays out by itself when the frame changes; this call covers changed gifts and returns
  // early when the key is the same.
  layout();
  const bool party = store_.morningEncore();
  // Opens on the change from off to on, not on each refresh during the party, and after layout, so
  // the presents exist.
  if (party && !partyWas_ && !reduceMotion()) openPresents();
  // Kept up to date under reduced motion too, so switching that off in mid-party doesn't start the
  // show late.
  partyWas_ = party;
  panel_->lift(store_.isTreeLifted(), WindowLevel::normal);
  panel_->orderFront();
  // Comes last, because bringing the panel to the front changes the order set against the tree.
  keepAboveTree();
}

void GiftPileController::keepAboveTree() {
  if (!treeWindow || !panel_->isVisible()) return;
  if (const auto tree = treeWindow()) panel_->order(Panel::Ordering::above, tree->windowNumber());
}

void GiftPileController::place(bool force) {
  const auto tree = treeWindow ? treeWindow() : nullptr;
  if (!tree) return;
  const QRectF t = tree->frame();
  // On ticks an unmoved tree ends the work here; a refresh goes on regardless.
  if (!force && lastTree_ && *lastTree_ == t) return;
  lastTree_ = t;
  // A tree 400 wide gets a pile 600 by 280 that starts 20 below its foot. gifts::layout divides
  // the width by 1.5 to get the tree's width back, so the two factors must change together.
  const double w = t.width();
  // y up: the tree's foot is its frame's smallest y.
  QRectF pile(t.center().x() - 0.75 * w, t.top() - 0.05 * w, 1.5 * w, 0.7 * w);
  // Wider than the tree, the pile would run off a screen edge the tree stands by: it stays
  // on the tree's screen, shifted as little as that takes.
  const auto screens = Displays::all();
  if (std::size_t(displayIndex_) < screens.size()) {
    const QRectF s = screens[std::size_t(displayIndex_)].frame;
    // The inner max keeps the upper bound from falling below the lower one when the pile is wider
    // than the screen, which std::clamp requires; the left edge wins then. On a screen from 0 to
    // 1000, a pile 600 wide at 700 moves to 400.
    pile.moveLeft(std::clamp(pile.left(), s.left(), std::max(s.left(), s.right() - pile.width())));
    pile.moveTop(std::clamp(pile.top(), s.top(), std::max(s.top(), s.bottom() - pile.height())));
  }
  if (panel_->frame() != pile) {
    panel_->setFrame(pile);
    // The key holds the panel's size but not its place, so it is cleared to make the layout run
    // after a mere move as well.
    laidOut_.clear();
    layout();
  }
  keepAboveTree();
}

void GiftPileController::layout() {
  const auto gifts = gifts::shown(store_.gifts(), store_.giftPileShowAll());
  const QSizeF size = panel_->frame().size();
  QStringList parts;
  // The key covers what the layers are built from. The person is part of it because Present keeps
  // a copy for the tag; the show-all setting needs no entry, as it shows in which gifts are
  // listed.
  for (const auto& g : gifts) parts << gifts::idText(g.id) + "|" + rawText(g.status) + "|" + g.person;
  const QString key = parts.join(',') + "|" + QString::number(size.width()) + "x" + QString::number(size.height()) +
                      "|" + rawText(store_.giftPileSize());
  if (key == laidOut_) return;
  laidOut_ = key;

  // Presents are found again by gift id, so a layer and its last status survive a reorder or an
  // edit. The map also keeps them alive while presents_ is rebuilt in list order.
  std::map<QUuid, std::shared_ptr<Present>> byId;
  for (auto& p : presents_) byId[p->id] = p;
  for (auto& [id, p] : byId)
    if (std::none_of(gifts.begin(), gifts.end(), [&](const GiftItem& g) { return g.id == id; }))
      p->layer->removeFromSuperlayer();
  presents_.clear();

  // Sizes from the files' headers: a layout decodes only pictures at sizes not yet held.
  const auto placed =
      gifts::layout(gifts, size, store_.giftPileSize(), [](const QString& art) -> std::optional<QSizeF> {
        if (const auto points = Art::size(art)) return *points / 2;
        return std::nullopt;
      });
  Transaction::begin();
  // Places and pictures change at once instead of gliding; the bounce is added explicitly below.
  Transaction::setDisableActions(true);
  root_->setFrame(QRectF(QPointF(0, 0), size));
  pile_->setFrame(QRectF(QPointF(0, 0), size));
  for (std::size_t i = 0; i < gifts.size(); ++i) {
    const GiftItem& g = gifts[i];
    const gifts::Placed& at = placed[i];
    auto it = byId.find(g.id);
    auto present = it != byId.end() ? it->second : std::make_shared<Present>(g.id);
    present->person = g.person;
    present->shape = at.shape;
    present->art = at.art;
    // Held at the size it shows, and held by the present, so the next layout finds it.
    present->picture = Art::picture(at.art, at.size);
    // A missing picture leaves the layer empty, and openPresents passes over such a present.
    present->layer->setContents(present->picture ? *present->picture : QImage());
    present->layer->setBounds(QRectF(QPointF(0, 0), at.size));
    present->layer->setPosition(at.position);
    present->layer->setZPosition(at.z);
    if (!present->layer->superlayer()) pile_->addSublayer(present->layer);
    const bool bought = g.status == GiftStatus::bought;
    present->bow->setHidden(!bought);
    if (bought) present->bow->setFrame(gifts::bowFrame(at.shape, at.size.width()));
    // The status is unset until a present's first layout. A new idea therefore appears quietly,
    // while a new bought or wrapped gift bounces, as does a later change of status.
    const bool isNew = !present->status;
    if (!(isNew && g.status == GiftStatus::idea) && present->status != g.status) {
      auto bounce = SpringAnimation::make("transform.scale");
      bounce->fromValue = 0.7;
      bounce->toValue = 1.0;
      bounce->stiffness = 220;
      bounce->damping = 11;
      bounce->duration = bounce->settlingDuration();
      present->layer->addAnimation(bounce, "bounce");
    }
    present->status = g.status;
    presents_.push_back(present);
  }
  Transaction::commit();
}

void GiftPileController::point() {
  if (!store_.giftPileNames() || !panel_->isVisible()) {
    if (hovered_) {
      hovered_.reset();
      tag_->setOpacity(0);
    }
    return;
  }
  // With y up, topLeft is the corner with the smallest x and y, so the difference is the pointer
  // in the panel's own coordinates.
  const QPointF at = Events::shared().pointer() - panel_->frame().topLeft();
  // Sorted in a copy from front to back, so the first hit is the visible one where presents
  // overlap. presents_ itself keeps list order, which sets the turns in openPresents.
  std::vector<std::shared_ptr<Present>> front(presents_.begin(), presents_.end());
  std::stable_sort(front.begin(), front.end(),
                   [](const auto& a, const auto& b) { return a->layer->zPosition() > b->layer->zPosition(); });
  std::shared_ptr<Present> hit;
  for (const auto& p : front) {
    const QRectF f = p->layer->frame();
    // The edges of the picture's frame don't count: a present 100 by 100 answers within its middle
    // 68 by 72.
    if (f.adjusted(0.16 * f.width(), 0.14 * f.height(), -0.16 * f.width(), -0.14 * f.height()).contains(at)) {
      hit = p;
      break;
    }
  }
  // Stops when the same present, or still none, is under the pointer, so the fade isn't started
  // again on every tick.
  if (hit ? hovered_ == hit->id : !hovered_) return;
  if (!hit) {
    hovered_.reset();
    Transaction::begin();
    Transaction::setAnimationDuration(0.25);
    tag_->setOpacity(0);
    Transaction::commit();
    return;
  }
  hovered_ = hit->id;
  const QString name = trimmedSpaces(hit->person);
  const QString text = name.isEmpty() ? QStringLiteral("A gift") : "For " + name;
  const double width = QFontMetricsF(tagFont()).horizontalAdvance(text) + 22;
  const QRectF f = hit->layer->frame();
  const double rootW = root_->bounds().width(), rootH = root_->bounds().height();
  // Keeps the tag 4 inside the panel at both sides: a tag 100 wide in a panel 600 wide has its
  // centre between 54 and 546.
  const double x = std::min(std::max(f.center().x(), 4 + width / 2), rootW - width / 2 - 4);
  const double y = std::min(f.bottom() + 6, rootH - 16);  // y up: the present's top is its frame's largest y
  // Text and place change without animation, and the fade has its own transaction. In a single
  // animated one the tag would slide over from the last present.
  Transaction::begin();
  Transaction::setDisableActions(true);
  tagText_->setString(text);
  tag_->setBounds(QRectF(0, 0, width, 26));
  QPainterPath shadow;
  shadow.addRoundedRect(QRectF(0, 0, width, 26), 7, 7);
  tag_->setShadowPath(shadow);
  tagText_->setFrame(QRectF(0, 4, width, 18));
  tag_->setPosition(QPointF(x, y));
  tag_->setZPosition(100);
  Transaction::commit();
  Transaction::begin();
  Transaction::setAnimationDuration(0.25);
  tag_->setOpacity(1);
  Transaction::commit();
}

void GiftPileController::step() {
  place(false);
  point();
  if (!ticker_) return;
  ticker_->note(false);
  // While a tag is up the ticks go on, so that point can notice the pointer leaving and fade it
  // out.
  if (!ticker_->isFast() && !hovered_) rest();
}

// Nothing near for the grace time: no more ticks until the pointer moves near the pile or
// a button goes down (a drag of the tree); a refresh places everything else.
void GiftPileController::rest() {
  ticker_->stop();
  // The watch is held for as long as the pile rests; stirred and a hiding refresh release it.
  pointerWatch_ = Events::shared().watchPointer();
  moved_ = Events::shared().pointerMoved.connect([this](QPointF at) { stirred(at); });
}

void GiftPileController::stirred(QPointF at) {
  // The same 140 margin as in wakeNear, so the pile wakes at the distance at which the ticker
  // counts the pointer as near.
  const QRectF near = panel_->frame().adjusted(-140, -140, 140, 140);
  if (!near.contains(at) && Events::shared().pressedButtons() == 0) return;
  // Cleared before the ticker starts, since refresh takes a set moved_ to mean that the pile
  // rests.
  moved_ = {};
  pointerWatch_.reset();
  ticker_->start();
  // Runs one step right away, so the tag and the tree's position don't wait for the first tick.
  step();
}

void GiftPileController::later(double seconds, std::function<void(GiftPileController&)> call) {
  // The callback looks at this token before it touches the controller, in addition to the
  // cancelling in the destructor.
  std::weak_ptr<char> alive = alive_;
  pending_.push_back(RunLoop::after(seconds, [this, alive, call = std::move(call)] {
    if (alive.lock()) call(*this);
  }));
}

void GiftPileController::openPresents() {
  // Ends a show still under way, so its timers can't act on the new entries of openings_.
  closePresents();
  // One start time for the whole show; the delays are added to it, so the presents stay in step
  // however long this loop takes.
  const double t0 = root_->localTime();
  const QImage spark = sparkPicture();
  Transaction::begin();
  Transaction::setDisableActions(true);
  for (std::size_t i = 0; i < presents_.size(); ++i) {
    const auto& present = presents_[i];
    Layer& layer = *present->layer;
    const auto body = Art::picture(present->art + "_body", layer.bounds().size());
    const auto lidArt = Art::picture(present->art + "_lid", layer.bounds().size());
    // Without the whole picture, the body and the lid, a present stays closed. openings_ can
    // therefore be shorter than presents_.
    if (layer.contents().isNull() || !body || !lidArt) continue;
    const gifts::Lid& l = gifts::lid(present->shape);
    present->bow->setHidden(true);
    const QRectF B = layer.bounds();
    // f turns the lid's own units into layer points, so the corners in P fit the present at its
    // shown size.
    const double h = B.height(), f = B.width() / l.wide;
    std::array<QPointF, 4> P;
    for (int c = 0; c < 4; ++c) P[c] = l.top[c] * f;

    auto bodyLayer = Layer::make();
    bodyLayer->setFrame(B);
    bodyLayer->setContentsGravity(ContentsGravity::Resize);
    bodyLayer->setContents(*body);
    auto glow = ShadowedShape::make();
    glow->setFrame(B);
    QPainterPath face;
    // The glow has the shape of the lid's top face and lies between body and lid, so it is
    // uncovered as the lid rises.
    face.addPolygon(QPolygonF{P[0], P[1], P[2], P[3]});
    face.closeSubpath();
    glow->setFillColor(QColor::fromRgbF(1, 0.89, 0.55, 1));
    glow->setPath(face);
    glow->setShadowColor(QColor::fromRgbF(1, 0.8, 0.35, 1));
    glow->setShadowOpacity(1);
    glow->setShadowRadius(0.07 * B.width());
    glow->setShadowOffset(QPointF(0, 0));
    glow->setOpacity(0);
    auto lid = Layer::make();
    lid->setFrame(B);
    lid->setContentsGravity(ContentsGravity::Resize);
    lid->setContents(*lidArt);
    const QImage whole = layer.contents();
    // Body and lid now draw the present, so the whole picture is taken off and kept in openings_
    // for closePresents.
    layer.setContents(QImage());
    layer.addSublayer(bodyLayer);
    layer.addSublayer(glow);
    layer.addSublayer(lid);

    // Each present starts 0.14 seconds after the one before: the third in the list waits 0.28.
    const double d = double(i) * 0.14;
    // The lid rises by 34% of the height, sags to 88% of that and comes up again before closing.
    // For a height of 100 the values are 0, 34, 29.92, 34, 0.
    lid->addAnimation(keyframes("transform.translation.y", {0, 0.34 * h, 0.88 * 0.34 * h, 0.34 * h, 0}, t0 + d),
                      "rise");
    lid->addAnimation(keyframes("transform.rotation.z", {0, 0.24, 0.19, 0.24, 0}, t0 + d), "tip");
    glow->addAnimation(keyframes("opacity", {0, 1, 1, 1, 0}, t0 + d), "shine");

    auto sparks = EmitterLayer::make();
    sparks->setFrame(pile_->bounds());
    sparks->setEmitterShape(EmitterShape::Point);
    sparks->setRenderMode(EmitterRenderMode::Additive);
    const QRectF frame = layer.frame();
    // The sparks sit in root_, not in the present, so the present's frame origin is added. Corners
    // 0 and 2 lie opposite each other, which makes their mean x the middle of the lid.
    sparks->setEmitterPosition(QPointF(frame.left() + (P[0].x() + P[2].x()) / 2, frame.top() + P[2].y() + h / 2));
    // Off until fizz sets it to 1; the cells carry the actual rate.
    sparks->setBirthRate(0);
    sparks->setZPosition(100);
    // Speed and fall follow the present's width, so small presents make small bursts: 100 wide
    // gives Y = 75 and a speed of about 67.5.
    const double Y = 0.75 * B.width();
    std::vector<std::shared_ptr<EmitterCell>> cells;
    for (const QColor& colour :
         {QColor::fromRgbF(1, 0.82, 0.36, 1), QColor::fromRgbF(0.95, 0.3, 0.26, 1), QColor::fromRgbF(1, 1, 1, 1)}) {
      auto cell = EmitterCell::make();
      cell->contents = spark;
      cell->color = colour;
      cell->birthRate = 260;
      cell->lifetime = 0.75;
      cell->lifetimeRange = 0.2;
      cell->velocity = 0.9 * Y;
      cell->velocityRange = 0.4 * Y;
      cell->emissionRange = 2 * M_PI;
      cell->yAcceleration = -0.9 * Y;
      cell->scale = 0.6;
      cell->scaleRange = 0.2;
      cell->scaleSpeed = -0.3;
      cell->alphaSpeed = -1.2;
      cells.push_back(cell);
    }
    sparks->setEmitterCells(std::move(cells));
    root_->addSublayer(sparks);

    openings_.push_back({present, whole, {bodyLayer, glow, lid}, sparks});
    // The timers keep an index into openings_, not into presents_, since skipped presents have no
    // entry there.
    const std::size_t n = openings_.size() - 1;
    // The first burst comes just after the lid is up at 0.336 seconds, and the last one ends well
    // before it starts to close at 4.32.
    for (double at : {0.35, 1.75, 3.1}) later(d + at, [n](GiftPileController& c) { c.fizz(n); });
  }
  Transaction::commit();
  // Later than the last lid: with 5 presents that one ends at 0.56 + 4.8 = 5.36 seconds, and the
  // show is cleared at 5.6.
  later(double(presents_.size()) * 0.14 + 4.9, [](GiftPileController& c) { c.closePresents(); });
}

void GiftPileController::fizz(std::size_t n) {
  // closePresents empties openings_, so the index is checked before use.
  if (n >= openings_.size()) return;
  auto& sparks = *openings_[n].sparks;
  sparks.setBirthRate(1);
  // At 260 sparks a second, 0.13 seconds gives about 34 of each colour.
  later(0.13, [n](GiftPileController& c) { c.hush(n); });
}

void GiftPileController::hush(std::size_t n) {
  if (n >= openings_.size()) return;
  openings_[n].sparks->setBirthRate(0);
}

void GiftPileController::closePresents() {
  // Cancelled first, so no burst is left to fire for entries that are about to go. With nothing
  // open the rest does nothing.
  for (auto id : pending_) RunLoop::cancel(id);
  pending_.clear();
  Transaction::begin();
  Transaction::setDisableActions(true);
  for (auto& o : openings_) {
    for (auto& piece : o.pieces) piece->removeFromSuperlayer();
    o.sparks->removeFromSuperlayer();
    // The old picture goes back only onto a layer that is still empty: a layout during the show
    // may have set a newer one.
    if (o.present->layer->contents().isNull()) o.present->layer->setContents(o.whole);
    // Goes by the present's current status, which may have changed since the opening.
    o.present->bow->setHidden(o.present->status != GiftStatus::bought);
  }
  Transaction::commit();
  openings_.clear();
}

}  // namespace bk
