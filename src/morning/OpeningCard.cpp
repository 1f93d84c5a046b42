/*
 * Draws a greeting card as layers and plays it: the closed card flies in, its cover turns on the
 * left edge to show the message, then a door inside the cover swings open. build lays out every
 * layer for one screen and clears old animations; the fill methods supply the pictures. After that
 * forward, openCover and openDoor follow in turn, or openNow shows the open card without the
 * motion, and fadeOut ends it. Each step first sets the layers' final values with actions off,
 * then adds animations that run up to them, so nothing jumps back when they end.
 */
#include "morning/OpeningCard.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "morning/CardFaces.h"
#include "platform/layers/GradientLayer.h"
#include "platform/layers/Layer.h"
#include "platform/layers/Transaction.h"
#include "runtime/Art.h"

namespace bk {

namespace {

// Gives a null image when Art has no picture of that name, so callers need no check of their own.
QImage art(const char* name) {
  const auto picture = Art::picture(QString::fromLatin1(name));
  return picture ? *picture : QImage();
}

std::shared_ptr<BasicAnimation> openingCardBasic(const char* path, LayerValue from, LayerValue to, double duration,
                                                 std::optional<MediaTimingFunction> timing = std::nullopt) {
  auto a = BasicAnimation::make(path);
  a->fromValue = std::move(from);
  a->toValue = std::move(to);
  a->duration = duration;
  a->timingFunction = timing;
  return a;
}

// Radians: about 109 degrees, a little past a quarter turn, so the open door shows its back.
constexpr double kDoorOpen = -1.9;

// Opaque within its rim: a face drawn at a fraction of a pixel over its size has a part-covered
// last row and column, and the page under it the same.
bool opaque(const QImage& image) {
  // Any other pixel format counts as not opaque, even one without alpha, because the loop reads
  // 32-bit pixels. The answer then errs towards keeping the page drawn behind the cover.
  if (image.width() < 3 || image.height() < 3 || image.format() != QImage::Format_ARGB32_Premultiplied) return false;
  for (int y = 1; y + 1 < image.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 1; x + 1 < image.width(); ++x)
      if (qAlpha(row[x]) != 255) return false;
  }
  return true;
}

// `image` (spanning `bounds`) with its corners cut round: drawn so it needs no clip.
QImage roundedCorners(const QImage& image, QSizeF bounds, double radius) {
  if (image.isNull() || bounds.width() <= 0) return image;
  QImage out = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QPainter p(&out);
  p.setRenderHint(QPainter::Antialiasing);
  // The painter works in the units of `bounds`, so the radius is in points whatever the picture's
  // resolution: 800 pixels across 400 points turns a radius of 3 into 6 pixels.
  p.scale(out.width() / bounds.width(), out.height() / bounds.height());
  QPainterPath corners;
  corners.addRect(QRectF(QPointF(0, 0), bounds));
  QPainterPath inside;
  inside.addRoundedRect(QRectF(QPointF(0, 0), bounds), radius, radius);
  // DestinationOut erases what is painted over, so filling the rectangle minus the rounded
  // rectangle clears just the four corners and leaves the rest of the picture as it was.
  p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
  p.fillPath(corners.subtracted(inside), Qt::black);
  return out;
}

constexpr double kCorner = 3;
constexpr double kShadowBlur = 22, kShadowDrop = 12;

}  // namespace

// base_ and cover_ are transform layers, which keep their children in one 3D space, so the turning
// cover and the page share their depth. Within coverBack_ the order of adding matters: the room
// lies behind the porch, and the door in front of both. base_ stays at opacity 0 until forward or
// openNow shows it.
OpeningCard::OpeningCard() {
  Transaction::withoutActions([&] {
    stage_ = Layer::make();
    base_ = TransformLayer::make();
    rightPage_ = Layer::make();
    pageShade_ = GradientLayer::make();
    cover_ = TransformLayer::make();
    coverFront_ = Layer::make();
    shimmer_ = GradientLayer::make();
    coverShade_ = Layer::make();
    coverBack_ = Layer::make();
    room_ = Layer::make();
    porch_ = Layer::make();
    door_ = Layer::make();
    doorShade_ = Layer::make();
    stage_->addSublayer(base_);
    base_->addSublayer(rightPage_);
    rightPage_->addSublayer(pageShade_);
    base_->addSublayer(cover_);
    cover_->addSublayer(coverFront_);
    coverFront_->addSublayer(shimmer_);
    coverFront_->addSublayer(coverShade_);
    cover_->addSublayer(coverBack_);
    coverBack_->addSublayer(room_);
    coverBack_->addSublayer(porch_);
    coverBack_->addSublayer(door_);
    door_->addSublayer(doorShade_);
    base_->setOpacity(0);
  });
}

OpeningCard::~OpeningCard() = default;

QSizeF OpeningCard::pageSize(QSizeF screen) {
  // Height is 1.4 times width, limited by 36 % of the screen's width or 62 % of its height,
  // whichever is smaller. At 1440 by 900 that is min(725.8, 558), so the page is 558 high and
  // about 398.6 wide.
  const double h = std::min(0.36 * 1.4 * screen.width(), 0.62 * screen.height());
  return {h / 1.4, h};
}

double OpeningCard::faceScale(QSizeF screen, double screenScale) {
  const double scale = pageSize(screen).width() / kPageSize.w * screenScale;
  // An empty screen gives 0, and faces still need a usable scale to be drawn at.
  return scale > 0 ? scale : 2;
}

void OpeningCard::fillCover(const QImage& cover) {
  coverHides_ = opaque(cover);
  // The uncut picture is kept because build rounds it again for each page size; the cover may
  // therefore be filled before or after build.
  coverFace_ = cover;
  Transaction::withoutActions([&] { coverFront_->setContents(roundedCorners(cover, pageSize_, kCorner)); });
}

void OpeningCard::fillMessage(const QImage& message) {
  // Kept apart from the layer, since showPage takes the picture off the page and later puts it
  // back.
  message_ = message;
  Transaction::withoutActions([&] { rightPage_->setContents(message_); });
}

// Only the page's picture and shade go. rightPage_ itself stays visible, so its shadow, drawn from
// the shadow path, is still there round the closed card.
void OpeningCard::showPage(bool shown) {
  Transaction::withoutActions([&] {
    rightPage_->setContents(shown ? message_ : QImage());
    pageShade_->setHidden(!shown);
  });
}

void OpeningCard::fillRoom(const QImage& room) {
  Transaction::withoutActions([&] {
    room_->setContents(room);
    porch_->setContents(art("card_porch"));
  });
  backFace_ = QImage();  // drawn again with this room
}

// Switches the cover's inside between one ready picture and its live layers. Flat, it shows
// backFace_, which is blank if drawBack has not run, and needs no mask. Live, it has the blue
// ground, and the mask rounds the corners of the room, porch and door.
void OpeningCard::flattenBack(bool flat) {
  Transaction::withoutActions([&] {
    coverBack_->setContents(flat ? backFace_ : QImage());
    coverBack_->setContentsGravity(ContentsGravity::Resize);
    coverBack_->setBackgroundColor(flat ? QColor(Qt::transparent) : QColor::fromRgbF(0.11f, 0.17f, 0.3f));
    coverBack_->setMasksToBounds(!flat);
    for (const auto& part : {room_, porch_, door_}) part->setHidden(flat);
  });
}

void OpeningCard::build(QSizeF screen, double screenScale) {
  const double w = screen.width(), h = screen.height();
  pageSize_ = pageSize(screen);
  const double pw = pageSize_.width(), ph = pageSize_.height();
  // The inside of the cover is laid out on a page 360 units wide; k turns those units into points,
  // about 1.107 for a page 398.6 wide.
  const double k = pw / 360;
  centre_ = QPointF(0.5 * w, 0.5 * h);
  const QRectF page(0, 0, pw, ph);
  Transaction::withoutActions([&] {
    stage_->setFrame(QRectF(0, 0, w, h));
    // The eye is four page widths away, which keeps the foreshortening of the turning card mild.
    stage_->setSublayerTransform(Transform3D::perspective(-1 / (4 * pw)));

    base_->removeAllAnimations();
    base_->setBounds(page);
    base_->setPosition(centre_);
    base_->setTransform(Transform3D::identity());
    base_->setOpacity(0);

    rightPage_->setFrame(page);
    rightPage_->setContentsGravity(ContentsGravity::Resize);
    rightPage_->setCornerRadius(kCorner);
    rightPage_->setShadowColor(Qt::black);
    rightPage_->setShadowOpacity(0.45);
    rightPage_->setShadowRadius(kShadowBlur);
    rightPage_->setShadowOffset(QPointF(0, -kShadowDrop));
    QPainterPath outline;
    outline.addRoundedRect(page, kCorner, kCorner);
    // The opaque page always lies over the middle of its shadow, beyond the blur's reach from
    // any edge that shows: left hollow, the magnified shadow skips it every frame.
    const double hidden = 3.5 * kShadowBlur + kShadowDrop;
    // On a small page the inset rectangle would turn inside out, so the outline stays whole. The
    // inset is 3.5 * 22 + 12 = 89, so a page 398.6 by 558 gets a hole of about 220.6 by 380.
    if (pw > 2 * hidden && ph > 2 * hidden) {
      QPainterPath middle;
      middle.addRect(page.adjusted(hidden, hidden, -hidden, -hidden));
      outline = outline.subtracted(middle);
    }
    rightPage_->setShadowPath(outline);

    pageShade_->setFrame(page);
    pageShade_->setColors({QColor(0, 0, 0, 140), QColor(0, 0, 0, 0)});
    pageShade_->setStartPoint(QPointF(0, 0.5));
    pageShade_->setEndPoint(QPointF(0.6, 0.5));
    pageShade_->removeAllAnimations();
    pageShade_->setOpacity(1);
    pageShade_->setHidden(false);
    rightPage_->setContents(message_);

    cover_->removeAllAnimations();
    cover_->setBounds(page);
    // Anchored at the middle of its left edge and placed on the page's left edge, the cover turns
    // about the spine rather than its own centre.
    cover_->setAnchorPoint(QPointF(0, 0.5));
    cover_->setPosition(QPointF(0, 0.5 * ph));
    cover_->setTransform(Transform3D::identity());
    cover_->setZPosition(1);

    coverFront_->setFrame(page);
    coverFront_->setContentsGravity(ContentsGravity::Resize);
    coverFront_->setDoubleSided(false);
    // Its picture's corners are cut round, and its shine and shade are rounded the same:
    // turned in depth it is drawn with no clip.
    coverFront_->setContents(roundedCorners(coverFace_, page.size(), kCorner));

    shimmer_->setFrame(page);
    shimmer_->setCornerRadius(kCorner);
    shimmer_->setColors({QColor(255, 255, 255, 0), QColor(255, 255, 255, 102), QColor(255, 255, 255, 0)});
    shimmer_->setStartPoint(QPointF(0, 0.2));
    shimmer_->setEndPoint(QPointF(1, 0.8));
    shimmer_->removeAllAnimations();
    // All three stops sit at or before the start of the gradient, where the colour is clear, so
    // the shine is out of sight until forward sweeps it across.
    shimmer_->setLocations({-0.3, -0.15, 0});

    coverShade_->setFrame(page);
    coverShade_->setBackgroundColor(Qt::black);
    coverShade_->setCornerRadius(kCorner);
    coverShade_->removeAllAnimations();
    coverShade_->setOpacity(0);

    coverBack_->setFrame(page);
    // Turned half round and single-sided, this face is hidden while the card is closed and comes
    // to face the viewer, unmirrored, once the cover has turned past its edge.
    coverBack_->setTransform(Transform3D::rotation(M_PI, 0, 1, 0));
    coverBack_->setDoubleSided(false);
    coverBack_->setCornerRadius(kCorner);
    // A nearer eye than the stage's, 2.2 page widths, so the door's swing looks deeper than the
    // cover's turn.
    coverBack_->setSublayerTransform(Transform3D::perspective(-1 / (2.2 * pw)));

    room_->setFrame(QRectF(90 * k, 114 * k, 180 * k, 300 * k));
    room_->setContentsGravity(ContentsGravity::Resize);

    porch_->setFrame(page);
    porch_->setContentsGravity(ContentsGravity::Resize);

    door_->removeAllAnimations();
    door_->setTransform(Transform3D::identity());
    door_->setAnchorPoint(QPointF(0, 0.5));
    door_->setBounds(QRectF(0, 0, 180 * k, 300 * k));
    // The anchor is the middle of the left edge, so the door covers 90 to 270 across and 264 - 150
    // = 114 to 414 up, exactly the room's frame, and hinges on its left side.
    door_->setPosition(QPointF(90 * k, 264 * k));
    door_->setContents(art("card_door"));
    door_->setContentsGravity(ContentsGravity::Resize);
    door_->setZPosition(1);

    doorShade_->setFrame(QRectF(0, 0, 180 * k, 300 * k));
    doorShade_->setBackgroundColor(Qt::black);
    doorShade_->removeAllAnimations();
    doorShade_->setOpacity(0);
  });
  screenScale_ = screenScale > 0 ? screenScale : 1;
  // The old picture was drawn for the previous size, so it goes; drawBack has to run again after
  // each build.
  backFace_ = QImage();
  flattenBack(true);
}

void OpeningCard::drawBack() {
  // Does nothing without a room, or when the picture is already made, so it can be called early in
  // a quiet moment and again by openCover at no cost.
  if (screenScale_ <= 0 || room_->contents().isNull() || !backFace_.isNull()) return;
  // The live layers must be showing while the picture is taken, or it would hold only the blank
  // flat face.
  flattenBack(false);
  backFace_ = renderImage(*coverBack_, screenScale_);
  flattenBack(true);
}

void OpeningCard::forward(QPointF from, double s0) {
  // Closed, an opaque cover hides the page: only its shadow shows until the cover opens.
  if (coverHides_) showPage(false);
  Transaction::withoutActions([&] {
    base_->setPosition(centre_);
    base_->setTransform(Transform3D::identity());
    base_->setOpacity(1);
  });
  auto turn = KeyframeAnimation::make("transform");
  // The card grows from s0, leans about 11 degrees at 82 % of its size, then lands flat at full
  // size. The key times count the group's eased progress, and that curve starts fast, so the lean
  // comes sooner than 0.55 * 1.6 = 0.88 seconds.
  turn->values = {Transform3D::scale(s0, s0, 1),
                  Transform3D::rotation(0.2, 0, 1, 0) * Transform3D::scale(0.82, 0.82, 1), Transform3D::identity()};
  turn->keyTimes = {0, 0.55, 1};
  auto group = AnimationGroup::make();
  group->duration = 1.6;
  group->timingFunction = MediaTimingFunction(0.3, 0.7, 0.2, 1);
  group->animations = {openingCardBasic("position", from, centre_, 0), turn};
  base_->addAnimation(group, "forward");

  auto sweep = openingCardBasic("locations", std::vector<double>{-0.3, -0.15, 0}, std::vector<double>{1, 1.15, 1.3},
                                1.6, MediaTimingFunction::easeInEaseOut());
  // The shine sets off 0.2 seconds before the card lands and ends 3 seconds after the start. Begin
  // times are in the layer's own time, hence localTime; the backwards fill holds the first stops
  // during the wait.
  sweep->beginTime = shimmer_->localTime() + 1.4;
  sweep->fillMode = FillMode::Backwards;
  shimmer_->addAnimation(sweep, "sweep");
}

void OpeningCard::openCover() {
  const MediaTimingFunction c(0.55, 0.05, 0.3, 1);
  const double x = centre_.x(), half = 0.5 * pageSize_.width();
  // This must come before the turn, which would otherwise bring round an empty inside.
  drawBack();  // if it was not drawn ahead
  showPage(true);
  Transaction::withoutActions([&] {
    cover_->setTransform(Transform3D::rotation(-M_PI, 0, 1, 0));
    // Open, the card reaches one page width either side of the spine. Moving base_ right by half a
    // page puts the spine at the middle of the screen and so centres the whole spread.
    base_->setPosition(QPointF(x + half, base_->position().y()));
    pageShade_->setOpacity(0);
  });
  cover_->addAnimation(openingCardBasic("transform.rotation.y", 0.0, -M_PI, 2.6, c), "turn");
  base_->addAnimation(openingCardBasic("position.x", x, x + half, 2.6, c), "settle");
  coverShade_->addAnimation(KeyframeAnimation::make("opacity", {0.0, 0.15, 0.55}, {0, 0.3, 0.5}, 2.6, std::nullopt),
                            "dim");
  pageShade_->addAnimation(KeyframeAnimation::make("opacity", {1.0, 0.7, 0.0}, {0, 0.4, 0.8}, 2.6, std::nullopt),
                           "lift");
}

void OpeningCard::openDoor() {
  const QImage front = art("card_door"), back = art("card_door_back");
  flattenBack(false);  // the door swings in the back's own depth
  Transaction::withoutActions([&] {
    door_->setTransform(Transform3D::rotation(kDoorOpen, 0, 1, 0));
    doorShade_->setOpacity(0.4);
    door_->setContents(back);
  });
  auto swing =
      KeyframeAnimation::make("transform.rotation.y", {0.0, -1.98, kDoorOpen}, {0, 0.82, 1}, 2.4, std::nullopt);
  swing->timingFunctions = {MediaTimingFunction(0.5, 0, 0.3, 1), MediaTimingFunction::easeInEaseOut()};
  door_->addAnimation(swing, "swing");
  // Discrete mode takes one more key time than values, each picture holding from its time to the
  // next. With the swing's first curve the door reaches a quarter turn, edge on, at about 0.473 of
  // the way, or 1.14 seconds, so the change of picture is not seen. A change to the swing's
  // angles, times or curve means working this out again.
  auto face = KeyframeAnimation::make("contents", {front, back}, {0, 0.473, 1}, 2.4, std::nullopt);
  face->calculationMode = CalculationMode::Discrete;
  door_->addAnimation(face, "face");
  doorShade_->addAnimation(openingCardBasic("opacity", 0.0, 0.4, 2.4), "shade");
}

// Sets the same end state as openCover and openDoor, with the back left live for the open door,
// and fades the finished card in over 0.4 seconds. It needs build first, for the centre and the
// page size.
void OpeningCard::openNow() {
  showPage(true);
  flattenBack(false);
  Transaction::withoutActions([&] {
    cover_->setTransform(Transform3D::rotation(-M_PI, 0, 1, 0));
    base_->setPosition(QPointF(centre_.x() + 0.5 * pageSize_.width(), centre_.y()));
    door_->setTransform(Transform3D::rotation(kDoorOpen, 0, 1, 0));
    door_->setContents(art("card_door_back"));
    doorShade_->setOpacity(0.4);
    pageShade_->setOpacity(0);
    base_->setOpacity(0);
  });
  Transaction::animate(0.4, [&] { base_->setOpacity(1); });
}

bool OpeningCard::prepareFade() { return base_->keepBitmapAhead(); }

void OpeningCard::fadeOut(double seconds) {
  // Fading base_ takes the page, cover and door together, and leaves the card at opacity 0 until
  // forward or openNow shows it again.
  Transaction::animate(seconds, [&] { base_->setOpacity(0); });
}

}  // namespace bk
