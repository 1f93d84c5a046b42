/*
 * Draws the house as a stack of layers in a square of side s and plays a visit when its door is
 * knocked on. sync() brings the layers in line with the store and reloads pictures when the side
 * or their name changes; it needs a size first. knock() picks a visit, sets the stage and adds
 * animations under the key "visit". A delayed call or a change of size then leads to endVisit(),
 * which removes them and syncs again. Places are shares of s or design units scaled by k = s /
 * 400, with y up.
 */
#include "desk/GingerHouseView.h"

#include <QFontMetricsF>
#include <QImage>
#include <cmath>
#include <limits>

#include "platform/RunLoop.h"
#include "platform/Workspace.h"
#include "platform/layers/EmitterLayer.h"
#include "platform/layers/GradientLayer.h"
#include "platform/layers/Layer.h"
#include "platform/layers/ShapeLayer.h"
#include "platform/layers/TextLayer.h"
#include "platform/layers/Transaction.h"
#include "platform/ui/View.h"
#include "runtime/Art.h"
#include "runtime/DrawnPart.h"
#include "runtime/Fonts.h"
#include "runtime/Shadows.h"
#include "store/AdventStore.h"

namespace bk {
namespace {

// Milliseconds, like the t of the visit tracks; they are divided by 1000 where an animation or the
// run loop wants seconds.
constexpr double kFamilyLength = 6000, kErrandLength = 14000, kReducedLength = 2600;
// Design sizes of the figures and the cane, in units of S / 400.
const QSizeF kDad(34, 48), kMom(31.4, 47), kBaby(20.8, 32), kCane(49.4, 87.2);
// Where "house_lit" has light, as shares of the canvas from its bottom left: the two
// windows with their halos and the round window in the gable.
const QRectF kLitParts[] = {{0.26, 0.29, 0.18, 0.185}, {0.56, 0.29, 0.18, 0.185}, {0.4775, 0.6575, 0.045, 0.045}};

// A null name makes an empty layer to be filled later. The figures and canes pass the anchor {0.5,
// 0}, the middle of their bottom edge, so that they turn and scale about the point they stand on.
std::shared_ptr<Layer> picture(const char* name, QPointF anchor = {0.5, 0.5}) {
  auto l = Layer::make();
  l->setContentsGravity(ContentsGravity::ResizeAspect);
  l->setAnchorPoint(anchor);
  if (name)
    if (auto image = Art::picture(QString::fromLatin1(name))) l->setContents(*image);
  return l;
}

// A picture that can't be found clears the layer, so the costume of the previous visit doesn't
// stay on.
void show(Layer& layer, const QString& name, QSizeF drawn = {}) {
  auto image = Art::picture(name, drawn);
  layer.setContents(image ? *image : QImage());
}

// The times are shares of the duration from 0 to 1, one for each value; the duration is in
// seconds.
std::shared_ptr<KeyframeAnimation> keyframes(const char* keyPath, std::vector<LayerValue> values,
                                             std::vector<double> times, double duration) {
  auto a = KeyframeAnimation::make(keyPath);
  a->values = std::move(values);
  a->keyTimes = std::move(times);
  a->duration = duration;
  return a;
}

// The windows' soft flicker, 1 -> 0.84 -> 0.96 -> 0.8 -> 1 over 3.4 s, as brightness steps
// of 0.04: the glow repaints about five times a second instead of on every frame, and a
// step that small is not seen.
std::shared_ptr<KeyframeAnimation> flickerSteps() {
  const double values[] = {1.0, 0.84, 0.96, 0.8, 1.0}, times[] = {0, 0.3, 0.5, 0.8, 1};
  constexpr double kStep = 0.04;
  auto a = KeyframeAnimation::make("opacity");
  a->calculationMode = CalculationMode::Discrete;
  a->duration = 3.4;
  for (size_t i = 0; i + 1 < std::size(values); ++i) {
    // The first stretch, 1 to 0.84, is 0.16 / 0.04 = 4 steps: 1, 0.96, 0.92 and 0.88 at 0, 0.075,
    // 0.15 and 0.225. The others give 3, 4 and 5, so 16 steps in 3.4 s. The minimum of one keeps
    // the divisions by n valid for two equal values.
    const int n = std::max(1, int(std::lround(std::abs(values[i + 1] - values[i]) / kStep)));
    for (int j = 0; j < n; ++j) {
      // The end of a stretch is left out because the next one starts with it; after the last, the
      // repeat starts at 1 again.
      a->values.push_back(values[i] + (values[i + 1] - values[i]) * j / n);
      a->keyTimes.push_back(times[i] + (times[i + 1] - times[i]) * j / n);
    }
  }
  return a;
}

}  // namespace

GingerHouseView::GingerHouseView(AdventStore& store)
    : store_(store),
      root_(Layer::make()),
      smoke_(EmitterLayer::make()),
      base_(picture(nullptr)),
      lit_(picture(nullptr)),
      door_(picture(nullptr)),
      hinge_(Layer::make()),
      lights_{lit_, picture(nullptr), picture(nullptr)},
      room_(GradientLayer::make()),
      dad_(picture("ginger_dad", {0.5, 0})),
      mom_(picture("ginger_mom", {0.5, 0})),
      baby_(picture("ginger_baby", {0.5, 0})),
      leftCane_(picture("house_cane_left", {0.5, 0})),
      outsideCane_(picture("house_cane_left", {0.5, 0})),
      caneYard_(Layer::make()),
      insideCane_(picture("house_cane_left", {0.5, 0})),
      caneRoom_(Layer::make()),
      roof_(picture(nullptr)),
      plaque_(picture(nullptr)),
      sign_(TextLayer::make()),
      gumdrops_(picture(nullptr)),
      canes_(picture(nullptr)),
      mints_(picture(nullptr)) {
  Transaction::withoutActions([&] {
    for (const auto& l : lights_) l->setContentsGravity(ContentsGravity::Resize);
    smoke_->setEmitterShape(EmitterShape::Point);
    smoke_->setRenderMode(EmitterRenderMode::OldestFirst);
    // No puffs until sync() has made the cell and placed the emitter.
    smoke_->setBirthRate(0);
    room_->setColors({QColor::fromRgbF(0.72f, 0.41f, 0.18f), QColor::fromRgbF(0.94f, 0.66f, 0.35f),
                      QColor::fromRgbF(1.0f, 0.85f, 0.6f)});
    room_->setLocations({0, 0.55, 1});
    room_->setMasksToBounds(true);
    room_->setMaskedCorners(MinXMaxYCorner | MaxXMaxYCorner);
    room_->setBorderColor(QColor::fromRgbF(0.45f, 0.22f, 0.08f, 0.35f));
    room_->setHidden(true);
    // The anchor is the middle of the left edge, so a turn about y swings the door on that side.
    hinge_->setAnchorPoint({0, 0.5});
    hinge_->addSublayer(door_);
    // The resting opacity of these canes, and of the figures below, is 0: they are seen only
    // through the opacity of a visit's animation and vanish as soon as it is removed.
    for (auto* cane : {outsideCane_.get(), insideCane_.get()}) cane->setOpacity(0);
    caneRoom_->addSublayer(insideCane_);
    caneYard_->addSublayer(outsideCane_);
    // Depth outranks the order of adding: this cane comes in front of the peppermints although
    // they are added later, and the figures at 500 come in front of it.
    caneYard_->setZPosition(450);
    for (auto* figure : {dad_.get(), mom_.get(), baby_.get()}) {
      figure->setZPosition(500);
      figure->setOpacity(0);
    }
    sign_->setAlignmentMode(TextAlignment::Center);
    sign_->setTruncationMode(TruncationMode::End);
    sign_->setForegroundColor(Qt::white);
    sign_->setShadowColor(QColor::fromRgbF(0.35f, 0.2f, 0.08f));
    sign_->setShadowOpacity(0.55);
    sign_->setShadowRadius(0.6);
    sign_->setShadowOffset({0, -0.8});
    keepDrawnWithShadow(*sign_);
    // The lit room lies behind the hinge, so the closed door covers it and the swinging door
    // uncovers it. The indoor cane goes between the two, and the smoke rises behind the house.
    const std::shared_ptr<Layer> backToFront[] = {smoke_,    base_,  lit_,    lights_[1], lights_[2], room_,  caneRoom_,
                                                  hinge_,    roof_,  plaque_, sign_,      gumdrops_,  canes_, leftCane_,
                                                  caneYard_, mints_, dad_,    mom_,       baby_};
    for (const auto& l : backToFront) root_->addSublayer(l);
  });
  dadPicture_ = QStringLiteral("ginger_dad");
}

GingerHouseView::~GingerHouseView() { *alive_ = false; }

double GingerHouseView::side() const { return root_->bounds().width(); }

// An unchanged size returns early, so this can be called on every refresh. The frame has to be set
// before sync(), which reads the side from it.
void GingerHouseView::setSize(QSizeF size) {
  if (root_->bounds().size() == size) return;
  Transaction::withoutActions([&] { root_->setFrame(QRectF(QPointF(0, 0), size)); });
  sync();
}

QString GingerHouseView::plaqueName(const QString& name) {
  // Spaces and tabs go from both ends; line breaks stay, as the name was typed.
  auto blank = [](QChar c) {
    return c.isSpace() && c != '\n' && c != '\r' && c != QChar::LineSeparator && c != QChar::ParagraphSeparator;
  };
  // The second loop stops at from, so a name of blanks alone becomes empty and the sign is hidden.
  // "  Anna-Maria Bell " is trimmed to "Anna-Maria Bell" and then cut to "Anna-Maria".
  qsizetype from = 0, to = name.size();
  while (from < to && blank(name[from])) ++from;
  while (to > from && blank(name[to - 1])) --to;
  // Ten characters as a reader counts them, never half of one.
  return ui::firstCharacters(name.mid(from, to - from), 10);
}

void GingerHouseView::sync() {
  const double s = side();
  if (!(s > 0)) return;
  // The running tracks were built for visitSide_ and would play at the wrong scale. endVisit()
  // clears visiting_ before it calls back into sync(), so that second pass goes on to the drawing
  // below.
  if (visiting_ && std::abs(s - visitSide_) > 0.5) {
    endVisit();
    return;
  }
  const double k = s / 400;
  const QRectF bounds(0, 0, s, s);
  const QString name = plaqueName(store_.houseName());
  Transaction::withoutActions([&] {
    // The square pieces are held at the side they are drawn at, and only where they draw:
    // a repaint near one composites only that, and nothing where it draws nothing.
    if (s != pictureSide_) {
      pictureSide_ = s;
      showDrawnPart(*base_, QStringLiteral("house_base"), bounds);
      // The glow covers only the windows' parts of its picture: its flicker repaints those.
      const auto lit = Art::drawnParts(QStringLiteral("house_lit"), bounds.size(), kLitParts);
      for (size_t i = 0; i < lights_.size(); ++i) showDrawnPart(*lights_[i], lit[i], bounds);
      showDrawnPart(*plaque_, QStringLiteral("house_plaque"), bounds);
      showDrawnPart(*gumdrops_, QStringLiteral("house_gumdrops"), bounds);
      showDrawnPart(*canes_, QStringLiteral("house_canes_right"), bounds);
      showDrawnPart(*mints_, QStringLiteral("house_mints"), bounds);
      // Forgetting the names makes the door and roof reload below at the new side, even if the
      // choice is the same.
      doorNow_.clear();
      roofNow_.clear();
    }
    hinge_->setBounds(QRectF(0, 0, 0.1 * s, 0.15 * s));
    hinge_->setPosition({0.4514 * s, 0.2917 * s});
    smoke_->setFrame(bounds);
    const QString doorName = QStringLiteral("house_door_") + rawText(store_.houseDoor());
    if (doorName != doorNow_) {
      doorNow_ = doorName;
      // The door picture covers the whole canvas but hangs in the hinge, whose bottom left corner
      // is at 0.4514 s and 0.2917 s - 0.15 s / 2 = 0.2167 s. The negative offset cancels that, so
      // the closed door lines up with the house.
      showDrawnPart(*door_, doorName, QRectF(-0.4514 * s, -0.2167 * s, s, s));
    }
    const QString roofName = QStringLiteral("house_roof_") + rawText(store_.houseRoof());
    if (roofName != roofNow_) {
      roofNow_ = roofName;
      showDrawnPart(*roof_, roofName, bounds);
    }
    gumdrops_->setHidden(!store_.houseGumdrops());
    canes_->setHidden(!store_.houseCanes());
    leftCane_->setHidden(!store_.houseCanes());
    // During an errand walk() has set this cane's bounds and position for its animation. A sync in
    // the middle of the visit must leave them alone; the one from endVisit() puts the cane back.
    if (!leftCane_->animationForKey("visit")) {
      leftCane_->setBounds(QRectF(0, 0, kCane.width() * k, kCane.height() * k));
      leftCane_->setPosition({74.2 * k, 67.8 * k});
      leftCane_->setTransform(Transform3D::identity());
    }
    mints_->setHidden(!store_.houseMints());
    plaque_->setHidden(!store_.housePlaque());
    sign_->setHidden(!store_.housePlaque() || name.isEmpty());
    if (!sign_->isHidden()) drawPlaque(name, s);
  });
  flickerAndParty();
  // Comes after the transaction because it renders the layers as they now stand.
  findGrips(s);
  if (!reduceMotion()) {
    // The speed and scale of the puffs are fixed in the cell, so a new side needs a new cell.
    if (smokeSide_ != s) makeSmoke(s);
    Transaction::withoutActions([&] {
      smoke_->setEmitterPosition({0.628 * s, 0.775 * s});
      smoke_->setBirthRate(1);
    });
  } else {
    Transaction::withoutActions([&] { smoke_->setBirthRate(0); });
  }
}

// Finds where the house is drawn, as rectangles for the panel's input region. Rendering and
// scanning is costly, so the result is kept under a key of what shapes the outline: side, door,
// roof and trimmings. A new part that changes the outline has to join the key, or the old region
// stays in use.
void GingerHouseView::findGrips(double s) {
  const QString key = QString::number(s) + doorNow_ + roofNow_ + (store_.houseCanes() ? "c" : "") +
                      (store_.houseGumdrops() ? "g" : "") + (store_.houseMints() ? "m" : "") +
                      (store_.housePlaque() ? "p" : "");
  if (key == gripsFor_) return;
  gripsFor_ = key;
  grips_.clear();
  // Bands four points tall from the leftmost to the rightmost drawn pixel, at half a pixel a point.
  constexpr double kScale = 0.5;
  constexpr int kBand = 2;
  const QImage image = renderImage(*root_, kScale);
  for (int top = 0; top < image.height(); top += kBand) {
    int left = image.width(), right = -1;
    for (int y = top; y < std::min(top + kBand, image.height()); ++y) {
      const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
      for (int x = 0; x < image.width(); ++x)
        if (qAlpha(row[x]) > 0) left = std::min(left, x), right = std::max(right, x);
    }
    // An empty band adds nothing and leaves a gap in the region.
    if (right < 0) continue;
    // Back from pixels to points: with left 30 and right 149 the band starts at 60 and is (149 + 1
    // - 30) / 0.5 = 240 wide. The 1 counts the rightmost pixel itself.
    const QRect band = QRectF(left / kScale, top / kScale, (right + 1 - left) / kScale, kBand / kScale).toAlignedRect();
    // Touching bands with the same edges grow into one rectangle, which keeps the list short.
    // QRect's bottom() is the last row inside, hence the + 1.
    if (!grips_.empty() && grips_.back().left() == band.left() && grips_.back().right() == band.right() &&
        grips_.back().bottom() + 1 == band.top())
      grips_.back().setBottom(band.bottom());
    else
      grips_.push_back(band);
  }
}

// Measures the name at full size and shrinks the font in proportion if it is too wide; a short
// name isn't enlarged. At s = 400 the limit is 66 and the size 22.8, so a name 88 wide gets 22.8 *
// 66 / 88 = 17.1.
void GingerHouseView::drawPlaque(const QString& name, double s) {
  const double widest = 0.165 * s;
  double size = 0.06 * s * 0.95;
  QFont face = Fonts::headingFace(size);
  face.setPointSizeF(size);
  const double w = Fonts::layerMetrics(face).horizontalAdvance(name);
  if (w > widest) size *= widest / w;
  sign_->setString(name);
  sign_->setFont(Fonts::headingFace(size));
  sign_->setFontSize(size);
  sign_->setContentsScale(textScale_);
  // The box is a fifth wider than the widest name allowed, so a small difference between measured
  // and drawn width doesn't bring in the ellipsis.
  const QSizeF box(1.2 * widest, 1.35 * size);
  sign_->setFrame(QRectF(QPointF(0.5 * s - box.width() / 2, 0.555 * s - box.height() / 2), box));
}

void GingerHouseView::flickerAndParty() {
  // Every window flickers and blinks alike, from the same start.
  const auto stop = [&] {
    for (const auto& l : lights_) l->removeAnimationForKey("flicker");
  };
  // The blinking starts when the party begins, not on each sync during it: 14 times 0.42 s, nearly
  // 6 s. With reduced motion the start still counts as seen, so allowing motion halfway through
  // doesn't set it off.
  const bool party = store_.morningParty();
  if (party && !partyWas_) {
    partyWas_ = true;
    if (!reduceMotion()) {
      for (const auto& l : lights_) {
        auto blink = keyframes("opacity", {1.0, 0.3, 1.0}, {0, 0.5, 1}, 0.42);
        blink->repeatCount = 14;
        l->addAnimation(blink, "party");
      }
    }
  } else {
    partyWas_ = party;
  }
  if (reduceMotion()) {
    stop();
  } else if (!lit_->animationForKey("flicker")) {
    for (const auto& l : lights_) {
      auto flicker = flickerSteps();
      flicker->repeatCount = std::numeric_limits<double>::infinity();
      l->addAnimation(flicker, "flicker");
    }
  }
}

void GingerHouseView::makeSmoke(double s) {
  smokeSide_ = s;
  auto puff = EmitterCell::make();
  puff->name = "puff";
  if (auto image = Art::image(QStringLiteral("house_puff"))) {
    puff->contents = *image;
    puff->contentsScale = image->devicePixelRatio();
  }
  puff->birthRate = 1.1;
  puff->lifetime = 3.2;
  puff->lifetimeRange = 0.5;
  puff->velocity = 0.05 * s;
  puff->velocityRange = 0.012 * s;
  puff->emissionLongitude = M_PI / 2;
  puff->emissionRange = 0.35;
  puff->xAcceleration = 0.012 * s;
  puff->scale = s / 1800;
  puff->scaleRange = s / 9000;
  // At s = 400 a puff starts at a scale of 0.22 and grows by 0.13 a second, to about 0.65 after
  // 3.2 s.
  puff->scaleSpeed = s / 3000;
  puff->color = QColor::fromRgbF(1, 1, 1, 0.75f);
  // From 0.75 the alpha reaches 0 after 3.125 s, just within the mean life of 3.2 s, so a typical
  // puff fades out instead of popping.
  puff->alphaSpeed = -0.24;
  Transaction::withoutActions([&] { smoke_->setEmitterCells({puff}); });
}

// The door's rectangle with 5 points to spare on each side, centred on the door: 0.4514 s plus
// half its width of 0.1 s. At s = 400 it is 50 by 70; the minimums take over below a side of 180
// for the width and 160 for the height.
QRectF GingerHouseView::knockSpot() const {
  const double s = side();
  const double w = std::max(28.0, 0.1 * s + 10), h = std::max(34.0, 0.15 * s + 10);
  return QRectF(0.5014 * s - w / 2, 0.2917 * s - h / 2, w, h);
}

// A knock during a visit is ignored and not counted. Otherwise the visits take turns by threes:
// cane errand, family, snow family. The errand needs the canes shown and motion allowed; without
// either its turn goes to the family.
void GingerHouseView::knock() {
  const double s = side();
  if (visiting_ || !(s > 0)) return;
  visiting_ = true;
  const int number = ++visitNumber_;
  visitSide_ = s;
  const double k = s / 400;
  const int n = knocks_++;
  const bool still = reduceMotion();
  Visit kind = n % 3 == 2 ? Visit::snowFamily : Visit::family;
  if (n % 3 == 0 && store_.houseCanes() && !still) kind = Visit::caneErrand;

  Transaction::withoutActions([&] {
    const bool snow = kind == Visit::snowFamily;
    // The snow figures have bolder pictures for the small and medium house; the gingerbread ones
    // are the same at every size.
    const QString bold = store_.houseSize() == HouseSize::large ? QString() : QStringLiteral("_bold");
    const QString dad = snow ? "snow_dad" + bold : QStringLiteral("ginger_dad");
    show(*dad_, dad);
    show(*mom_, snow ? "snow_mom" + bold : QStringLiteral("ginger_mom"));
    show(*baby_, snow ? "snow_baby" + bold : QStringLiteral("ginger_baby"));
    dadPicture_ = dad;
  });
  stage(s);

  double length = kReducedLength;
  if (still) {
    lastVisit_ = Visit::reduced;
    playReduced(k);
  } else {
    lastVisit_ = kind;
    const bool errand = kind == Visit::caneErrand;
    length = errand ? kErrandLength : kFamilyLength;
    swing(errand ? GingerVisit::caneDoor() : GingerVisit::familyDoor(), length, s);
    walk(*dad_, kDad, errand ? GingerVisit::caneDad() : GingerVisit::dad(), length, k);
    walk(*mom_, kMom, errand ? GingerVisit::caneMom() : GingerVisit::mom(), length, k);
    walk(*baby_, kBaby, GingerVisit::baby(), length, k);
    if (errand) {
      // The standing cane is carried off on a track of its own. The two others play one and the
      // same track, each masked by stage() to its side of the door frame, so together they look
      // like one cane passing through it.
      walk(*leftCane_, kCane, GingerVisit::caneAway(), length, k);
      walk(*outsideCane_, kCane, GingerVisit::cane(), length, k);
      walk(*insideCane_, kCane, GingerVisit::cane(), length, k);
    }
  }
  // The extra 0.05 s lets the animations finish first. The weak pointer covers a view destroyed
  // meanwhile, and the number stops the call of a visit cut short by a resize from ending a later
  // one.
  RunLoop::after(length / 1000 + 0.05, [this, number, alive = std::weak_ptr<bool>(alive_)] {
    if (alive.lock() && visiting_ && visitNumber_ == number) endVisit();
  });
}

// Prepares the doorway before the figures move: the lit room in the opening, and the masks that
// show one cane inside the arch and the other to the left of it.
void GingerHouseView::stage(double s) {
  const double k = s / 400;
  const QRectF opening(0.4569 * s, 0.2306 * s, 0.0889 * s, 0.1292 * s);
  const double r = opening.width() / 2;
  Transaction::withoutActions([&] {
    room_->setFrame(opening);
    room_->setCornerRadius(r);
    room_->setBorderWidth(std::max(0.5, k));
    room_->setHidden(false);

    const QRectF bounds(0, 0, s, s);
    caneRoom_->setFrame(bounds);
    QPainterPath arch;  // y up: the arch is at the top of the opening
    arch.moveTo(opening.left(), opening.top());
    arch.lineTo(opening.right(), opening.top());
    arch.lineTo(opening.right(), opening.bottom() - r);
    // Qt's negative sweep goes from the right end through larger y to the left end, which is over
    // the top here. With r as half the width, the arch is a half circle.
    arch.arcTo(QRectF(opening.center().x() - r, opening.bottom() - 2 * r, 2 * r, 2 * r), 0, -180);
    arch.closeSubpath();
    auto doorway = ShapeLayer::make();
    doorway->setPath(arch);
    caneRoom_->setMask(doorway);

    caneYard_->setFrame(bounds);
    QPainterPath yard;
    yard.addRect(QRectF(0, 0, opening.left(), s));
    auto yardMask = ShapeLayer::make();
    yardMask->setPath(yard);
    caneYard_->setMask(yardMask);
  });
}

// Plays a track as one group of movement and opacity. The layer is put at the origin because the
// pose carries the whole way from the house's bottom left corner.
void GingerHouseView::walk(Layer& layer, QSizeF size, const GingerVisit::Track& path, double length, double k) {
  Transaction::withoutActions([&] {
    layer.setBounds(QRectF(0, 0, size.width() * k, size.height() * k));
    layer.setPosition({0, 0});
  });
  GingerVisit::Track track = path;
  // A track shorter than the visit gets its last step again at the end, so the figure waits there.
  // One ending at 7000 of 14000 would otherwise have its last key time at 0.5.
  if (!track.empty() && length > track.back().t) {
    GingerVisit::Step hold = track.back();
    hold.t = length;
    hold.ease = GingerVisit::Ease::linear;
    track.push_back(hold);
  }
  auto move = KeyframeAnimation::make("transform");
  auto fade = KeyframeAnimation::make("opacity");
  for (std::size_t i = 0; i < track.size(); ++i) {
    const auto& step = track[i];
    move->values.push_back(GingerVisit::pose(step, k));
    fade->values.push_back(step.opacity);
    move->keyTimes.push_back(step.t / length);
    // An ease belongs to the stretch that begins at its step, so there is one fewer than there are
    // steps.
    if (i + 1 < track.size()) move->timingFunctions.push_back(GingerVisit::timing(step.ease));
  }
  fade->keyTimes = move->keyTimes;
  fade->timingFunctions = move->timingFunctions;
  move->duration = fade->duration = length / 1000;
  auto group = AnimationGroup::make();
  group->animations = {move, fade};
  group->duration = length / 1000;
  // The last pose is held until endVisit() removes the group; otherwise the layer would show its
  // resting state in the short wait before that call.
  group->fillMode = FillMode::Forwards;
  group->removedOnCompletion = false;
  layer.addAnimation(group, "visit");
}

void GingerHouseView::swing(const GingerVisit::DoorTrack& track, double length, double s) {
  Transform3D base = Transform3D::identity();
  // Perspective seen from 2.4 sides away, 960 points at s = 400. It grows with the house, so the
  // door looks alike at each size.
  base.m34 = -1 / (2.4 * s);
  auto turn = KeyframeAnimation::make("transform");
  for (std::size_t i = 0; i < track.size(); ++i) {
    turn->values.push_back(base.rotated(track[i].angle * M_PI / 180, 0, 1, 0));
    turn->keyTimes.push_back(track[i].t / length);
    if (i + 1 < track.size()) turn->timingFunctions.push_back(GingerVisit::timing(track[i].ease));
  }
  turn->duration = length / 1000;
  turn->fillMode = FillMode::Forwards;
  turn->removedOnCompletion = false;
  hinge_->addAnimation(turn, "visit");
}

// Nothing moves here: the door fades out in about 0.3 s, the figures fade in where they stand, and
// both fades run back before 2.6 s are over.
void GingerHouseView::playReduced(double k) {
  hinge_->addAnimation(keyframes("opacity", {1.0, 0.0, 0.0, 1.0}, {0, 0.12, 0.88, 1}, kReducedLength / 1000), "visit");
  const std::pair<Layer*, std::pair<QSizeF, const GingerVisit::Track*>> family[] = {
      {dad_.get(), {kDad, &GingerVisit::dad()}},
      {mom_.get(), {kMom, &GingerVisit::mom()}},
      {baby_.get(), {kBaby, &GingerVisit::baby()}}};
  for (const auto& [layer, figure] : family) {
    const auto& [size, track] = figure;
    const GingerVisit::Step* standing = &track->front();
    // The pose is the first step at or after 2300 ms of the figure's normal track, or the opening
    // step if there is none that late. The track must not be empty.
    for (const auto& step : *track)
      if (step.t >= 2300) {
        standing = &step;
        break;
      }
    Transaction::withoutActions([&, layer = layer, size = size] {
      layer->setBounds(QRectF(0, 0, size.width() * k, size.height() * k));
      layer->setPosition({0, 0});
      layer->setTransform(GingerVisit::pose(*standing, k));
    });
    layer->addAnimation(keyframes("opacity", {0.0, 1.0, 1.0, 0.0}, {0, 0.15, 0.85, 1}, kReducedLength / 1000), "visit");
  }
}

// The animations have to go before sync(), which leaves the left cane alone as long as it still
// has one. Without them the figures and moving canes fall back to opacity 0 and the door to
// closed.
void GingerHouseView::endVisit() {
  visiting_ = false;
  Transaction::withoutActions([&] {
    room_->setHidden(true);
    for (const auto& l : {hinge_, dad_, mom_, baby_, leftCane_, insideCane_, outsideCane_})
      l->removeAnimationForKey("visit");
  });
  sync();
}

}  // namespace bk
